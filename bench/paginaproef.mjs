// The real program with the state of a long-time user and its main page in headless Chromium,
// connected, for the scripts in bench/ that time calls through the page's own connection.
// BOUWMAP picks the build folder (default build). Needs `npm ci` in tests/browser once.

import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// Runs `werk(tab, pid)` with the page connected to a program holding `dagen` days of figures and
// `sites` blocked sites; stops both afterwards.
export async function metPagina(dagen, sites, werk) {
  const wortel = resolve(dirname(fileURLToPath(import.meta.url)), "..");
  const map = resolve(wortel, process.env.BOUWMAP ?? "build");
  process.env.TORVEL_PROGRAMMA ??= join(map, "app/torvel");
  const { startProgramma } = await import("../tests/browser/programma.mjs");
  const { startChromium } = await import("../tests/browser/chromium.mjs");

  const thuis = mkdtempSync(join(tmpdir(), "torvel-pagina-"));
  execFileSync(join(map, "bench/torvel_grote_staat"), [
    join(thuis, ".local/share/com.ovrand.torvel.desktop"),
    join(thuis, ".local/state/com.ovrand.torvel.desktop"),
    dagen,
    sites,
  ]);

  const programma = await startProgramma({}, thuis);
  let context;
  try {
    context = await startChromium();
    const tab = await context.newPage();
    await tab.goto(programma.adressen().hoofd);
    await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
    await werk(tab, programma.proces.pid);
  } finally {
    await context?.close();
    await programma.stop();
  }
}
