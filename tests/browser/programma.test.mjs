// The whole program in a real browser: build/app/torvel runs under a temporary home, and its main
// window's page is opened at the address the program prints. Commands travel through the page
// host, the permission gate and the dispatch into the shared state and back.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { startProgramma } from "./programma.mjs";

const ruim = { timeout: 120_000 };

let programma;
let adres;
let context;

before(async () => {
  programma = await startProgramma();
  adres = programma.adres;
  context = await startChromium();
});

after(async () => {
  await context?.close();
  await programma?.stop();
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
  // A second light while the flame burns is refused with the command's own sentence.
  assert.equal(volgorde.tweede, "Er loopt al een ronde.");

  // The snapshot command reads the same state.
  const beeld = await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("beeld", {}));
  assert.equal(beeld.staat.phase, "burning");
  assert.equal(beeld.statusRegel, "Focus · de vlam brandt");
});

test("the page host's warnings reach the program's log file", ruim, async () => {
  const tab = await context.newPage();
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  // A channel of this page's own origin, with a wrong secret.
  const code = await tab.evaluate(
    () =>
      new Promise((los) => {
        const ws = new WebSocket(`ws://${location.host}/_torvel/kanaal/hoofd`);
        ws.onopen = () => ws.send(JSON.stringify({ sleutel: "0".repeat(64) }));
        ws.onclose = (e) => los(e.code);
      }),
  );
  assert.equal(code, 1008);
  const log = readFileSync(join(programma.thuis, ".local/share/com.ovrand.torvel.desktop/torvel.log"), "utf8");
  assert.match(log, / WARN  een pagina van hoofd gaf geen of een verkeerde sleutel\n/);
  await tab.close();
});

test("the program ends cleanly when asked to stop", ruim, async () => {
  programma.proces.kill("SIGTERM");
  const einde = await programma.einde;
  assert.deepEqual(einde, { code: 0, signaal: null });
});
