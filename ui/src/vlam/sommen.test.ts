import { describe, expect, it } from "vitest";
import { beoordeel, eersteKeuze, maakSom, nieuweSom, schoonAntwoord, verzilverKeuzes } from "./sommen";

// A random source that hands out the given numbers in turn.
const reeks = (...n: number[]) => {
  let i = 0;
  return () => n[i++ % n.length]!;
};

describe("maakSom", () => {
  it.each([
    ["the smallest addition", reeks(0, 0, 0), { tekst: "12 + 12", spreek: "12 plus 12", antwoord: 24 }],
    ["the largest addition", reeks(0, 0.9999, 0.9999), { tekst: "89 + 89", spreek: "89 plus 89", antwoord: 178 }],
    ["the smallest subtraction", reeks(0.34, 0, 0), { tekst: "30 \u2212 11", spreek: "30 min 11", antwoord: 19 }],
    ["the largest subtraction keeps an answer of 1", reeks(0.34, 0.9999, 0.9999), { tekst: "99 \u2212 98", spreek: "99 min 98", antwoord: 1 }],
    ["the smallest product", reeks(0.67, 0, 0), { tekst: "3 \u00d7 3", spreek: "3 keer 3", antwoord: 9 }],
    ["the largest product", reeks(0.67, 0.9999, 0.9999), { tekst: "12 \u00d7 12", spreek: "12 keer 12", antwoord: 144 }],
  ])("%s", (_, kans, som) => expect(maakSom(kans)).toEqual(som));

  it("stays in its ranges and uses all three kinds over many draws", () => {
    const soorten = new Set<string>();
    for (let i = 0; i < 3000; i++) {
      const s = maakSom();
      const [a, teken, b] = s.tekst.split(" ");
      soorten.add(teken!);
      const x = Number(a);
      const y = Number(b);
      if (teken === "+") expect([x, y].every((v) => v >= 12 && v <= 89) && s.antwoord === x + y).toBe(true);
      else if (teken === "\u2212") expect(x >= 30 && x <= 99 && y >= 11 && y < x && s.antwoord === x - y).toBe(true);
      else expect(teken === "\u00d7" && [x, y].every((v) => v >= 3 && v <= 12) && s.antwoord === x * y).toBe(true);
    }
    expect(soorten.size).toBe(3);
  });

  it("nieuweSom never repeats the previous sum", () => {
    const vorige = maakSom(reeks(0, 0, 0));
    expect(nieuweSom(vorige, reeks(0, 0, 0, 0.67, 0, 0)).tekst).toBe("3 \u00d7 3");
  });
});

describe("beoordeel", () => {
  it.each([
    ["7 for 3 × 4 waits for Enter", "7", 12, false, null],
    ["7 for 3 × 4 with Enter is wrong", "7", 12, true, "fout"],
    ["17 for 12 is wrong at once", "17", 12, false, "fout"],
    ["1 then 2 for 12 is right at the second digit", "12", 12, false, "goed"],
    ["a right one-digit answer", "9", 9, false, "goed"],
    ["an empty answer is never judged", "", 12, true, null],
    ["a leading zero still counts its digits", "01", 12, false, "fout"],
    ["three digits for a two-digit answer", "123", 12, false, "fout"],
  ])("%s", (_, invoer, antwoord, enter, uitslag) => expect(beoordeel(invoer, antwoord, enter)).toBe(uitslag));
});

describe("schoonAntwoord", () => {
  it.each([
    ["12", "12"],
    ["1a2", "12"],
    ["12345", "1234"],
    ["-3", "3"],
    ["", ""],
  ])("%s", (invoer, uit) => expect(schoonAntwoord(invoer)).toBe(uit));
});

describe("the redeem choices", () => {
  it.each([
    [7, [5, 7], 7, [false, true]],
    [10, [5, 10], 10, [false, false]],
    [1, [], 1, []],
    [4, [], 4, []],
    [25, [5, 10, 15, 20, 25], 10, [false, false, false, false, true]],
    [20, [5, 10, 15, 20], 10, [false, false, false, false]],
  ])("credit %i", (c, waarden, eerst, alles) => {
    const k = verzilverKeuzes(c);
    expect(k.map((x) => x.waarde)).toEqual(waarden);
    expect(k.map((x) => x.alles)).toEqual(alles);
    expect(eersteKeuze(c)).toBe(eerst);
  });
});
