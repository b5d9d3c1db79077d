// One road through the whole program, walked as a user would: the strict ways out, each refused
// and allowed at its moments. On a simulated desktop with a Chromium-like browser on a locked site:
// opening-times mode with sums, where the signed lock page offers a key that the main window gives
// for solved sums; the strict way out, whose wait refuses the next key until it has passed; the
// safety net, which stays on through its cooling-off and goes off once that has run out; and the
// vault, which holds the settings, the lock scope, the block list and quitting while it is
// closed, and lets them go inside an opening time.
//
// Moments that lie ahead (a wait or a cooling-off that has run out, an opening time that has come
// or gone) are reached by changing the state file while the program is stopped, never by waiting.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { losSommenOp, openPagina, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startOpBureau, wijzigStaat } from "./programma.mjs";

const ruim = { timeout: 900_000 };
const CHROME = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const BROWSER = "Artikel - Google Chrome";
const SITE = "https://voorbeeld.nl/artikel?id=7";
const BUREAU = {
  programmas: [{ pad: CHROME, naam: "Google Chrome" }],
  processen: [
    { pad: CHROME, vensters: [{ titel: BROWSER, klasse: "Chrome_WidgetWin_1", browser: { soort: "chromium", adres: SITE } }] },
  ],
};
const GEEN_SLEUTEL = "Er is nu geen sleutel te halen.";
const KLUIS_DICHT = "De kluis is dicht. Aanpassen kan tijdens een openingstijd.";

let thuis;
let gestart;
let context;

before(async () => {
  thuis = mkdtempSync(join(tmpdir(), "torvel-uitwegen-"));
  gestart = await startOpBureau(BUREAU, thuis);
  context = await startChromium();
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

// Stops the program, lets `wijzig` change its state file, and starts it again on the same desktop.
async function herstart(wijzig) {
  for (const tab of context.pages()) await tab.close();
  gestart.proces.kill("SIGTERM");
  await gestart.einde;
  wijzigStaat(thuis, wijzig);
  gestart = await startOpBureau(BUREAU, thuis);
}

// The main window past its onboarding, on the given screen.
async function hoofd(scherm) {
  const h = await openPagina(context, gestart.adressen().hoofd);
  await vraag(h.tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await naar(h.tab, scherm);
  return h;
}

async function naar(tab, scherm) {
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: scherm }).click();
}

async function beeld(tab) {
  return (await vraag(tab, "beeld")).ok;
}

// The lock page the guard sent the simulated browser to, opened in the real browser.
async function slotpagina() {
  // This run's lock page: after a restart the browser may still show the last run's.
  const adres = (v) => v.vensters.find((w) => w.titel === BROWSER).adres;
  const verslag = await gestart.zie("the browser was not sent to the lock page", (v) =>
    adres(v).startsWith(`http://127.0.0.1:${gestart.slotpoort()}/slot?`),
  );
  const pagina = await context.newPage();
  await pagina.goto(adres(verslag));
  return pagina;
}

// Local minutes after midnight, `na` minutes from now, as the program reckons opening times.
function minuutVanaf(na) {
  const nu = new Date(Date.now() + na * 60_000);
  return nu.getHours() * 60 + nu.getMinutes();
}

const tijdTekst = (minuut) => `${String(Math.floor(minuut / 60)).padStart(2, "0")}:${String(minuut % 60).padStart(2, "0")}`;

test("the strict ways out: sums for a key, the strict wait, the safety net's cooling-off and the vault's opening times", ruim, async () => {
  // Opening-times mode without opening times, locked always, the site on the list: shut.
  let { tab, fouten } = await hoofd("Slot");
  const bereik = tab.getByRole("radiogroup", { name: "Wanneer het slot hier geldt" });
  await bereik.getByRole("radio", { name: /^Altijd/ }).click();
  await bereik.getByRole("radio", { name: /^Altijd/, checked: true }).waitFor();
  await tab.getByLabel("Voeg een website toe").fill("voorbeeld.nl");
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  await tab.getByRole("list", { name: "Eigen websites" }).getByText("voorbeeld.nl").waitFor();
  await naar(tab, "Instellingen");
  await tab.getByRole("radio", { name: /Openingstijden/ }).click();
  await tab.getByRole("radiogroup", { name: "Uitweg" }).getByRole("radio", { name: /Sommen/, checked: true }).waitFor();

  // Sums: no key while the flame burns.
  await naar(tab, "Vlam");
  await tab.getByRole("button", { name: /Ontsteek de vlam/ }).click();
  await tab.getByText("Tijdens een ronde is er geen sleutel.").waitFor();
  assert.equal((await vraag(tab, "start_sleutel")).fout, GEEN_SLEUTEL);
  await tab.getByRole("button", { name: "Doof de vlam" }).click();
  await tab.getByRole("dialog", { name: "De vlam doven?" }).getByRole("button", { name: "Doof de vlam" }).click();
  await tab.getByRole("button", { name: /Sleutel · 3 sommen/ }).waitFor();

  // The lock page offers the key; its button opens the key dialog in the main window, whose sums
  // give the key, and the page sees the lock open.
  const pagina = await slotpagina();
  await pagina.getByRole("heading", { name: "voorbeeld.nl staat op slot" }).waitFor();
  await pagina.getByText("Eerder erbij? Los 3 sommen op voor een sleutel.").waitFor();
  await pagina.getByRole("button", { name: "Haal een sleutel · 3 sommen" }).click();
  assert.equal(await losSommenOp(tab), 3);
  await tab.keyboard.press("Enter");
  await tab.getByText("Sleutel · het slot is open").waitFor();
  await pagina.getByRole("heading", { name: "Het slot is open" }).waitFor();
  // No second key while the first one runs; stopping shuts the lock and the next key costs more.
  assert.equal((await vraag(tab, "start_sleutel")).fout, GEEN_SLEUTEL);
  await tab.getByRole("button", { name: "Stop nu" }).click();
  await tab.getByRole("button", { name: /Sleutel · 5 sommen/ }).waitFor();
  await pagina.getByRole("heading", { name: "voorbeeld.nl staat op slot" }).waitFor();

  // Strict: the second key of the day is followed by a wait of 30 minutes.
  await naar(tab, "Instellingen");
  await tab.getByRole("radiogroup", { name: "Uitweg" }).getByRole("radio", { name: /Streng/ }).click();
  await tab.getByRole("radiogroup", { name: "Uitweg" }).getByRole("radio", { name: /Streng/, checked: true }).waitFor();
  await naar(tab, "Vlam");
  await tab.getByRole("button", { name: /Sleutel · 5 sommen/ }).click();
  assert.equal(await losSommenOp(tab), 5);
  await tab.getByText("De volgende sleutel vandaag kost 8 sommen. En daarna wacht je eerst 30 minuten.").waitFor();
  await tab.keyboard.press("Enter");
  await tab.getByRole("button", { name: "Stop nu" }).click();
  const wacht = (await beeld(tab)).staat.volgendeSleutelVanaf;
  assert.ok(wacht > Date.now() + 29 * 60_000, `the wait ends at ${wacht}`);
  await tab.getByText(/Volgende sleutel vanaf \d\d:\d\d\./).waitFor();
  assert.equal(await tab.getByRole("button", { name: /Sleutel · \d+ sommen/ }).count(), 0);
  assert.equal((await vraag(tab, "start_sleutel")).fout, GEEN_SLEUTEL);
  await pagina.getByText(/Volgende sleutel vanaf \d\d:\d\d\./).waitFor();
  assert.equal(await pagina.getByRole("button", { name: /Haal een sleutel/ }).isHidden(), true);

  // The safety net: on at once; asked off, it stays on through 24 hours of cooling-off, and a
  // configuration that switches it off is not taken.
  await naar(tab, "Slot");
  await tab.getByRole("button", { name: "Zet het vangnet aan" }).click();
  await tab.getByRole("button", { name: "Zet uit (24 uur bedenktijd)" }).click();
  await tab.getByRole("dialog", { name: "Vangnet uitzetten?" }).getByRole("button", { name: "Vraag uitzetten aan" }).click();
  await tab.getByText("Je vangnet staat nog").waitFor();
  const config = (await beeld(tab)).staat.config;
  assert.deepEqual(await vraag(tab, "wijzig_config", { config: { ...config, vangnet: false } }), { ok: null });
  const b = await beeld(tab);
  assert.equal(b.staat.config.vangnet, true);
  assert.ok(b.staat.vangnetUitVanaf > Date.now() + 23 * 3600_000);
  assert.deepEqual(fouten, []);

  // A day later: the strict wait and the cooling-off have both run out.
  await herstart((bestand) => {
    assert.ok(bestand.staat.volgendeSleutelVanaf > 0 && bestand.staat.vangnetUitVanaf > 0);
    bestand.staat.volgendeSleutelVanaf = Date.now() - 1000;
    bestand.staat.vangnetUitVanaf = Date.now() - 1000;
  });
  ({ tab, fouten } = await hoofd("Slot"));
  await tab.getByText("Eén keer instellen, dan klaar").waitFor();
  assert.equal((await beeld(tab)).staat.config.vangnet, false);
  await naar(tab, "Vlam");
  // The key is to be had again, for the day's third price; the page asks it after the sums, as above.
  await tab.getByRole("button", { name: /Sleutel · 8 sommen/ }).waitFor();
  assert.deepEqual(await vraag(tab, "start_sleutel"), { ok: null });
  await tab.getByRole("button", { name: "Stop nu" }).click();

  // The vault: an opening time around now, then the vault chosen while it is open.
  await naar(tab, "Instellingen");
  await tab.getByRole("button", { name: "Openingstijd toevoegen" }).click();
  const rij = tab.getByRole("listitem", { name: "Openingstijd 1" });
  const van = minuutVanaf(-5);
  const tot = minuutVanaf(30);
  await rij.getByLabel("Tot").fill(tijdTekst(tot));
  await rij.getByLabel("Tot").press("Enter");
  await rij.getByLabel("Open van").fill(tijdTekst(van));
  await rij.getByLabel("Open van").press("Enter");
  // Close to midnight the end falls tomorrow, and the chip says so before the time.
  await tab.getByText(new RegExp(`^Nu open tot (morgen )?${tijdTekst(tot)}$`)).waitFor();
  await tab.getByRole("radiogroup", { name: "Uitweg" }).getByRole("radio", { name: /Kluis/ }).click();
  const kiezen = tab.getByRole("dialog", { name: "Kluis kiezen?" });
  await kiezen.getByText(/Het slot is nu open: tot het dichtgaat kun je nog terug\./).waitFor();
  await kiezen.getByRole("button", { name: "Kies de kluis" }).click();
  await tab.getByText("De kluis is open", { exact: true }).waitFor();
  assert.equal((await beeld(tab)).staat.config.uitweg, "kluis");
  // Inside the opening time the lock is open: no key is needed.
  assert.equal((await vraag(tab, "start_sleutel")).fout, GEEN_SLEUTEL);
  assert.deepEqual(fouten, []);

  // The opening time has gone: the vault is closed and holds everything.
  await herstart((bestand) => {
    const [tijdvak] = bestand.staat.config.tijdvakken;
    tijdvak.startMinuut = minuutVanaf(60);
    tijdvak.eindMinuut = minuutVanaf(90);
  });
  ({ tab, fouten } = await hoofd("Instellingen"));
  await tab.getByText("Kluis: wijzigen kan tijdens een openingstijd").waitFor();
  await tab.getByText(/^Volgende openingstijd: .+\. Tot dan blijft dit zoals het is\.$/).waitFor();
  assert.equal(await tab.getByRole("radio", { name: /Verdienen/ }).isDisabled(), true);
  const dicht = (await beeld(tab)).staat.config;
  assert.deepEqual(await vraag(tab, "wijzig_config", { config: { ...dicht, slotModus: "verdienen", uitweg: "sommen", tijdvakken: [], focusMinutes: 30 } }), { ok: null });
  const vast = (await beeld(tab)).staat.config;
  assert.deepEqual([vast.slotModus, vast.uitweg, vast.tijdvakken, vast.focusMinutes], ["schema", "kluis", dicht.tijdvakken, 30]);
  assert.equal((await vraag(tab, "zet_bereik", { bereik: "ronde" })).fout, KLUIS_DICHT);
  assert.equal((await vraag(tab, "sites_weg", { sites: ["voorbeeld.nl"] })).fout, KLUIS_DICHT);
  assert.equal((await vraag(tab, "start_sleutel")).fout, GEEN_SLEUTEL);
  assert.match((await vraag(tab, "stop_app")).fout, /^Stoppen kan nu niet/);
  await naar(tab, "Vlam");
  await tab.getByText("Kluis dicht", { exact: true }).waitFor();
  // The user opens the site again: the lock page says there is no key.
  await gestart.doe({ ganaar: SITE, venster: BROWSER });
  const dichtePagina = await slotpagina();
  await dichtePagina.getByText(/Kluis: geen sleutel\. Dat was de afspraak\./).waitFor();
  assert.equal(await dichtePagina.getByRole("button", { name: /Haal een sleutel/ }).isHidden(), true);
  assert.deepEqual(fouten, []);

  // The next opening time has come: the vault lets go, and the program may stop.
  await herstart((bestand) => {
    const [tijdvak] = bestand.staat.config.tijdvakken;
    tijdvak.startMinuut = minuutVanaf(-1);
    tijdvak.eindMinuut = minuutVanaf(30);
  });
  ({ tab, fouten } = await hoofd("Instellingen"));
  await tab.getByText("De kluis is open", { exact: true }).waitFor();
  assert.deepEqual(await vraag(tab, "zet_bereik", { bereik: "ronde" }), { ok: null });
  assert.deepEqual(await vraag(tab, "sites_weg", { sites: ["voorbeeld.nl"] }), { ok: null });
  await tab.getByRole("radio", { name: /Verdienen/ }).click();
  await tab.getByRole("radio", { name: /Verdienen/, checked: true }).waitFor();
  assert.deepEqual(fouten, []);
  // The program stops before it can answer.
  await tab.evaluate(() => void window.__TORVEL_SCHIL__.invoke("stop_app", {}).catch(() => {}));
  assert.deepEqual(await gestart.einde, { code: 0, signaal: null });
});
