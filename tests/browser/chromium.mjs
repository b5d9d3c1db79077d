// Debian's Chromium, headless. The flags keep it from reaching out to the network, which this
// machine does not have. CHROMIUM names another browser. `opties` are further context options (a
// device pixel ratio, a viewport).
//
// Every browser gets a fresh profile of its own in the temporary folder, and closing the context
// removes that profile once the browser has ended. It never lives in a program's home: a test that
// stops its program removes the home while the browser may still write its profile.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const browserPad = process.env.CHROMIUM ?? "/usr/bin/chromium";

export async function startChromium(opties = {}) {
  const profiel = mkdtempSync(join(tmpdir(), "torvel-chromium-"));
  const ruimProfielOp = () => rmSync(profiel, { recursive: true, force: true });
  let context;
  try {
    context = await chromium.launchPersistentContext(profiel, {
      executablePath: browserPad,
      headless: true,
      timeout: 120_000,
      ...opties,
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
  } catch (fout) {
    ruimProfielOp();
    throw fout;
  }
  context.setDefaultTimeout(60_000);
  // A persistent context's close ends the browser and waits for its process: only then does the
  // profile go.
  const sluit = context.close.bind(context);
  context.close = async (...args) => {
    try {
      await sluit(...args);
    } finally {
      ruimProfielOp();
    }
  };
  return context;
}
