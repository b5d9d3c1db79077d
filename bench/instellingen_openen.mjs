// How long the settings screen takes to open with many opening times, set beside the lock screen
// with many sites: the real program with a state file of that size, its main page in headless
// Chromium, and per case the time from the press on the screen's button in the navigation until
// the screen shows its list (its first row), with the page's long tasks (Chromium's tasks over
// 50 ms) in that time and the elements the page then holds. Each case runs `keer` times in a
// fresh page; the median and the slowest are printed.
//
// Usage: node bench/instellingen_openen.mjs [keer [opening-times ...]] (default 3 and 0 1200; the
// lock screen is measured at 100,000 sites). BOUWMAP picks the build folder (default build),
// TORVEL_PROGRAMMA another program; to set one build against another, run it with each. Needs
// `npm ci` in tests/browser once.

import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const wortel = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const map = resolve(wortel, process.env.BOUWMAP ?? "build");
process.env.TORVEL_PROGRAMMA ??= join(map, "app/torvel");
const { startProgramma, wijzigStaat } = await import("../tests/browser/programma.mjs");
const { startChromium } = await import("../tests/browser/chromium.mjs");

const keer = Number(process.argv[2] ?? 3);
const aantallen = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [0, 1200];
// A screen that has not shown its list after this long is reported as not opening.
const GEDULD = 300_000;

const volgLangeTaken = () => {
  window.__langeTaken = [];
  new PerformanceObserver((l) => window.__langeTaken.push(...l.getEntries().map((e) => ({ start: e.startTime, duur: e.duration })))).observe({ type: "longtask", buffered: true });
};

// Opening times as the settings screen makes them: a UUID as the id, days and hours that vary.
function openingstijden(n) {
  return Array.from({ length: n }, (_, i) => ({
    id: `${String(i).padStart(8, "0")}-0000-4000-8000-000000000000`,
    dagen: [1 + (i % 7), 1 + ((i + 3) % 7)],
    startMinuut: (i * 15) % 1380,
    eindMinuut: ((i * 15) % 1380) + 30,
  }));
}

// One case: a program with `sites` sites and `tijden` opening times, `keer` fresh pages, each opened
// on the home screen and then switched to `scherm` until `klaar` shows.
async function meet(naam, { sites, tijden, scherm, klaar }) {
  const thuis = mkdtempSync(join(tmpdir(), "torvel-instellingen-"));
  execFileSync(join(map, "bench/torvel_grote_staat"), [
    join(thuis, ".local/share/com.ovrand.torvel.desktop"),
    join(thuis, ".local/state/com.ovrand.torvel.desktop"),
    "30",
    String(sites),
  ]);
  // The schema's opening times are those of the case; the vault stays open, so every row can change.
  wijzigStaat(thuis, (b) => {
    Object.assign(b.staat.config, { slotModus: "schema", uitweg: "sommen", tijdvakken: openingstijden(tijden) });
    b.voorkeuren = { ...b.voorkeuren, ingewerkt: true };
  });
  const programma = await startProgramma({}, thuis);
  const context = await startChromium();
  const tijdenMs = [];
  let taken = [];
  let elementen = 0;
  try {
    for (let k = 0; k < keer; k++) {
      const tab = await context.newPage();
      tab.setDefaultTimeout(GEDULD);
      await tab.setViewportSize({ width: 1280, height: 800 });
      await tab.addInitScript(volgLangeTaken);
      await tab.goto(programma.adressen().hoofd);
      await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
      const knop = tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: scherm });
      await knop.waitFor();
      // A quiet page first, so that what is measured is the switch alone.
      await tab.evaluate(() => new Promise((los) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(los, 500)))));
      const begin = await tab.evaluate(() => performance.now());
      await knop.click();
      await klaar(tab).waitFor();
      // The frame that shows it.
      const eind = await tab.evaluate(() => new Promise((los) => requestAnimationFrame(() => requestAnimationFrame(() => los(performance.now())))));
      tijdenMs.push(eind - begin);
      taken = await tab.evaluate((b) => window.__langeTaken.filter((t) => t.start >= b), begin);
      elementen = await tab.evaluate(() => document.querySelectorAll("*").length);
      await tab.close();
    }
  } finally {
    await context.close();
    await programma.stop();
  }
  tijdenMs.sort((a, b) => a - b);
  const mediaan = tijdenMs[Math.floor(tijdenMs.length / 2)];
  const langst = Math.max(0, ...taken.map((t) => t.duur));
  console.log(
    `${naam.padEnd(40)} open na ${mediaan.toFixed(0).padStart(6)} ms (traagste ${tijdenMs.at(-1).toFixed(0)} ms); ` +
      `lange taken: ${taken.length}, langste ${langst.toFixed(0)} ms; ${elementen} elementen op de pagina`,
  );
}

for (const n of aantallen) {
  await meet(`instellingen, ${n} openingstijden`, {
    sites: 3,
    tijden: n,
    scherm: "Instellingen",
    klaar: (tab) => (n === 0 ? tab.getByText("Nog geen openingstijd") : tab.getByRole("listitem", { name: "Openingstijd 1", exact: true })),
  });
}
await meet("slot, 100.000 eigen sites", {
  sites: 100_000,
  tijden: 1,
  scherm: "Slot",
  klaar: (tab) => tab.getByRole("list", { name: "Eigen websites" }).getByRole("listitem").first(),
});
