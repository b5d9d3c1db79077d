// The settings' 1,200 opening times while the window's width changes, through the real program: a
// row lays out on one line of days and times in a wide window and on two in a narrow one, and its
// list draws only the rows in its box. At every width, after crossing from one to the other either
// way and after scrolling the box, each row sits in a box of its own, one row's card, texts and
// buttons inside it and its verdict whole, the next row the list's gap below it, and the rows drawn
// fill what shows of the box.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, openPagina, programmaPerBestand } from "./hoofdhulp.mjs";

const ruim = { timeout: 900_000 };
// Each step waits for what the user would see, as long as a loaded machine may need.
const GEDULD = 300_000;
// How long the rows may take to come right after a change of width or a scroll.
const RUST = 120_000;
const HOOGTE = 800;
const SMAL = "(max-width: 740px)";

// As the settings screen makes them, with days and hours that vary, so that rows differ in what
// they say.
const TIJDEN = Array.from({ length: 1200 }, (_, i) => ({
  id: `${String(i).padStart(8, "0")}-0000-4000-8000-000000000000`,
  dagen: [1 + (i % 7), 1 + ((i + 3) % 7)],
  startMinuut: (i * 15) % 1380,
  eindMinuut: i % 5 === 0 ? (i * 15) % 1380 : ((i * 15) % 1380) + 30,
}));

// The program writes its state file once; the opening times go into it while it is stopped. The
// vault stays open, so every row can change.
const stand = programmaPerBestand((b) => {
  Object.assign(b.staat.config, { slotModus: "schema", uitweg: "sommen", tijdvakken: TIJDEN });
  b.voorkeuren = { ...b.voorkeuren, ingewerkt: true };
});

// What is wrong with the rows the list draws now, in words; nothing when every row is sound. The
// rows are 10 px apart (the list's gap). Run in the page, so all it uses is in it.
function rijFouten(lijst) {
  const fouten = [];
  const rijen = [...lijst.children]
    .map((li) => ({ li, n: Number(li.getAttribute("aria-posinset")), r: li.getBoundingClientRect() }))
    .sort((a, b) => a.n - b.n);
  if (rijen.length < 3) return [`${rijen.length} rijen getekend`];
  const vak = (r) => `${Math.round(r.top)}..${Math.round(r.bottom)}`;
  for (const { li, n, r } of rijen) {
    if (li.getAttribute("aria-label") !== `Openingstijd ${n}` || li.querySelector(".inst-nummer")?.textContent !== String(n)) fouten.push(`rij ${n} heet anders`);
    const kaart = li.querySelector(".inst-tijdvak");
    const k = kaart.getBoundingClientRect();
    if (Math.abs(k.top - r.top) > 1 || Math.abs(k.bottom - r.bottom) > 1) fouten.push(`rij ${n}: kaart ${vak(k)} in vak ${vak(r)}`);
    for (const deel of kaart.querySelectorAll(".inst-nummer, .inst-dagen, .inst-tijden, .wis-knop, .inst-oordeel")) {
      const d = deel.getBoundingClientRect();
      if (d.top < k.top - 0.5 || d.bottom > k.bottom + 0.5) fouten.push(`rij ${n}: ${deel.className} ${vak(d)} buiten kaart ${vak(k)}`);
    }
    // The row's verdict is read whole, however narrow the window: it wraps, it is not cut.
    const zin = kaart.querySelector(".inst-oordeel span");
    if (zin.scrollWidth > zin.clientWidth + 1 || zin.getBoundingClientRect().right > k.right + 0.5) fouten.push(`rij ${n}: oordeel afgekapt`);
  }
  // Rows in a row follow each other at the list's gap (the row holding the focus may be drawn
  // apart, far from the others).
  for (let i = 1; i < rijen.length; i++) {
    const [a, b] = [rijen[i - 1], rijen[i]];
    if (b.n !== a.n + 1) continue;
    const tussen = b.r.top - a.r.bottom;
    if (Math.abs(tussen - 10) > 1) fouten.push(`rij ${a.n} ${vak(a.r)} en rij ${b.n} ${vak(b.r)}: ${Math.round(tussen)} px ertussen`);
  }
  // What shows of the box holds rows all through, but for the gap between two.
  const bak = lijst.parentElement.getBoundingClientRect();
  const l = lijst.getBoundingClientRect();
  const [boven, onder] = [Math.max(bak.top, l.top), Math.min(bak.bottom, l.bottom)];
  const zichtbaar = rijen.filter(({ r }) => r.bottom > boven - 10 && r.top < onder + 10);
  if (zichtbaar.length === 0 || zichtbaar[0].r.top > boven + 11) fouten.push(`leeg boven in de bak (${Math.round(boven)})`);
  else if (zichtbaar.at(-1).r.bottom < onder - 11) fouten.push(`leeg onder in de bak (${Math.round(onder)})`);
  return fouten;
}

// Waits, frame after frame as the user sees them, until the page lays out at `breedte` and the
// list's rows are sound there; fails with what is wrong with them when they do not come to it.
async function klopt(tab, breedte, waar) {
  const over = await tab.getByRole("list", { name: "Je openingstijden" }).evaluate(
    async (el, [tekst, smal, query, ms]) => {
      const kijk = new Function(`return (${tekst})`)();
      const tot = performance.now() + ms;
      for (;;) {
        const fouten = window.matchMedia(query).matches === smal ? kijk(el) : [`${query} is nog ${!smal}`];
        if (fouten.length === 0 || performance.now() > tot) return fouten;
        await new Promise((los) => requestAnimationFrame(los));
      }
    },
    [rijFouten.toString(), breedte <= 740, SMAL, RUST],
  );
  assert.deepEqual(over, [], `${breedte} px, ${waar}`);
}

async function breedte(tab, b) {
  await tab.setViewportSize({ width: b, height: HOOGTE });
}

// Scrolls the list's box to `deel` of its way down (0 the top, 1 the end).
async function rol(tab, deel) {
  await tab.getByRole("list", { name: "Je openingstijden" }).evaluate((l, d) => {
    const bak = l.parentElement;
    bak.scrollTop = d * (bak.scrollHeight - bak.clientHeight);
  }, deel);
}

for (const [begin, ander] of [
  [1000, 600],
  [600, 1000],
]) {
  test(`opened at ${begin} px, the opening times keep a box each across ${ander} px and back, and when scrolled`, ruim, async () => {
    const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd, { width: begin, height: HOOGTE });
    tab.setDefaultTimeout(GEDULD);
    await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Instellingen" }).click();
    const lijst = tab.getByRole("list", { name: "Je openingstijden" });
    await lijst.waitFor();
    await lijst.scrollIntoViewIfNeeded();
    await klopt(tab, begin, "geopend");
    for (const [b, waar, deel] of [
      [ander, "na het wisselen", 0.5],
      [begin, "terug", 1],
      [440, "smalst", 0.25],
      [ander, "weer", 0],
    ]) {
      await breedte(tab, b);
      await lijst.scrollIntoViewIfNeeded();
      await klopt(tab, b, waar);
      if (b === 600 || b === 1000) bewaar(`kluistijden-${begin}-naar-${b}-${waar.replaceAll(" ", "-")}`, await tab.screenshot());
      await rol(tab, deel);
      await klopt(tab, b, `${waar}, gerold naar ${deel}`);
    }
    assert.deepEqual(fouten, []);
    await tab.close();
  });
}
