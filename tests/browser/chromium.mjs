// Debian's Chromium, headless, with a fresh profile in `profiel`. The flags keep it from reaching
// out to the network, which this machine does not have. CHROMIUM names another browser. `opties`
// are further context options (a device pixel ratio, a viewport).

import { chromium } from "playwright-core";

const browserPad = process.env.CHROMIUM ?? "/usr/bin/chromium";

export async function startChromium(profiel, opties = {}) {
  const context = await chromium.launchPersistentContext(profiel, {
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
  context.setDefaultTimeout(60_000);
  return context;
}
