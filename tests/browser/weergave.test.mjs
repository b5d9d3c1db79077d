// How a few things look in the real program's pages: the shield's background, the vignette, the
// week card's figures, the fixed opening-time rows, the calendar's tooltip, the widths after a Tab
// and the insights' share bars. Situations the
// program cannot quickly reach (a day with focus, months of history) come from the development
// mock that the program's page host serves to a page opened without the run's secret.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, openPagina, programmaPerBestand, rustig, vraag, wachtOpBeeld } from "./hoofdhulp.mjs";

const ruim = { timeout: 180_000 };
const stand = programmaPerBestand();

// A page of the development mock in `venster`, with `zoek` as its query.
async function mockPagina(venster, zoek, maat) {
  const tab = await stand.context.newPage();
  await tab.setViewportSize(maat);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(f.message));
  await tab.goto(`${new URL(stand.programma.adres).origin}/${venster}/?venster=${venster}&${zoek}`);
  return { tab, fouten };
}

const rand = (locator) => locator.evaluate((e) => JSON.parse(JSON.stringify(e.getBoundingClientRect())));

test("the shield's preview has its warm background over the whole panel, with the vignette's page colour at 75 % from 78 %", ruim, async () => {
  const hoofd = await openPagina(stand.context, stand.programma.adressen().hoofd);
  const schild = await openPagina(stand.context, stand.programma.adressen().schild, { width: 480, height: 640 });
  assert.equal((await vraag(hoofd.tab, "toon_schild_voorbeeld")).fout, undefined);
  const paneel = schild.tab.getByRole("alertdialog");
  await paneel.waitFor();
  const achtergrond = paneel.locator(":scope > .achtergrond");
  // In layout sizes, which the panel's entry animation leaves alone: the background fills the
  // panel inside its border.
  const binnen = await paneel.evaluate((e) => [0, 0, e.clientWidth, e.clientHeight]);
  assert.deepEqual(await achtergrond.evaluate((e) => [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight]), binnen);
  const vignet = await achtergrond.locator(".vignet").evaluate((e) => getComputedStyle(e).backgroundImage);
  assert.match(vignet, /rgba\(0, 0, 0, 0\) 28%, rgba\(9, 7, 14, 0\.75\) 78%\)$/);
  await rustig(schild.tab);
  bewaar("weergave-schild", await schild.tab.screenshot({ omitBackground: true }));
  assert.deepEqual([...hoofd.fouten, ...schild.fouten], []);
  await schild.tab.close();
  await hoofd.tab.close();
});

test("the week card's figures each stay on one line in the side column", ruim, async () => {
  const { tab, fouten } = await mockPagina("hoofd", "scenario=rust", { width: 1280, height: 800 });
  const figuren = tab.locator(".vlam-zij .stat-tegel .waarde");
  await tab.getByText("Focus", { exact: true }).waitFor();
  assert.equal(await figuren.nth(1).textContent(), "50 min");
  for (const regels of await figuren.evaluateAll((es) => es.map((e) => e.getClientRects().length && Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight))))) {
    assert.equal(regels, 1);
  }
  bewaar("weergave-week", await tab.screenshot());
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("with the vault closed the opening-time rows' days and times look as fixed as they are", ruim, async () => {
  const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd);
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  // An opening time six hours from now: the lock is shut, and with the vault as the way out the
  // vault is closed at once.
  const nu = new Date();
  const start = (nu.getHours() * 60 + nu.getMinutes() + 360) % 1440;
  const { ok } = await vraag(tab, "beeld");
  const tijdvak = { id: "weergave", dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: start, eindMinuut: (start + 15) % 1440 };
  const config = { ...ok.staat.config, slotModus: "schema", tijdvakken: [tijdvak], uitweg: "kluis" };
  assert.equal((await vraag(tab, "wijzig_config", { config })).fout, undefined);
  await wachtOpBeeld(tab, (b) => b.slot.kluisDicht);
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Instellingen" }).click();
  const rij = tab.getByRole("listitem", { name: "Openingstijd 1" });
  await rij.waitFor();
  const velden = [...(await rij.getByRole("group", { name: "Dagen" }).getByRole("button").all()), rij.getByLabel("Open van"), rij.getByLabel("Tot")];
  assert.equal(velden.length, 9);
  for (const veld of velden) {
    assert.ok(await veld.isDisabled());
    assert.ok(Number(await veld.evaluate((e) => getComputedStyle(e).opacity)) <= 0.5, await veld.evaluate((e) => e.outerHTML));
  }
  await rij.scrollIntoViewIfNeeded();
  bewaar("weergave-kluis", await tab.screenshot());
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("the calendar's tooltip stays inside its card, under the heading and above the legend, on every row", ruim, async () => {
  for (const maat of [{ width: 1280, height: 800 }, { width: 600, height: 800 }, { width: 440, height: 700 }]) {
    const { tab, fouten } = await mockPagina("hoofd", "scenario=jaar", maat);
    await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Inzichten" }).click();
    const kaart = tab.locator(".inz-kalender");
    const rooster = kaart.getByRole("group", { name: /^Kalender van de laatste/ });
    await rooster.waitFor();
    await rooster.scrollIntoViewIfNeeded();
    const legenda = kaart.getByText("minder", { exact: true }).locator("xpath=..");
    const week = rooster.locator(".inz-week").nth(10);
    for (let rij = 0; rij < 7; rij++) {
      await week.locator(".inz-cel").nth(rij).hover();
      const zweef = rooster.locator(".inz-zweef");
      await zweef.waitFor();
      const [z, k, kop, cel, leg] = [await rand(zweef), await rand(kaart), await rand(kaart.getByRole("heading")), await rand(week.locator(".inz-cel").nth(rij)), await rand(legenda)];
      const wat = `row ${rij} at ${maat.width}: tooltip ${JSON.stringify(z)}, card ${JSON.stringify(k)}, heading ${JSON.stringify(kop)}, legend ${JSON.stringify(leg)}`;
      assert.ok(z.top >= kop.bottom && z.bottom <= leg.top && z.left >= k.left && z.right <= k.right, wat);
      const vrij = z.bottom <= cel.top || z.top >= cel.bottom || z.right <= cel.left || z.left >= cel.right;
      assert.ok(vrij, `the tooltip leaves its day free: ${wat}`);
      if (rij === 0 || rij === 3) bewaar(`weergave-kalender-${maat.width}-${rij}`, await tab.screenshot());
    }
    assert.deepEqual(fouten, []);
    await tab.close();
  }
});

// The widths of a page's body and of its screen (the widest box at the top of its root element).
const breedtes = (tab) =>
  tab.evaluate(() => {
    const breed = (e) => Math.round(e.getBoundingClientRect().width);
    return [breed(document.body), Math.max(...[...document.querySelectorAll("#wortel > *, #wortel > * > *")].map(breed))];
  });

// A Tab only turns the focus rings on: before, nothing in the page could tell a class on the page
// root from its own and the whole layout shrank (and sprang back under the next click).
test("a Tab moves the focus and changes no width: onboarding, flame screen, settings and the floating flame", ruim, async () => {
  const rail = (tab) => tab.getByRole("navigation", { name: "Schermen" });
  const schermen = [
    ["onboarding", async (tab) => {
      await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: false });
      await tab.getByText("Welkom bij Torvel", { exact: true }).waitFor();
    }],
    ["flame screen", async (tab) => {
      await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
      await rail(tab).waitFor();
    }],
    ["settings", async (tab) => {
      await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
      await rail(tab).getByRole("button", { name: "Instellingen" }).click();
      await tab.getByRole("heading", { name: "Instellingen", level: 1 }).waitFor();
    }],
  ];
  const metTab = async (tab, wat) => {
    const voor = await breedtes(tab);
    await tab.keyboard.press("Tab");
    await tab.waitForFunction(() => document.documentElement.classList.contains("toetsen"));
    assert.deepEqual(await breedtes(tab), voor, wat);
    await tab.mouse.down();
    await tab.mouse.up();
  };
  for (const maat of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
    for (const [naam, zet] of schermen) {
      const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd, maat);
      await zet(tab);
      assert.deepEqual(await breedtes(tab), [maat.width, maat.width], `${naam} at ${maat.width}`);
      await metTab(tab, `${naam} at ${maat.width}`);
      assert.deepEqual(fouten, []);
      await tab.close();
    }
  }
  const mini = await openPagina(stand.context, stand.programma.adressen().mini, { width: 168, height: 196 });
  await mini.tab.getByRole("button", { name: "Open Torvel" }).waitFor();
  await metTab(mini.tab, "floating flame");
  assert.deepEqual(mini.fouten, []);
  await mini.tab.close();
});

// Minutes as the insights write them: "45 min", "2 u", "2 u 5 m".
const minuten = (tekst) => {
  const m = tekst.match(/^(?:(\d+) u(?: (\d+) m)?|(\d+) min)$/);
  assert.ok(m, tekst);
  return m[3] !== undefined ? Number(m[3]) : Number(m[1]) * 60 + Number(m[2] ?? 0);
};

test("the insights' share bars are as long as their shares", ruim, async () => {
  for (const maat of [{ width: 1280, height: 800 }, { width: 620, height: 700 }, { width: 440, height: 700 }]) {
    const { tab, fouten } = await mockPagina("hoofd", "scenario=rust&platform=windows", maat);
    await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Inzichten" }).click();
    await tab.getByText("Gescrold", { exact: true }).last().waitFor();
    // Each share is a row of its title, its bar (a track and its fill) and its figure.
    const rijen = await tab.evaluate(() =>
      [...document.querySelectorAll("span")]
        .filter((e) => ["Gehaald", "Gedoofd", "Verdiend", "Gescrold"].includes(e.textContent) && e.nextElementSibling?.firstElementChild?.style.width)
        .map((e) => {
          const baan = e.nextElementSibling;
          return { titel: e.textContent, tekst: baan.nextElementSibling.textContent, baan: baan.getBoundingClientRect().width, vol: baan.firstElementChild.getBoundingClientRect().width };
        }),
    );
    assert.deepEqual(rijen.map((r) => r.titel), ["Gehaald", "Gedoofd", "Verdiend", "Gescrold"]);
    const [gehaald, gedoofd, verdiend, gescrold] = rijen.map((r, i) => (i < 2 ? Number(r.tekst) : minuten(r.tekst)));
    const delen = [gehaald, gedoofd].map((n) => n / Math.max(1, gehaald, gedoofd)).concat([verdiend, gescrold].map((n) => n / Math.max(1, verdiend, gescrold)));
    assert.ok(gehaald > 0 && gescrold > 0, JSON.stringify(rijen));
    rijen.forEach((r, i) => {
      assert.ok(r.baan > 0.25 * maat.width - 80, `${r.titel} at ${maat.width}: a track of ${r.baan} px`);
      assert.ok(Math.abs(r.vol - delen[i] * r.baan) <= 1.5, `${r.titel} at ${maat.width}: ${r.vol} of ${r.baan} px for a share of ${delen[i].toFixed(3)}`);
    });
    bewaar(`weergave-aandelen-${maat.width}`, await tab.screenshot());
    assert.deepEqual(fouten, []);
    await tab.close();
  }
});
