// What the main window's browser test files share: one program and one browser per file, and the
// screenshots kept in TORVEL_SCHERMEN when it names a folder.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before } from "node:test";
import { startChromium } from "./chromium.mjs";
import { herstart, ruimOp, startProgramma, wijzigStaat } from "./programma.mjs";

const schermenMap = process.env.TORVEL_SCHERMEN;

// The program and the browser of this file, set once `before` has run. `wijzig(bestand)`, when
// given, changes the program's state file while it is stopped (it writes the file on its first
// run), and the program runs on from that.
export function programmaPerBestand(wijzig = null) {
  const stand = { programma: null, context: null };
  before(async () => {
    stand.programma = await startProgramma();
    if (wijzig) {
      const eerst = stand.programma;
      eerst.proces.kill("SIGTERM");
      await eerst.einde;
      wijzigStaat(eerst.thuis, wijzig);
      stand.programma = await startProgramma({}, eerst.thuis);
    }
    stand.context = await startChromium();
    if (schermenMap) mkdirSync(schermenMap, { recursive: true });
  });
  after(async () => {
    await stand.context?.close();
    await stand.programma?.stop();
  });
  return stand;
}

// A program of its own for one test, a browser, and restarts on the same home, all cleaned up
// whatever happens. `doe` gets { context, programma() (the one running now), herstart() }.
export async function metProgramma(doe) {
  let programma = null;
  let context = null;
  try {
    programma = await startProgramma();
    context = await startChromium();
    await doe({
      context,
      programma: () => programma,
      herstart: async () => (programma = await herstart(programma)),
    });
  } finally {
    await context?.close();
    await ruimOp(programma);
  }
}

export function bewaar(naam, png) {
  if (schermenMap) writeFileSync(join(schermenMap, `${naam}.png`), png);
}

// A page of the program in a new tab, with its script errors and console errors collected.
// `voorLaden(tab)` runs before the page loads (to route its channel).
export async function openPagina(context, adres, maat = { width: 1280, height: 800 }, voorLaden = async () => {}) {
  const tab = await context.newPage();
  await tab.setViewportSize(maat);
  await voorLaden(tab);
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
  tab.on("console", (b) => b.type() === "error" && fouten.push(`console: ${b.text()}`));
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  return { tab, fouten };
}

// A command sent through the page's own connection, as the page itself sends it: { ok } or { fout }.
export function vraag(tab, naam, args) {
  return tab.evaluate(
    ([n, a]) =>
      window.__TORVEL_SCHIL__.invoke(n, a).then(
        (ok) => ({ ok }),
        (fout) => ({ fout: String(fout) }),
      ),
    [naam, args],
  );
}

// Solves every sum of the open key dialog, typing the answers as the user does; resolves with the
// number of sums once the dialog says the key was taken.
export async function losSommenOp(tab) {
  const blad = tab.getByRole("dialog", { name: "Sleutel" });
  const kop = await blad.getByRole("heading", { name: /Sleutel · som 1 van \d+/ }).textContent();
  const nodig = Number(kop.match(/van (\d+)/)[1]);
  for (let i = 0; i < nodig; i++) {
    // The sum is drawn by the style sheet from its attribute, so it cannot be selected.
    const som = await blad.locator("[data-som]").getAttribute("data-som");
    const [a, teken, b] = som.split(" ");
    const antwoord = teken === "+" ? +a + +b : teken === "\u2212" ? a - b : a * b;
    await blad.getByRole("textbox").pressSequentially(String(antwoord));
    if (i + 1 < nodig) await blad.getByRole("heading", { name: `Sleutel · som ${i + 2} van ${nodig}` }).waitFor();
  }
  await tab.getByRole("dialog", { name: "Sleutel gehaald" }).waitFor();
  return nodig;
}

// Whether the program shows its window `label`, asked through a page of that same window. A window
// the program never built is not shown.
export async function zichtbaar(tab, label) {
  const r = await vraag(tab, "plugin:window|is_visible", { label });
  if (r.fout === `geen venster ${label}`) return false;
  if ("fout" in r) throw new Error(r.fout);
  return r.ok;
}

// Waits until the window `label` is shown (or hidden): the heartbeat follows a round within a beat,
// which on a loaded machine can take a while.
export async function wachtOpZichtbaar(tab, label, waarde, ms = 60_000) {
  const einde = Date.now() + ms;
  while ((await zichtbaar(tab, label)) !== waarde) {
    if (Date.now() > einde) throw new Error(`venster ${label} werd niet ${waarde ? "zichtbaar" : "verborgen"}`);
    await tab.waitForTimeout(100);
  }
}

// Waits until the program's snapshot meets `voorwaarde`: what the screens sent has been stored,
// whatever the screens already show of it.
export async function wachtOpBeeld(tab, voorwaarde, ms = 60_000) {
  const einde = Date.now() + ms;
  for (;;) {
    const { ok, fout } = await vraag(tab, "beeld");
    if (fout) throw new Error(fout);
    if (voorwaarde(ok)) return ok;
    if (Date.now() > einde) throw new Error(`het beeld kwam er niet: ${JSON.stringify(ok.staat.config)}`);
    await tab.waitForTimeout(100);
  }
}

// On the settings screen: the focus length set to one minute, the shortest there is, through the
// preset 15 and quick steps down, which build on each other before the snapshot catches up.
export async function kortsteFocusduur(tab) {
  await tab.getByRole("radiogroup", { name: "Focusduur" }).getByRole("radio", { name: "15" }).click();
  const stapper = tab.getByRole("group", { name: "Focusduur: fijn afstellen" });
  await stapper.getByText("15 min", { exact: true }).waitFor();
  for (let i = 0; i < 14; i++) await stapper.getByRole("button", { name: "Minder" }).click();
  // Should the page not come to 1 minute, the failure tells what it shows and what the program holds.
  await stapper.getByText("1 min", { exact: true }).waitFor().catch(async (fout) => {
    const getoond = await stapper.textContent().catch(() => "?");
    const beeld = await vraag(tab, "beeld").catch(() => null);
    throw new Error(`de stapper toont "${getoond}", het programma focusMinutes ${beeld?.ok?.staat?.config?.focusMinutes}: ${fout.message}`);
  });
  await wachtOpBeeld(tab, (b) => b.staat.config.focusMinutes === 1);
}

// Waits until every animation and transition of the page that ends has ended (the endless ones,
// such as a pulse, go on), so that a picture shows the page at rest however slowly it draws.
export async function rustig(tab) {
  await tab.waitForFunction(() =>
    document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity),
  );
}

// Records in the page, from now on, the text of every element that comes to match `selector` (a
// toast, a line that lights up): such things go by within seconds, sooner than a loaded machine
// may manage to look twice. `opgenomen` waits for one text among them and returns them all, in
// the order they came.
export async function neemOp(tab, selector) {
  await tab.evaluate((s) => {
    window.__opnemer?.disconnect();
    const gezien = (window.__opgenomen = []);
    window.__opnemer = new MutationObserver(() => {
      for (const e of document.querySelectorAll(s)) if (!gezien.includes(e.textContent)) gezien.push(e.textContent);
    });
    window.__opnemer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["class"] });
  }, selector);
}

export async function opgenomen(tab, tekst) {
  await tab.waitForFunction((t) => window.__opgenomen.includes(t), tekst);
  return tab.evaluate(() => window.__opgenomen);
}

// Lets a test hold the page's calls of the command `opdracht` on their way to the program (before
// its first page load): from `houd()` on, each such call waits, until `laat()` sends those that
// wait in their order and lets the next ones through. `wachtend()` resolves once one waits.
export async function klepVoor(tab, opdracht) {
  let dicht = false;
  const wacht = [];
  let gemeld = () => {};
  let eerste = new Promise((los) => (gemeld = los));
  await tab.routeWebSocket(/\/_torvel\/kanaal\//, (pagina) => {
    const programma = pagina.connectToServer();
    pagina.onMessage((bericht) => {
      if (!dicht || typeof bericht !== "string" || JSON.parse(bericht).opdracht !== opdracht) return programma.send(bericht);
      wacht.push(() => programma.send(bericht));
      gemeld();
    });
  });
  return {
    houd() {
      dicht = true;
      eerste = new Promise((los) => (gemeld = los));
    },
    wachtend: () => eerste,
    laat() {
      dicht = false;
      for (const stuur of wacht.splice(0)) stuur();
    },
  };
}

// Lets a test cut the page channels of `tab` (before its first page load) and keep them down:
// `snijd()` closes every open channel and refuses new ones until `herstel()`.
export async function snijdbaarKanaal(tab) {
  let weg = false;
  const kanalen = [];
  await tab.routeWebSocket(/\/_torvel\/kanaal\//, (pagina) => {
    if (weg) return void pagina.close({ code: 4000, reason: "weg" });
    pagina.connectToServer();
    kanalen.push(pagina);
  });
  return {
    async snijd() {
      weg = true;
      for (const k of kanalen.splice(0)) await k.close({ code: 4000, reason: "weg" });
    },
    herstel() {
      weg = false;
    },
  };
}
