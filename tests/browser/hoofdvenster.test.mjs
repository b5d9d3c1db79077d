// The main road through the real program in headless Chromium: the flame lit and put out, a
// refusal as a toast, a key taken by solving the sums, the floating flame during a round and the
// shield's preview. Screenshots of every screen at two window sizes go to TORVEL_SCHERMEN when it
// names a folder.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, losSommenOp, neemOp, opgenomen, openPagina, programmaPerBestand, rustig, snijdbaarKanaal, vraag, wachtOpZichtbaar, zichtbaar } from "./hoofdhulp.mjs";

const ruim = { timeout: 180_000 };
const AFGEBROKEN = "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.";
const GROOT = { width: 1280, height: 800 };
const KLEIN = { width: 800, height: 600 };
const stand = programmaPerBestand();

function open(venster, maat = GROOT) {
  return openPagina(stand.context, stand.programma.adressen()[venster], maat);
}

async function config(tab) {
  const { ok } = await vraag(tab, "beeld");
  return ok.staat.config;
}

// The main window past its onboarding, on the flame screen with the flame at rest.
async function hoofd(maat) {
  const h = await open("hoofd", maat);
  await vraag(h.tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await h.tab.getByRole("navigation", { name: "Schermen" }).waitFor();
  return h;
}

test("the flame is lit, its timer runs, and putting it out shows the warning", ruim, async () => {
  const { tab, fouten } = await hoofd();
  await tab.getByRole("button", { name: /Ontsteek de vlam/ }).click();
  const timer = tab.getByRole("timer", { name: "Resterende tijd" });
  await timer.waitFor();
  const eerst = await timer.textContent();
  assert.match(eerst, /^2[45]:\d\d$/);
  await tab.waitForFunction((t) => document.querySelector('[role="timer"]')?.textContent !== t, eerst);

  await tab.getByRole("button", { name: "Doof de vlam" }).click();
  const bevestiging = tab.getByRole("dialog", { name: "De vlam doven?" });
  await neemOp(tab, '[role="status"].toast.waarschuwing');
  await bevestiging.getByRole("button", { name: "Doof de vlam" }).click();
  await opgenomen(tab, AFGEBROKEN);
  await tab.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a refusal shows as a toast with the program's own sentence", ruim, async () => {
  const { tab, fouten } = await hoofd();
  const knop = tab.getByRole("button", { name: /Ontsteek de vlam/ });
  await knop.waitFor();
  // A round starts through the page's connection, and the button is pressed in the same turn,
  // before the new snapshot can reach the page: one of the two starts is refused. Commands run side
  // by side, so either may be the one; when it is the button's, the page shows the refusal.
  const zin = "Er loopt al een ronde.";
  let getoond = false;
  for (let poging = 0; poging < 20 && !getoond; poging++) {
    await knop.waitFor();
    await neemOp(tab, '[role="status"].toast');
    await tab.evaluate(() => {
      window.__los = undefined;
      window.__TORVEL_SCHIL__.invoke("start_ronde").then(
        () => (window.__los = "ok"),
        (f) => (window.__los = String(f)),
      );
      [...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("Ontsteek de vlam")).click();
    });
    await tab.waitForFunction((z) => window.__opgenomen.includes(z) || (window.__los !== undefined && window.__los !== "ok"), zin);
    getoond = (await tab.evaluate(() => window.__opgenomen)).includes(zin);
    if (!getoond) assert.equal(await tab.evaluate(() => window.__los), zin);
    assert.deepEqual(await vraag(tab, "doof"), { ok: null });
  }
  assert.ok(getoond, "the button's start was never the refused one");
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a key is taken by solving the sums", ruim, async () => {
  const { tab, fouten } = await hoofd();
  const c = await config(tab);
  // Opening-times mode without opening times: the lock stays shut and only a key opens it.
  await vraag(tab, "wijzig_config", { config: { ...c, slotModus: "schema", uitweg: "sommen", tijdvakken: [] } });
  await tab.getByRole("button", { name: /Sleutel · \d+ sommen/ }).click();
  await tab.getByRole("dialog", { name: "Sleutel" }).getByRole("heading", { name: /Sleutel · som 1 van \d+/ }).waitFor();
  await rustig(tab);
  bewaar("sleutel-1280x800", await tab.screenshot());
  await losSommenOp(tab);
  const klaar = tab.getByRole("dialog", { name: "Sleutel gehaald" });
  await klaar.getByText(/Het slot is \d+ min open/).waitFor();
  bewaar("sleutel-gehaald-1280x800", await tab.screenshot());
  await tab.keyboard.press("Enter");
  await tab.getByText("Sleutel · het slot is open").waitFor();
  await vraag(tab, "stop_scroll");
  await vraag(tab, "wijzig_config", { config: c });
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("the floating flame shows while a round burns when its preference is on", ruim, async () => {
  const { tab, fouten } = await hoofd();
  const mini = await open("mini", { width: 168, height: 196 });
  await vraag(tab, "zet_voorkeur", { naam: "zwevendeVlam", waarde: true });
  assert.equal(await zichtbaar(mini.tab, "mini"), false);
  await tab.getByRole("button", { name: /Ontsteek de vlam/ }).click();
  await mini.tab.locator(".mini-tijd").filter({ hasText: /^2[45]:\d\d$/ }).waitFor();
  await wachtOpZichtbaar(mini.tab, "mini", true);
  bewaar("mini-brandt", await mini.tab.screenshot({ omitBackground: true }));
  await neemOp(mini.tab, '[role="status"].toast');
  await vraag(tab, "doof");
  await mini.tab.locator(".mini-tijd").filter({ hasText: "Klaar" }).waitFor();
  // The floating flame has its own toast.
  await opgenomen(mini.tab, AFGEBROKEN);
  bewaar("mini-toast", await mini.tab.screenshot({ omitBackground: true }));
  await vraag(tab, "zet_voorkeur", { naam: "zwevendeVlam", waarde: false });
  assert.deepEqual([...fouten, ...mini.fouten], []);
  await mini.tab.close();
  await tab.close();
});

test("every screen and dialog at 800×600 and 1280×800", ruim, async () => {
  for (const maat of [KLEIN, GROOT]) {
    const naam = `${maat.width}x${maat.height}`;
    const { tab, fouten } = await hoofd(maat);
    await tab.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
    await rustig(tab);
    bewaar(`vlam-${naam}`, await tab.screenshot());
    for (const [knop, scherm] of [["Slot", "slot"], ["Inzichten", "inzichten"], ["Apparaten", "apparaten"], ["Instellingen", "instellingen"]]) {
      await tab.getByRole("navigation").getByRole("button", { name: knop }).click();
      await tab.locator(`.schil[data-scherm="${scherm}"]`).waitFor();
      await rustig(tab);
      bewaar(`${scherm}-${naam}`, await tab.screenshot());
    }
    await tab.keyboard.press("Control+Digit1");
    await tab.locator('.schil[data-scherm="vlam"]').waitFor();
    await tab.getByRole("button", { name: /Scroll-tegoed/ }).click();
    await tab.getByRole("dialog", { name: "Verzilveren" }).waitFor();
    await rustig(tab);
    bewaar(`verzilver-${naam}`, await tab.screenshot());
    await tab.keyboard.press("Escape");
    await tab.getByRole("button", { name: /Ontsteek de vlam/ }).click();
    await tab.getByRole("timer").waitFor();
    await rustig(tab);
    bewaar(`vlam-brandt-${naam}`, await tab.screenshot());
    await tab.getByRole("button", { name: "Doof de vlam" }).click();
    await tab.getByRole("dialog", { name: "De vlam doven?" }).waitFor();
    await rustig(tab);
    bewaar(`doof-${naam}`, await tab.screenshot());
    await tab.getByRole("dialog").getByRole("button", { name: "Doof de vlam" }).click();
    await tab.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
    assert.deepEqual(fouten, []);
    await tab.close();
  }
});

test("the shield shows its target after the preview is asked for", ruim, async (t) => {
  const { tab, fouten } = await hoofd();
  const schild = await open("schild", { width: 480, height: 640 });
  const r = await vraag(tab, "toon_schild_voorbeeld");
  // The guard's shield commands arrive with the blocking work; until then there is nothing to show.
  if (r.fout === "Command toon_schild_voorbeeld not found") t.skip("the program has no shield commands yet");
  else {
    assert.equal(r.fout, undefined);
    const paneel = schild.tab.getByRole("alertdialog");
    await paneel.waitFor();
    await paneel.getByText("Voorbeeld").waitFor();
    assert.ok((await paneel.getByRole("heading").textContent()).length > 0);
    bewaar("schild-voorbeeld", await schild.tab.screenshot({ omitBackground: true }));
  }
  assert.deepEqual(fouten, []);
  await schild.tab.close();
  await tab.close();
});

test("with the channel lost the window says Torvel is not reachable, and comes back by itself", ruim, async () => {
  const tab = await stand.context.newPage();
  await tab.setViewportSize(GROOT);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
  // Every channel of this tab passes through here: the test cuts it and keeps it down a while.
  const kanaal = await snijdbaarKanaal(tab);
  await tab.goto(stand.programma.adressen().hoofd);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  const slot = tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" });
  await slot.waitFor();

  await kanaal.snijd();
  const melding = tab.getByRole("alert").filter({ hasText: "Torvel is niet bereikbaar." });
  await melding.waitFor();
  assert.equal(await slot.isDisabled(), true);
  assert.equal(await tab.getByRole("button", { name: /Ontsteek de vlam/ }).isDisabled(), true);
  for (const maat of [GROOT, KLEIN, { width: 600, height: 800 }]) {
    await tab.setViewportSize(maat);
    bewaar(`onbereikbaar-${maat.width}x${maat.height}`, await tab.screenshot());
  }
  await tab.setViewportSize(GROOT);

  kanaal.herstel();
  await melding.waitFor({ state: "detached" });
  await slot.click();
  await tab.getByRole("banner").getByRole("heading", { name: "Slot" }).waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a page whose secret the program refuses says to open Torvel again, which brings it back; a reload does not", ruim, async () => {
  const tab = await stand.context.newPage();
  await tab.setViewportSize(GROOT);
  const adres = stand.programma.adressen().hoofd;
  // A page of an earlier run holds that run's secret, which this one refuses.
  const oud = new URL(adres);
  oud.hash = `sleutel=${"0".repeat(64)}`;
  await tab.goto(oud.href);
  const melding = tab.getByRole("alert").filter({ hasText: "Torvel is opnieuw gestart." });
  await melding.waitFor();
  assert.match(await melding.textContent(), /Sluit het en open Torvel opnieuw/);
  assert.equal(await tab.evaluate(() => window.__TORVEL_BRUG__.status), "geweigerd");
  bewaar("geweigerd-1280x800", await tab.screenshot());

  // The tab keeps the old secret for a reload.
  await tab.reload();
  await melding.waitFor();
  assert.equal(await tab.evaluate(() => window.__TORVEL_BRUG__.status), "geweigerd");

  // The window opened again, at the program's address, has the new one.
  await tab.goto("about:blank");
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  const knop = tab.getByRole("button").first();
  await knop.waitFor();
  assert.equal(await knop.isDisabled(), false);
  assert.equal(await melding.count(), 0);
  await tab.close();
});
