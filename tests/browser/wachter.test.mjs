// The guard in the whole program: build/app/torvel runs under a temporary home on a simulated
// desktop (TORVEL_BUREAU) whose window in front is a game. Once the game is blocked and a round
// burns, the guard minimises it and shows the shield within two of its passes; the program
// reports its simulated desktop and its shield window in the report file the description names.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { ruimOp, startOpBureau } from "./programma.mjs";

const ruim = { timeout: 120_000 };

let gestart;
let context;
let hoofd;

before(async () => {
  gestart = await startOpBureau({
    programmas: [{ pad: "C:\\Spellen\\Spel.exe", naam: "Het Spel" }],
    processen: [{ pad: "C:\\Spellen\\Spel.exe", vensters: [{ titel: "Spel" }] }],
    voorgrond: "Spel",
  });
  context = await startChromium();
  hoofd = await context.newPage();
  await hoofd.goto(gestart.adres);
  await hoofd.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

test("a blocked app in front during a round goes behind the shield", ruim, async () => {
  // Before anything is blocked the game stays in front and no shield shows.
  const begin = await gestart.wachtOpVerslag((v) => v.vensters.some((w) => w.titel === "Spel"), 30_000);
  assert.ok(begin, "the program wrote no report of its desktop");
  assert.equal(begin.schild, false);
  assert.deepEqual(
    begin.vensters.find((w) => w.titel === "Spel"),
    { exe: "spel.exe", geminimaliseerd: false, titel: "Spel", voorgrond: true },
  );

  await hoofd.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    await schil.invoke("app_erbij", { id: "spel.exe", naam: "Spel" });
    await schil.invoke("start_ronde", {});
  });
  const sinds = Date.now();
  // Two passes are 1.4 s apart at most; the report is written every 0.1 s.
  const verslag = await gestart.wachtOpVerslag(
    (v) => v.schild && v.vensters.find((w) => w.titel === "Spel")?.geminimaliseerd,
    1400 + 700 + 500,
  );
  assert.ok(verslag?.schild, `no shield within two passes: ${JSON.stringify(verslag)}`);
  assert.equal(verslag.vensters.find((w) => w.titel === "Spel").geminimaliseerd, true);
  assert.ok(Date.now() - sinds < 5000);

  // The shield page reads why: the game, by its display name, locked for the round.
  const stand = await hoofd.evaluate(() => window.__TORVEL_SCHIL__.invoke("schild_stand", {}));
  assert.equal(stand.doelwit, "Het Spel");
  assert.equal(stand.soort, "slot");
  assert.equal(stand.brandt, true);
  assert.equal(stand.tekst.titel, "De vlam brandt");
});
