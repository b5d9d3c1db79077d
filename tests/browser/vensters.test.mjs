// The program's three windows in headless Chromium: each page connects to the program, renders
// without page errors, and the two small windows paint nothing outside their rounded panel. The
// shared command sequences run here against the program, as they run against the development
// mock in the front end's unit tests. Screenshots go to TORVEL_SCHERMEN when it names a folder.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { neemOp, opgenomen, rustig } from "./hoofdhulp.mjs";
import { startProgramma } from "./programma.mjs";
import { alfaBovenrij } from "./png.mjs";
import { speelAf, volgorden } from "../volgorden/volgorden.mjs";

const ruim = { timeout: 120_000 };
const AFGEBROKEN = "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.";
const schermenMap = process.env.TORVEL_SCHERMEN;

const MATEN = { hoofd: { width: 960, height: 680 }, mini: { width: 168, height: 196 }, schild: { width: 480, height: 640 } };

let programma;
let context;
let dubbel;

before(async () => {
  programma = await startProgramma();
  context = await startChromium();
  dubbel = await startChromium({ deviceScaleFactor: 2 });
  if (schermenMap) mkdirSync(schermenMap, { recursive: true });
});

after(async () => {
  await context?.close();
  await dubbel?.close();
  await programma?.stop();
});

function bewaar(naam, png) {
  if (schermenMap) writeFileSync(join(schermenMap, `${naam}.png`), png);
}

// A window's page with every page error and console error collected.
async function open(ctx, venster, adres) {
  const tab = await ctx.newPage();
  await tab.setViewportSize(MATEN[venster]);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
  tab.on("console", (b) => b.type() === "error" && fouten.push(`console: ${b.text()}`));
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  // Past the onboarding, so that the main window shows its flame screen.
  if (venster === "hoofd") await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("zet_voorkeur", { naam: "ingewerkt", waarde: true }));
  return { tab, fouten };
}

test("the three windows connect and render without errors", ruim, async () => {
  const adressen = programma.adressen();
  assert.deepEqual(Object.keys(adressen).sort(), ["hoofd", "mini", "schild"]);

  const hoofd = await open(context, "hoofd", adressen.hoofd);
  await hoofd.tab.getByRole("button", { name: "Ontsteek de vlam" }).waitFor();
  assert.equal(await hoofd.tab.locator(".vlam-status").textContent(), "De vlam wacht op jou");
  assert.equal(await hoofd.tab.evaluate(() => document.documentElement.classList.contains("doorzichtig")), false);
  // The font comes from the program itself.
  assert.ok(await hoofd.tab.evaluate(() => document.fonts.check('16px "Nunito Variable"')));

  const mini = await open(context, "mini", adressen.mini);
  await mini.tab.getByRole("button", { name: "Open Torvel" }).waitFor();
  assert.equal(await mini.tab.locator(".mini-tijd").textContent(), "Klaar");

  const schild = await open(context, "schild", adressen.schild);
  // Without a shielded target the shield renders nothing at all.
  await schild.tab.waitForTimeout(300);
  assert.equal(await schild.tab.evaluate(() => document.getElementById("wortel").childElementCount), 0);

  for (const [venster, { tab }] of Object.entries({ hoofd, mini, schild })) {
    assert.equal(await tab.evaluate(() => document.documentElement.lang), "nl");
    assert.equal(await tab.title(), "Torvel");
    bewaar(venster, await tab.screenshot({ omitBackground: true }));
  }
  for (const venster of ["mini", "schild"]) {
    const rij = alfaBovenrij(await { mini, schild }[venster].tab.screenshot({ omitBackground: true }));
    assert.equal(rij[0], 0, `${venster}: the top left corner is transparent`);
    assert.equal(rij[rij.length - 1], 0, `${venster}: the top right corner is transparent`);
  }
  const hoofdRij = alfaBovenrij(await hoofd.tab.screenshot({ omitBackground: true }));
  assert.equal(hoofdRij[0], 255, "the main window paints its page colour");

  for (const [venster, { fouten }] of Object.entries({ hoofd, mini, schild })) {
    assert.deepEqual(fouten, [], venster);
  }
  for (const { tab } of [hoofd, mini, schild]) await tab.close();
});

test("a burning round shows its countdown, at two pixel ratios", ruim, async () => {
  const adressen = programma.adressen();
  const hoofd = await open(context, "hoofd", adressen.hoofd);
  await hoofd.tab.getByRole("button", { name: "Ontsteek de vlam" }).click();
  await hoofd.tab.getByRole("button", { name: "Doof de vlam" }).waitFor();
  assert.equal(await hoofd.tab.locator(".vlam-status").textContent(), "Focus · de vlam brandt");
  assert.match(await hoofd.tab.getByRole("timer").textContent(), /^2[45]:\d\d$/);
  const mini = await open(dubbel, "mini", adressen.mini);
  await mini.tab.locator(".mini-tijd").filter({ hasText: /^2[45]:\d\d$/ }).waitFor();
  const scherp = await open(dubbel, "hoofd", adressen.hoofd);
  await scherp.tab.getByRole("button", { name: "Doof de vlam" }).waitFor();
  // Let the flame ease into its burning colours before the pictures are taken.
  await rustig(scherp.tab);
  bewaar("hoofd-brandt-1x", await hoofd.tab.screenshot());
  bewaar("hoofd-brandt-2x", await scherp.tab.screenshot());
  bewaar("mini-brandt-2x", await mini.tab.screenshot({ omitBackground: true }));
  // The layout width, not the drawn one: a short window scales the ring and flame down as a whole.
  const backing = await scherp.tab.evaluate(() => [...document.querySelectorAll("canvas")].map((c) => [c.width, c.offsetWidth]));
  for (const [pixels, css] of backing) assert.equal(pixels, Math.round(css * 2));

  await hoofd.tab.getByRole("button", { name: "Doof de vlam" }).click();
  await neemOp(hoofd.tab, '[role="status"].toast');
  await hoofd.tab.getByRole("dialog").getByRole("button", { name: "Doof de vlam" }).click();
  await opgenomen(hoofd.tab, AFGEBROKEN);
  await hoofd.tab.getByRole("button", { name: "Ontsteek de vlam" }).waitFor();
  for (const v of [hoofd, mini, scherp]) {
    assert.deepEqual(v.fouten, []);
    await v.tab.close();
  }
});

test("the shared command sequences hold against the program", ruim, async () => {
  const { tab, fouten } = await open(context, "hoofd", programma.adressen().hoofd);
  const vraag = async (naam, args) => {
    const r = await tab.evaluate(
      ([n, a]) =>
        window.__TORVEL_SCHIL__.invoke(n, a).then(
          (ok) => ({ ok }),
          (fout) => ({ fout: String(fout) }),
        ),
      [naam, args],
    );
    if ("fout" in r) throw r.fout;
    return r.ok;
  };
  for (const volgorde of volgorden) await speelAf(vraag, volgorde);
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a page opened without the run's secret runs on the development mock", ruim, async () => {
  const herkomst = new URL(programma.adres).origin;
  const tab = await context.newPage();
  await tab.setViewportSize(MATEN.schild);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(f.message));
  await tab.goto(`${herkomst}/schild/?venster=schild&scenario=brandt`);
  await tab.getByRole("alertdialog").waitFor();
  assert.equal(await tab.getByRole("heading").textContent(), "De vlam brandt");
  await rustig(tab);
  bewaar("schild-proef", await tab.screenshot({ omitBackground: true }));
  const rij = alfaBovenrij(await tab.screenshot({ omitBackground: true }));
  assert.equal(rij[0], 0);
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("with reduced motion the panels appear without movement", ruim, async () => {
  const herkomst = new URL(programma.adres).origin;
  const tab = await context.newPage();
  await tab.emulateMedia({ reducedMotion: "reduce" });
  await tab.goto(`${herkomst}/schild/?venster=schild&scenario=brandt`);
  const paneel = tab.getByRole("alertdialog");
  await paneel.waitFor();
  const duur = await paneel.evaluate((e) => getComputedStyle(e).animationDuration);
  assert.equal(duur, "1e-05s");
  await tab.close();
});
