// The main window as narrow as the program lets it be, and a little wider: up to 620 px the rail is a
// bar at the bottom, and every screen keeps its header in the window and scrolls to its own end
// between the header and that bar. Screenshots go to TORVEL_SCHERMEN when it names a folder.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, openPagina, programmaPerBestand, vraag } from "./hoofdhulp.mjs";

const ruim = { timeout: 300_000 };
const stand = programmaPerBestand();
const SCHERMEN = ["Vlam", "Slot", "Inzichten", "Apparaten", "Instellingen"];

// Where the header, the bottom bar and the screen's own scrolling area stand, with that area
// scrolled to its end.
function meet(tab) {
  return tab.evaluate(() => {
    const rand = (e) => {
      const r = e.getBoundingClientRect();
      return { boven: r.top, onder: r.bottom, links: r.left, rechts: r.right };
    };
    const inhoud = document.querySelector(".schil-kolom > .inhoud");
    const rol = [inhoud, ...inhoud.querySelectorAll("*")].find((e) => /auto|scroll/.test(getComputedStyle(e).overflowY));
    if (rol) rol.scrollTop = rol.scrollHeight;
    const kop = document.querySelector(".balk h1");
    const k = rand(kop);
    return {
      hoogte: innerHeight,
      pagina: document.scrollingElement.scrollHeight,
      kop: rand(document.querySelector(".balk")),
      // What the pointer would hit in the middle of the title: the title itself when it can be seen.
      kopRaak: document.elementFromPoint(k.links + 4, (k.boven + k.onder) / 2) === kop,
      rail: rand(document.querySelector(".rail")),
      rol: rol ? { ...rand(rol), eind: rol.scrollTop + rol.clientHeight >= rol.scrollHeight - 1 } : null,
    };
  });
}

for (const breedte of [440, 600, 620]) {
  test(`at ${breedte} px wide every screen keeps its header in the window and scrolls to its end`, ruim, async () => {
    const hoogte = breedte === 620 ? 700 : 800;
    const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd, { width: breedte, height: hoogte });
    await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
    const rail = tab.getByRole("navigation", { name: "Schermen" });
    for (const scherm of SCHERMEN) {
      await rail.getByRole("button", { name: scherm }).click();
      await rail.locator("[aria-current=page]", { hasText: scherm }).waitFor();
      // The screen's entry animation moves it; measure where it comes to rest.
      await tab.waitForFunction(() => document.querySelector(".schil-kolom > .inhoud").getAnimations().every((a) => a.playState === "finished"));
      const m = await meet(tab);
      const wat = `${scherm} at ${breedte}×${hoogte}: ${JSON.stringify(m)}`;
      assert.equal(m.pagina, hoogte, `the window itself does not scroll: ${wat}`);
      assert.equal(m.kop.boven, 0, `the header stands at the top: ${wat}`);
      assert.ok(m.kopRaak, `the header's title can be seen: ${wat}`);
      assert.equal(m.rail.onder, hoogte, `the bar stands at the bottom: ${wat}`);
      assert.ok(m.rail.boven >= hoogte - 90, `the bar is a bar, not a column: ${wat}`);
      assert.ok(m.rol, `the screen scrolls inside the window: ${wat}`);
      assert.ok(m.rol.boven >= m.kop.onder - 1 && m.rol.onder <= m.rail.boven + 1, `between header and bar: ${wat}`);
      assert.ok(m.rol.eind, `its end can be reached: ${wat}`);
      bewaar(`smal-${breedte}-${scherm.toLowerCase()}`, await tab.screenshot());
    }
    assert.deepEqual(fouten, []);
    await tab.close();
  });
}
