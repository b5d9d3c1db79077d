import { readFileSync } from "node:fs";
import { dirname, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Class names are global in the page, so each screen's sheet names its own elements with its own
// prefix; only the kit and the base rules define names that every screen may use. A sheet may style
// a kit name too, but only inside one of its own elements.
const EIGEN: Record<string, string[]> = {
  "vensters/hoofd.css": ["schil", "rail", "balk", "vensterknoppen", "verhuis"],
  "vensters/vensters.css": ["mini", "schild"],
  "vlam/vlam.css": ["vlam", "sleutel", "verzilver"],
  "viering/viering.css": ["viering"],
  "inzichten/inzichten.css": ["inz", "inzichten"],
  "inwerken/inwerken.css": ["welkom"],
  "apparaten/apparaten.css": ["ap", "apparaten"],
  "slot/slot.css": ["slot"],
  "instellingen/inst.css": ["inst"],
};
const GEDEELD = ["stijl/basis.css", "stijl/kit.css", "stijl/tokens.css", "stijl/beweging.css", "stijl/stijl.css"];

const hier = dirname(fileURLToPath(import.meta.url));
const src = resolve(hier, "..");
const paden = Object.keys(import.meta.glob("../**/*.css")).map((p) => relative(src, resolve(hier, p)));
const lees = (pad: string) => readFileSync(resolve(src, pad), "utf8");

// The style rules of a sheet, also those inside @media and the like.
function regels(tekst: string): string[] {
  const stijl = document.createElement("style");
  stijl.textContent = tekst;
  document.head.append(stijl);
  const uit: string[] = [];
  const loop = (lijst: CSSRuleList) => {
    for (const r of lijst) {
      if (r instanceof CSSStyleRule) uit.push(r.selectorText);
      else if ("cssRules" in r && !(r instanceof CSSKeyframesRule)) loop((r as CSSGroupingRule).cssRules);
    }
  };
  loop(stijl.sheet!.cssRules);
  stijl.remove();
  return uit;
}

// A selector list split into selectors, each into its compounds, each as its class names.
function ontleed(lijst: string): { selector: string; delen: string[][] }[] {
  const zonder = lijst.replace(/\[[^\]]*\]/g, "[]");
  const selectoren: string[] = [];
  let diep = 0;
  let huidig = "";
  for (const c of zonder) {
    if (c === "(") diep++;
    if (c === ")") diep--;
    if (c === "," && diep === 0) {
      selectoren.push(huidig.trim());
      huidig = "";
    } else huidig += c;
  }
  selectoren.push(huidig.trim());
  return selectoren.map((selector) => {
    const delen: string[][] = [];
    let deel = "";
    diep = 0;
    for (const c of `${selector} `) {
      if (c === "(") diep++;
      if (c === ")") diep--;
      if (diep === 0 && /[\s>+~]/.test(c)) {
        if (deel) delen.push([...deel.matchAll(/\.([a-zA-Z_][\w-]*)/g)].map((m) => m[1]!));
        deel = "";
      } else deel += c;
    }
    return { selector, delen };
  });
}

const eigenaar = (klas: string) => Object.keys(EIGEN).filter((blad) => EIGEN[blad]!.some((p) => klas === p || klas.startsWith(`${p}-`)));
const gedeeld = new Set(
  GEDEELD.filter((b) => paden.includes(b))
    .flatMap((b) => regels(lees(b)).flatMap((r) => ontleed(r).flatMap((s) => s.delen.flat())))
    .filter((k) => eigenaar(k).length === 0),
);

// What the base rules put on the page root itself: only they may name it.
const WORTEL = ["toetsen", "doorzichtig"];

// What is wrong with the rules of `blad`, one line per fault.
function fouten(blad: string, tekst: string): string[] {
  const prefixen = EIGEN[blad] ?? [];
  const eigen = (k: string) => prefixen.some((p) => k === p || k.startsWith(`${p}-`));
  const uit: string[] = [];
  for (const lijst of regels(tekst)) {
    for (const { selector, delen } of ontleed(lijst)) {
      if (/(^|[\s>+~(,])(html|body|:root)\b/.test(selector)) uit.push(`${selector}: names the page root`);
      if (!delen.flat().some(eigen)) uit.push(`${selector}: none of its own names`);
      for (const deel of delen) {
        if (deel.some(eigen)) continue;
        for (const k of deel) {
          if (WORTEL.includes(k)) uit.push(`${selector}: .${k} is the page root's`);
          else if (!gedeeld.has(k)) uit.push(`${selector}: .${k} is ${eigenaar(k).length ? `the name of ${eigenaar(k).join(", ")}` : "not its own name"}`);
        }
      }
    }
  }
  return uit;
}

describe("the style sheets' class names", () => {
  it("knows every sheet as either shared or one screen's", () => {
    expect(paden.filter((p) => !GEDEELD.includes(p) && !(p in EIGEN))).toEqual([]);
    expect(Object.keys(EIGEN).filter((p) => !paden.includes(p))).toEqual([]);
    // No prefix lies inside another sheet's.
    const alle = Object.values(EIGEN).flat();
    expect(alle.filter((p) => eigenaar(p).length !== 1)).toEqual([]);
  });

  it("gives each screen's rules only that screen's own elements", () => {
    expect(Object.fromEntries(Object.keys(EIGEN).map((b) => [b, fouten(b, lees(b))]))).toEqual(Object.fromEntries(Object.keys(EIGEN).map((b) => [b, []])));
  });

  it.each([
    ["a screen's bare name", "inzichten/inzichten.css", ".inz-aandeel .balk { flex: none }", [".inz-aandeel .balk: .balk is the name of vensters/hoofd.css"]],
    ["a name the page root carries", "instellingen/inst.css", ".toetsen { display: flex }", [".toetsen: none of its own names", ".toetsen: .toetsen is the page root's"]],
    ["the root itself", "slot/slot.css", "html .slot-kolom { gap: 0 }", ["html .slot-kolom: names the page root"]],
    ["a kit name outside the screen", "slot/slot.css", ".knop.groot { gap: 0 }", [".knop.groot: none of its own names"]],
    ["a kit name in the screen", "slot/slot.css", ".slot-kolom .knop.groot, .slot-tegel.aan { gap: 0 }", []],
    ["a name of its own in a state", "inzichten/inzichten.css", "@media (max-width: 620px) { .inz-staaf.helder, .inz-cel[data-niveau='1'] { opacity: 1 } }", []],
  ])("finds %s", (_, blad, tekst, verwacht) => {
    expect(fouten(blad, tekst)).toEqual(verwacht);
  });

  it("lets no rule reach the page root unless it names it", () => {
    document.documentElement.classList.add(...WORTEL);
    try {
      const raakt = paden.flatMap((b) =>
        regels(lees(b)).flatMap((lijst) =>
          ontleed(lijst)
            .map((s) => s.selector)
            .filter((s) => !/^(html|body|:root|\*)/.test(s))
            .filter((s) => {
              try {
                return document.documentElement.matches(s) || document.body.matches(s);
              } catch {
                return false;
              }
            })
            .map((s) => `${b}: ${s}`),
        ),
      );
      expect(raakt).toEqual([]);
    } finally {
      document.documentElement.classList.remove(...WORTEL);
    }
  });
});
