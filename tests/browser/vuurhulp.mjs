// What the device-group browser test files share: a real sync service on loopback and two whole
// programs pointed at it with TORVEL_SYNC_ADRES, each under a home of its own, and one browser.
//
// TORVEL_DIENST names the service program (default: the one in build/).

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { startChromium } from "./chromium.mjs";
import { openPagina } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const dienstPad = process.env.TORVEL_DIENST ?? resolve(hier, "../../build/dienst/torvel-dienst");

// The service on a free loopback port with a database of its own; resolves with its address.
async function startDienst(map) {
  const proces = spawn(dienstPad, ["--poort", "0", "--database", join(map, "dienst.db")], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  const adres = await new Promise((los, weiger) => {
    proces.once("error", weiger);
    proces.once("exit", (code) => weiger(new Error(`de dienst stopte (${code})`)));
    createInterface({ input: proces.stderr }).on("line", (regel) => {
      const gevonden = /luistert op (127\.0\.0\.1:\d+) \(http\)/.exec(regel);
      if (gevonden) los(`http://${gevonden[1]}`);
    });
  });
  return { proces, adres };
}

// The service, programs `a` and `b` and the browser `context` of this file, set once `before` has run.
export function tweeProgrammasPerBestand() {
  const stand = { map: null, dienst: null, a: null, b: null, context: null };
  before(async () => {
    stand.map = mkdtempSync(join(tmpdir(), "torvel-vuur-"));
    stand.dienst = await startDienst(stand.map);
    stand.a = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    stand.b = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    stand.context = await startChromium();
  });
  after(async () => {
    await stand.context?.close();
    await ruimOp(stand.a);
    await ruimOp(stand.b);
    stand.dienst?.proces.kill("SIGTERM");
    rmSync(stand.map, { recursive: true, force: true });
  });
  return stand;
}

// On a tab of a program's page: `roep` invokes a command there, `wacht` polls the snapshot until
// `klopt` holds and resolves with it, `wachtSites` the site list (the whole reply of sites_lijst,
// {versie, sites, vormen}) likewise.
export function bedien(tab) {
  const roep = (naam, args = {}) =>
    tab.evaluate(([n, x]) => window.__TORVEL_SCHIL__.invoke(n, x), [naam, args]);
  const peil = (naam, waarover) => async (klopt, ms = 30_000) => {
    const einde = Date.now() + ms;
    for (;;) {
      const antwoord = await roep(naam);
      if (klopt(antwoord)) return antwoord;
      if (Date.now() > einde) throw new Error(`wachten duurde te lang: ${JSON.stringify(waarover(antwoord))}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const wacht = peil("beeld", (beeld) => beeld.sync);
  const wachtSites = peil("sites_lijst", (lijst) => ({ versie: lijst.versie, aantal: lijst.sites.length }));
  return { roep, wacht, wachtSites };
}

// A tab on the main window page of `programma`, once its channel is up, with `roep` and `wacht` of
// `bedien`.
export async function openHoofd(stand, programma) {
  const tab = await stand.context.newPage();
  await tab.goto(programma.adressen().hoofd);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  return { tab, ...bedien(tab) };
}

// The main window of `programma`, past its onboarding and named `naam`, on the devices screen, with
// `roep` and `wacht` of `bedien`.
export async function apparatenScherm(stand, programma, naam) {
  const pagina = await openPagina(stand.context, programma.adressen().hoofd);
  const p = { ...pagina, ...bedien(pagina.tab) };
  await p.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await p.roep("hernoem_apparaat", { naam });
  await naarScherm(p.tab, "Apparaten");
  return p;
}

// Opens a screen of the main window through its navigation rail, as the user does.
export async function naarScherm(tab, label) {
  await tab.getByRole("navigation").getByRole("button", { name: label, exact: true }).click();
  await tab.locator(`.schil[data-scherm="${label.toLowerCase()}"]`).waitFor();
}

// The names in the devices screen's "In je vuur" card, in the order shown, once it counts `aantal`.
export async function namenInVuur(tab, aantal) {
  const kaart = tab.locator(".ap-lijst");
  await kaart.getByText(aantal === 1 ? "1 apparaat" : `${aantal} apparaten`).waitFor();
  return kaart.locator("li").evaluateAll((rijen) => rijen.map((r) => r.querySelector(".ap-lijst-naam, .ap-naam span")?.textContent));
}

// Notes when the page first receives a snapshot whose value at the dotted `pad` is `waarde`. The
// returned function waits for that moment and gives it on the page's clock, which all pages of one
// browser share, so that the moments of two programs' pages can be compared.
export async function merkBeeld(tab, pad, waarde) {
  const sleutel = `__merk${++merken}`;
  await tab.evaluate(
    async ([s, p, w]) => {
      window[s] = null;
      await window.__TORVEL_SCHIL__.listen("beeld", (e) => {
        const v = p.split(".").reduce((x, k) => x?.[k], e.payload);
        if (window[s] === null && v === w) window[s] = Date.now();
      });
    },
    [sleutel, pad, waarde],
  );
  return async (ms = 60_000) => {
    await tab.waitForFunction((s) => window[s] !== null, sleutel, { timeout: ms });
    return tab.evaluate((s) => window[s], sleutel);
  };
}
let merken = 0;

// From now on, every toast the page shows, in order: `alle` gives their texts and `wacht` waits until
// one with exactly `tekst` has shown. A toast lives a few seconds and the next replaces it at once,
// so on a slow machine looking at the page afterwards could miss one.
export async function noteerToasts(tab) {
  await tab.evaluate(() => {
    window.__toasts = [];
    const noteer = (knoop) => {
      if (knoop.nodeType !== Node.ELEMENT_NODE) return;
      for (const t of [knoop, ...knoop.querySelectorAll(".toast")]) {
        if (t.matches(".toast")) window.__toasts.push(t.textContent);
      }
    };
    new MutationObserver((wijzigingen) => wijzigingen.forEach((w) => w.addedNodes.forEach(noteer))).observe(document.body, {
      childList: true,
      subtree: true,
    });
  });
  return {
    alle: () => tab.evaluate(() => window.__toasts),
    wacht: (tekst) => tab.waitForFunction((t) => window.__toasts.includes(t), tekst),
  };
}

// Program a makes a group on its own and admits program b by its pairing code; both ways of
// `open` (a page's roep and wacht) serve. With `maakVuur` false, a makes no group first: admitting
// b makes it, as a user who starts a group from the code field does.
export async function koppelTwee(pa, pb, { maakVuur = true } = {}) {
  await pa.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true });
  if (maakVuur) {
    assert.equal(await pa.roep("maak_vuur"), null);
    await pa.wacht((beeld) => beeld.sync.gekoppeld);
  }
  assert.equal(await pb.roep("vraag_code"), null);
  const { sync } = await pb.wacht((beeld) => beeld.sync.verzoek !== null);
  await pa.roep("keur_code", { code: sync.verzoek.code });
  await pb.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.verzoek === null);
}
