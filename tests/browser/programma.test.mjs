// The whole program in a real browser: build/app/torvel runs under a temporary home, and its main
// window's page is opened at the address the program prints. Commands travel through the page
// host, the permission gate and the dispatch into the shared state and back.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { mkdtempSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const ruim = { timeout: 120_000 };

let gestart;
let adres;
let context;

before(async () => {
  gestart = await startProgramma();
  adres = gestart.adres;
  context = await startChromium(mkdtempSync(join(gestart.thuis, "chromium-")));
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

test("lighting the flame sends the new snapshot before the reply", ruim, async () => {
  const tab = await context.newPage();
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");

  const volgorde = await tab.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    const gezien = [];
    await schil.listen("beeld", (e) => gezien.push(`beeld ${e.payload.staat.phase}`));
    const antwoord = await schil.invoke("start_ronde", {});
    gezien.push(`antwoord ${JSON.stringify(antwoord)}`);
    const tweede = await schil.invoke("start_ronde", {}).then(
      () => "geen weigering",
      (fout) => String(fout),
    );
    return { gezien, tweede };
  });
  const brandt = volgorde.gezien.indexOf("beeld burning");
  assert.ok(brandt >= 0, JSON.stringify(volgorde));
  assert.ok(brandt < volgorde.gezien.indexOf("antwoord null"), JSON.stringify(volgorde));
  // A second light while the flame burns is refused with one Dutch sentence.
  assert.notEqual(volgorde.tweede, "geen weigering");
  assert.doesNotMatch(volgorde.tweede, /Command|invalid/);

  // The snapshot command reads the same state.
  const beeld = await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("beeld", {}));
  assert.equal(beeld.staat.phase, "burning");
  assert.equal(beeld.statusRegel, "Focus · de vlam brandt");
});

test("the program ends cleanly when asked to stop", ruim, async () => {
  gestart.programma.kill("SIGTERM");
  const einde = await gestart.einde;
  assert.deepEqual(einde, { code: 0, signaal: null });
});
