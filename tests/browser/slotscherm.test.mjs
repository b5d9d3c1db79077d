// The lock and settings screens through the real program, on a simulated desktop with a game
// (with an icon), a notepad, a readable browser that runs and one that cannot be read. The
// settings survive a restart of the program under the same home. Screenshots of both screens at
// two window sizes go to TORVEL_SCHERMEN when it names a folder.

import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { bewaar, neemOp, opgenomen, rustig, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma, wijzigStaat } from "./programma.mjs";

const ruim = { timeout: 180_000 };
const GROOT = { width: 1280, height: 800 };
const KLEIN = { width: 800, height: 600 };
const STARTMENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const CHROME = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";

let thuis;
let omgeving;
let gestart;
let context;

before(async () => {
  thuis = mkdtempSync(join(tmpdir(), "torvel-slot-"));
  const beschrijving = join(thuis, "bureau.json");
  writeFileSync(
    beschrijving,
    JSON.stringify({
      programmas: [
        { pad: "C:\\Spellen\\Spel.exe", naam: "Het Spel", icoon: "#2080e0" },
        { pad: "C:\\Tools\\Kladblok.exe", naam: "Kladblok" },
        { pad: CHROME, naam: "Google Chrome" },
        { pad: "C:\\Program Files\\Vivaldi\\Application\\vivaldi.exe", naam: "Vivaldi" },
      ],
      snelkoppelingen: [
        { pad: `${STARTMENU}\\Het Spel.lnk`, doel: "C:\\Spellen\\Spel.exe" },
        { pad: `${STARTMENU}\\Kladblok.lnk`, doel: "C:\\Tools\\Kladblok.exe" },
      ],
      processen: [{ pad: CHROME, vensters: [{ titel: "Nieuw tabblad - Google Chrome", klasse: "Chrome_WidgetWin_1" }] }],
    }),
  );
  omgeving = { TORVEL_BUREAU: beschrijving };
  gestart = await startProgramma(omgeving, thuis);
  context = await startChromium();
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

// The main window past its onboarding, on the given screen.
async function open(scherm, maat = GROOT) {
  const tab = await context.newPage();
  await tab.setViewportSize(maat);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
  tab.on("console", (b) => b.type() === "error" && fouten.push(`console: ${b.text()}`));
  await tab.goto(gestart.adressen().hoofd);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: scherm }).click();
  // Every toast from now on, for `opgenomen` to find however briefly it showed.
  await neemOp(tab, '[role="status"].toast');
  return { tab, fouten };
}

// First: the safety net, once on, keeps start at login on.
test("start at login is switched on and off", ruim, async () => {
  const { tab, fouten } = await open("Instellingen");
  const schakelaar = tab.getByRole("switch", { name: "Start bij inloggen" });
  // The switch shows disabled until the program has said whether start at login is on.
  await tab.waitForFunction(() => {
    const knop = document.querySelector('[aria-label="Start bij inloggen"]');
    return knop !== null && !knop.disabled;
  });
  const begin = (await schakelaar.getAttribute("aria-checked")) === "true";
  // The switch turns at once; the program follows when its command has run.
  const staatWordt = async (verwacht) => {
    for (let i = 0; i < 300 && (await vraag(tab, "autostart_staat")).ok !== verwacht; i++) await tab.waitForTimeout(100);
    assert.equal((await vraag(tab, "autostart_staat")).ok, verwacht);
  };
  await schakelaar.click();
  await tab.getByRole("switch", { name: "Start bij inloggen", checked: !begin }).waitFor();
  await staatWordt(!begin);
  await schakelaar.click();
  await tab.getByRole("switch", { name: "Start bij inloggen", checked: begin }).waitFor();
  await staatWordt(begin);
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a site is added and removed, and removing one is refused during a round", ruim, async () => {
  const { tab, fouten } = await open("Slot");
  await tab.getByRole("heading", { name: "Er staat nog niets op slot." }).or(tab.getByText("Er staat nog niets op slot.")).waitFor();
  await tab.getByLabel("Voeg een website toe").fill("voorbeeld.nl, twitter.com; x.com");
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  await opgenomen(tab, "X staat nu aan.");
  const eigen = tab.getByRole("list", { name: "Eigen websites" });
  await eigen.getByText("voorbeeld.nl").waitFor();
  assert.equal(await tab.getByLabel("Voeg een website toe").inputValue(), "");
  assert.equal(await tab.getByRole("button", { name: "X", exact: true }).getAttribute("aria-pressed"), "true");
  await tab.getByText("Voor 2 websites op deze computer.").waitFor();

  await tab.getByLabel("Voeg een website toe").fill("voorbeeld.nl");
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  await opgenomen(tab, "voorbeeld.nl stond al op de lijst.");

  // Earning mode keeps the lock shut anyway; the round is what forbids loosening it.
  await tab.getByText("Dicht tot je tegoed verzilvert.").waitFor();
  assert.deepEqual(await vraag(tab, "start_ronde", {}), { ok: null });
  await eigen.getByRole("button", { name: "Haal voorbeeld.nl van de lijst" }).click();
  await opgenomen(tab, "Tijdens een ronde blijft je slot zoals het is.");
  await eigen.getByText("voorbeeld.nl").waitFor();
  assert.deepEqual(await vraag(tab, "doof", {}), { ok: null });
  await eigen.getByRole("button", { name: "Haal voorbeeld.nl van de lijst" }).click();
  await tab.getByRole("list", { name: "Eigen websites" }).waitFor({ state: "detached" });
  const { ok } = await vraag(tab, "sites_lijst");
  assert.deepEqual(ok.sites.sort(), ["twitter.com", "x.com"]);
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("the safety net goes on, and off only after the cooling-off", ruim, async () => {
  const { tab, fouten } = await open("Slot");
  await tab.getByText("Eén keer instellen, dan klaar").waitFor();
  await tab.getByRole("button", { name: "Zet het vangnet aan" }).click();
  await tab.getByText("Je vangnet staat", { exact: true }).waitFor();
  await tab.getByRole("button", { name: "Zet uit (24 uur bedenktijd)" }).click();
  const blad = tab.getByRole("dialog", { name: "Vangnet uitzetten?" });
  await blad.getByText("Het vangnet blijft nog 24 uur staan en gaat daarna pas uit. Tot die tijd kun je je altijd bedenken.").waitFor();
  await blad.getByRole("button", { name: "Vraag uitzetten aan" }).click();
  await tab.getByText("Je vangnet staat nog").waitFor();
  await tab.getByText("Gaat uit op").waitFor();
  assert.match(await tab.getByRole("timer", { name: "Resterende bedenktijd" }).textContent(), /^nog 2[34]:\d\d:\d\d$/);
  const { ok } = await vraag(tab, "beeld");
  assert.equal(ok.slot.vangnetActief, true);
  await tab.getByRole("button", { name: "Laat het toch aan" }).click();
  await tab.getByText("Je vangnet staat", { exact: true }).waitFor();

  // Now start at login must stay on, and the settings say why.
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Instellingen" }).click();
  const vast = (await vraag(tab, "beeld")).ok.meestartenVast;
  assert.ok(vast);
  await tab.getByText(`${vast}. Zonder Torvel is er na een herstart geen slot.`).waitFor();
  assert.equal(await tab.getByRole("switch", { name: "Start bij inloggen", checked: true }).isDisabled(), true);
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("an app is picked from the programs found and shows its icon; the browsers show their state", ruim, async () => {
  const { tab, fouten } = await open("Slot");
  await tab.getByText("Nog geen apps op slot").waitFor();
  await tab.getByRole("button", { name: "Kies apps" }).click();
  const kiezer = tab.getByRole("dialog", { name: "Kies apps" });
  await kiezer.getByRole("switch", { name: "Kladblok" }).waitFor();
  await kiezer.getByRole("searchbox", { name: "Zoek een app" }).fill("spel");
  assert.equal(await kiezer.getByRole("switch", { name: "Kladblok" }).count(), 0);
  await kiezer.getByRole("switch", { name: "Het Spel" }).click();
  await kiezer.getByRole("switch", { name: "Het Spel", checked: true }).waitFor();
  await kiezer.getByRole("button", { name: /Klaar/ }).getByText("1 app op slot").waitFor();
  await kiezer.getByRole("searchbox", { name: "Zoek een app" }).fill("zzz");
  await kiezer.getByText('Geen app gevonden voor "zzz".').waitFor();
  await kiezer.getByRole("button", { name: /Klaar/ }).click();

  const apps = tab.getByRole("list", { name: "Apps op slot" });
  await apps.getByText("Het Spel").waitFor();
  const icoon = apps.locator("img");
  await icoon.waitFor();
  assert.match(await icoon.getAttribute("src"), /^data:image\/png;base64,/);

  const browsers = tab.getByRole("list", { name: "Browsers" });
  const chrome = browsers.getByRole("listitem").filter({ hasText: "Google Chrome" });
  await chrome.getByText("Websites gaan hier op slot.").waitFor();
  await chrome.getByRole("img", { name: "In orde" }).waitFor();
  const vivaldi = browsers.getByRole("listitem").filter({ hasText: "Vivaldi" });
  await vivaldi.getByText("Torvel kan hier geen websites lezen. Zolang er websites op slot staan, gaat deze browser daarom in zijn geheel dicht.").waitFor();
  await vivaldi.getByRole("img", { name: "Niet te lezen" }).waitFor();

  await apps.getByRole("button", { name: "Haal Het Spel van het slot" }).click();
  await tab.getByText("Nog geen apps op slot").waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("opening times: one is added, a bad time is not stored and a short one says why it does not count", ruim, async () => {
  const { tab, fouten } = await open("Instellingen");
  await tab.getByRole("radio", { name: /Openingstijden/ }).click();
  await tab.getByText("Nog geen openingstijd", { exact: true }).waitFor();
  assert.equal(await tab.getByRole("radio", { name: /Kluis/ }).getAttribute("aria-disabled"), "true");
  await tab.getByRole("button", { name: "Openingstijd toevoegen" }).click();
  const rij = tab.getByRole("listitem", { name: "Openingstijd 1" });
  await rij.getByText("Elke dag · 15 min open.").waitFor();
  assert.equal(await rij.getByLabel("Open van").inputValue(), "12:00");

  const tot = rij.getByLabel("Tot");
  await tot.fill("12:5");
  await tot.press("Enter");
  assert.equal(await tot.inputValue(), "12:15");
  await tot.fill("12:05");
  await rij.getByText("Minimaal 15 minuten open. Deze openingstijd telt nu niet mee.").waitFor();
  await tot.press("Enter");
  await tab.waitForFunction(async () => (await window.__TORVEL_SCHIL__.invoke("beeld", {})).staat.config.tijdvakken[0]?.eindMinuut === 725);
  await rij.getByText("Minimaal 15 minuten open. Deze openingstijd telt nu niet mee.").waitFor();
  await tab.getByText("Geen openingstijd die meetelt").waitFor();

  // The program keeps an opening time the editor cannot make, as another device may send one;
  // it does not count. Then the editor's own comes back.
  const voor = (await vraag(tab, "beeld")).ok.staat.config;
  const vreemd = { id: "x", dagen: [9], startMinuut: 0, eindMinuut: 1440 };
  assert.deepEqual(await vraag(tab, "wijzig_config", { config: { ...voor, tijdvakken: [vreemd] } }), { ok: null });
  assert.deepEqual((await vraag(tab, "beeld")).ok.staat.config.tijdvakken, [vreemd]);
  await tab.getByText("Geen openingstijd die meetelt").waitFor();
  assert.deepEqual(await vraag(tab, "wijzig_config", { config: voor }), { ok: null });

  await tot.fill("13:00");
  await tot.press("Enter");
  await rij.getByText("Elke dag · 1 u open.").waitFor();
  await tab.getByRole("button", { name: "Openingstijd toevoegen" }).click();
  await tab.getByRole("listitem", { name: "Openingstijd 2" }).getByLabel("Open van").and(tab.locator('[value="16:00"]')).waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});

// Scrolls the screen's page so that the element's top is at the top of the view.
async function rolNaar(element) {
  await element.evaluate((e) => e.scrollIntoView({ block: "start", behavior: "instant" }));
  await rustig(element.page());
}

test("screenshots of the lock and settings screens at two sizes", ruim, async () => {
  for (const [naam, maat] of [["groot", GROOT], ["klein", KLEIN]]) {
    const { tab, fouten } = await open("Slot", maat);
    await tab.getByRole("list", { name: "Browsers" }).waitFor();
    await rustig(tab);
    bewaar(`slot-${naam}`, await tab.screenshot());
    await rolNaar(tab.getByRole("heading", { name: "Apps" }));
    bewaar(`slot-zij-${naam}`, await tab.screenshot());
    await rolNaar(tab.getByRole("heading", { name: "Vangnet voor 18+" }));
    bewaar(`slot-vangnet-${naam}`, await tab.screenshot());
    await tab.getByRole("button", { name: "Kies apps" }).click();
    await tab.getByRole("dialog", { name: "Kies apps" }).getByRole("switch", { name: "Kladblok" }).waitFor();
    await rustig(tab);
    bewaar(`slot-apps-${naam}`, await tab.screenshot());
    await tab.keyboard.press("Escape");
    await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Instellingen" }).click();
    await tab.getByRole("heading", { name: "Ritme" }).waitFor();
    await rustig(tab);
    bewaar(`instellingen-${naam}`, await tab.screenshot());
    for (const [deel, kop] of [["slot", "Hoe het slot opengaat"], ["computer", "Deze computer"], ["over", "Over"]]) {
      await rolNaar(tab.getByRole("heading", { name: kop, exact: true }));
      bewaar(`instellingen-${deel}-${naam}`, await tab.screenshot());
    }
    assert.deepEqual(fouten, []);
    await tab.close();
  }
});

// Last: it restarts the program.
test("a changed focus length is there again after the program restarts", ruim, async () => {
  const { tab, fouten } = await open("Instellingen");
  const focus = tab.getByRole("group", { name: "Focusduur: fijn afstellen" });
  await focus.getByText("25 min").waitFor();
  await focus.getByRole("button", { name: "Meer" }).click();
  await focus.getByRole("button", { name: "Meer" }).click();
  await focus.getByText("27 min").waitFor();
  await tab.waitForFunction(async () => (await window.__TORVEL_SCHIL__.invoke("beeld", {})).staat.config.focusMinutes === 27);
  assert.deepEqual(fouten, []);
  await tab.close();

  gestart.proces.kill("SIGTERM");
  await gestart.einde;
  gestart = await startProgramma(omgeving, thuis);
  const weer = await open("Instellingen");
  await weer.tab.getByRole("group", { name: "Focusduur: fijn afstellen" }).getByText("27 min").waitFor();
  assert.equal(await weer.tab.getByRole("radiogroup", { name: "Focusduur" }).getByRole("radio", { checked: true }).count(), 0);
  await weer.tab.close();
});

// A list as an earlier version or another device stored it: a path with capitals and an own site
// in four spellings. The tile knows the path, the own site is counted and listed once, and pressing
// the tile off and on again leaves one rule for it.
test("a tile knows a stored path in any case, and an own site in several spellings is one", ruim, async () => {
  gestart.proces.kill("SIGTERM");
  await gestart.einde;
  wijzigStaat(thuis, (bestand) => {
    bestand.bureaublad.sites = ["YouTube.com/Shorts", "ｅｉｇｅｎ.nl", "eigen.nl", "EIGEN.nl", "www.eigen.nl"];
    bestand.bureaublad.appsWindows = [];
  });
  gestart = await startProgramma(omgeving, thuis);
  const { tab, fouten } = await open("Slot");
  const shorts = tab.getByRole("button", { name: "YouTube Shorts", exact: true });
  const eigen = tab.getByRole("list", { name: "Eigen websites" });
  await tab.getByText("Voor 2 websites op deze computer.").waitFor();
  assert.equal(await shorts.getAttribute("aria-pressed"), "true");
  await eigen.getByText("ｅｉｇｅｎ.nl", { exact: true }).waitFor();
  assert.equal(await eigen.getByRole("listitem").count(), 1);

  await shorts.click();
  await tab.getByRole("button", { name: "YouTube Shorts", exact: true, pressed: false }).waitFor();
  await tab.getByText("Voor 1 website op deze computer.").waitFor();
  assert.deepEqual((await vraag(tab, "sites_lijst")).ok.vormen, ["eigen.nl", "eigen.nl", "eigen.nl", "eigen.nl"]);
  await shorts.click();
  await tab.getByRole("button", { name: "YouTube Shorts", exact: true, pressed: true }).waitFor();
  await tab.getByText("Voor 2 websites op deze computer.").waitFor();

  await eigen.getByRole("button", { name: "Haal ｅｉｇｅｎ.nl van de lijst" }).click();
  await eigen.waitFor({ state: "detached" });
  await tab.getByText("Voor 1 website op deze computer.").waitFor();
  assert.deepEqual((await vraag(tab, "sites_lijst")).ok.sites, ["youtube.com/shorts"]);
  assert.deepEqual(fouten, []);
  await tab.close();
});
