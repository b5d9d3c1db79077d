// What the main window's browser test files share: one program and one browser per file, and the
// screenshots kept in TORVEL_SCHERMEN when it names a folder.

import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before } from "node:test";
import { startChromium } from "./chromium.mjs";
import { startProgramma } from "./programma.mjs";

const schermenMap = process.env.TORVEL_SCHERMEN;

// The program and the browser of this file, set once `before` has run.
export function programmaPerBestand() {
  const stand = { programma: null, context: null };
  before(async () => {
    stand.programma = await startProgramma();
    stand.context = await startChromium(mkdtempSync(join(stand.programma.thuis, "chromium-")));
    if (schermenMap) mkdirSync(schermenMap, { recursive: true });
  });
  after(async () => {
    await stand.context?.close();
    await stand.programma?.stop();
  });
  return stand;
}

export function bewaar(naam, png) {
  if (schermenMap) writeFileSync(join(schermenMap, `${naam}.png`), png);
}

// A page of the program in a new tab, with its script errors and console errors collected.
export async function openPagina(context, adres, maat = { width: 1280, height: 800 }) {
  const tab = await context.newPage();
  await tab.setViewportSize(maat);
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
