// The insights screen through the real program with the state of a long-time user: a year of day
// figures written into the state file before the start. The time from a snapshot's arrival to the
// screen showing it is printed, not asserted: speed belongs in benchmarks.

import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./chromium.mjs";
import { bewaar, openPagina, rustig } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const grooteStaat = process.env.TORVEL_GROTE_STAAT ?? resolve(hier, "../../build/bench/torvel_grote_staat");
const ruim = { timeout: 180_000 };

test("a year of figures: periods, calendar and the time from snapshot to screen", ruim, async () => {
  const thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"));
  execFileSync(grooteStaat, [join(thuis, ".local/share/com.ovrand.torvel.desktop"), join(thuis, ".local/state/com.ovrand.torvel.desktop"), "365", "0"]);
  let programma = null;
  let context = null;
  try {
    programma = await startProgramma({}, thuis);
    context = await startChromium();
    for (const maat of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
      const { tab, fouten } = await openPagina(context, programma.adressen().hoofd, maat);
      await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("zet_voorkeur", { naam: "ingewerkt", waarde: true }));
      await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Inzichten" }).click();
      const b = await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("beeld"));
      assert.equal(Object.keys(b.staat.stats).length, 365);

      await tab.getByText(`${b.staat.totalRounds}`, { exact: true }).waitFor();
      await tab.getByRole("group", { name: /^Kalender van de laatste \d+ weken: op \d+ dagen gefocust/ }).waitFor();
      const naam = `${maat.width}x${maat.height}`;
      for (const periode of ["7 dagen", "30 dagen", "12 weken", "Alles"]) {
        await tab.getByRole("radio", { name: periode }).click();
        await rustig(tab);
        bewaar(`inzichten-jaar-${periode.replace(" ", "")}-${naam}`, await tab.screenshot());
        await tab.locator(".pagina").evaluate((p) => p.scrollTo(0, p.scrollHeight));
        await rustig(tab);
        bewaar(`inzichten-jaar-${periode.replace(" ", "")}-onder-${naam}`, await tab.screenshot());
        await tab.locator(".pagina").evaluate((p) => p.scrollTo(0, 0));
      }
      // A whole year gives weekly bars, averaged per day, the current week last.
      await tab.getByText("gemiddeld per week").waitFor();
      await tab.locator(".inz-grafiek text", { hasText: "deze week" }).waitFor();
      assert.equal(await tab.getByText(/ervoor$/).count(), 0);
      await tab.getByRole("radio", { name: "30 dagen" }).click();
      await tab.getByText(/focus (dan|als) de 30 dagen ervoor$/).waitFor();

      // A new goal through the stepper: the snapshot it brings is timed until the screen shows it.
      const doel = b.staat.config.dailyGoal;
      const ms = await tab.evaluate(async (oud) => {
        const nieuw = oud + 1 > 12 ? oud - 1 : oud + 1;
        let aankomst = 0;
        const stop = await window.__TORVEL_SCHIL__.listen("beeld", () => void (aankomst ||= performance.now()));
        const getoond = new Promise((los) => {
          const kijk = () => document.querySelector('[aria-label="Dagdoel"] .waarde')?.textContent === `${nieuw} rondes`;
          const w = new MutationObserver(() => kijk() && (w.disconnect(), requestAnimationFrame(() => los(performance.now()))));
          w.observe(document.body, { subtree: true, childList: true, characterData: true });
        });
        document.querySelector(`[aria-label="Dagdoel"] button[aria-label="${nieuw > oud ? "Meer" : "Minder"}"]`).click();
        const klaar = await getoond;
        await stop();
        return klaar - aankomst;
      }, doel);
      console.log(`inzichten ${naam}: van snapshot tot scherm ${ms.toFixed(1)} ms`);
      await tab.evaluate((c) => window.__TORVEL_SCHIL__.invoke("wijzig_config", { config: c }), b.staat.config);
      assert.deepEqual(fouten, []);
      await tab.close();
    }
  } finally {
    await context?.close();
    await ruimOp(programma);
    rmSync(thuis, { recursive: true, force: true });
  }
});
