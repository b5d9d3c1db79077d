import { describe, expect, it } from "vitest";
import { deelGrenzen, ENVELOP, geplaktTekst, gewicht, uitkomstTekst, voegToeInDelen, voortgangTekst } from "./plakken";

// The message the bridge writes for one part, as the channel counts it.
const bericht = (deel: string[]) =>
  new TextEncoder().encode(JSON.stringify({ id: Number.MAX_SAFE_INTEGER, opdracht: "sites_erbij", args: JSON.stringify({ invoer: deel }) })).length;

const delen = (regels: string[], grenzen: number[]) => grenzen.map((g, i) => regels.slice(i === 0 ? 0 : grenzen[i - 1], g));

describe("gewicht", () => {
  it.each([
    ["plain ASCII", "a.nl", 9],
    ["a quote, escaped twice", 'a"b', 11],
    ["a backslash, escaped twice", "a\\b", 11],
    ["a letter outside ASCII", "bücher.de", 15],
    ["a character of four bytes", "😀.nl", 12],
    ["a control character", "a\u0001b", 14],
    ["a lone surrogate", "a\ud800", 13],
  ])("%s", (_, regel, bytes) => {
    expect(gewicht(regel)).toBe(bytes);
    // What the rule adds to a message is exactly its weight.
    expect(bericht(["x", regel]) - bericht(["x"])).toBe(bytes);
  });
});

describe("deelGrenzen", () => {
  const soorten = ["voorbeeld-{}.nl/een/pad", "bücher-{}.de", "😀{}.nl", 'vreemd"{}\\.nl', "stuur\u0007{}.nl"];
  const regels = Array.from({ length: 6000 }, (_, i) => soorten[i % soorten.length]!.replace("{}", String(i)));

  it.each([4096, 64 * 1024, 1 << 20])("every part of a mixed paste fits in %i bytes, and each is as long as fits", (max) => {
    const grenzen = deelGrenzen(regels, max);
    expect(grenzen.at(-1)).toBe(regels.length);
    const stukken = delen(regels, grenzen);
    expect(stukken.flat()).toEqual(regels);
    for (const [i, deel] of stukken.entries()) {
      expect(bericht(deel)).toBeLessThanOrEqual(max);
      // One rule more would not have fitted beside the envelope's room.
      if (i + 1 < stukken.length) expect(bericht([...deel, stukken[i + 1]![0]!])).toBeGreaterThan(max - ENVELOP);
    }
  });

  it("one part for a paste that fits, none for nothing, and a rule too long alone goes alone", () => {
    expect(deelGrenzen(["a.nl", "b.nl"], 1 << 20)).toEqual([2]);
    expect(deelGrenzen([], 1 << 20)).toEqual([]);
    expect(deelGrenzen(["a.nl", "x".repeat(5000), "b.nl"], 4096)).toEqual([1, 2, 3]);
  });
});

describe("voegToeInDelen", () => {
  const regels = Array.from({ length: 10 }, (_, i) => `s${i}.nl`);
  const grenzen = [4, 8, 10];

  it("sends the parts one after the other and tells how many are in after each", async () => {
    const gestuurd: string[][] = [];
    let bezig = 0;
    const voortgang: number[] = [];
    const uit = await voegToeInDelen(
      regels,
      grenzen,
      async (deel) => {
        expect(bezig).toBe(0);
        bezig++;
        gestuurd.push(deel);
        await Promise.resolve();
        bezig--;
        return deel.map((s) => s.toUpperCase());
      },
      (n) => voortgang.push(n),
    );
    expect(gestuurd).toEqual(delen(regels, grenzen));
    expect(voortgang).toEqual([4, 8, 10]);
    expect(uit).toEqual({ opgeschreven: regels.map((s) => s.toUpperCase()), klaar: 10 });
  });

  it("stops at the first refusal and says how far it got", async () => {
    const uit = await voegToeInDelen(regels, grenzen, async (deel) => {
      if (deel[0] === "s4.nl") throw "Dat lukte niet.";
      return deel;
    });
    expect(uit).toEqual({ opgeschreven: regels.slice(0, 4), klaar: 4, fout: "Dat lukte niet." });
  });
});

describe("the add box's lines", () => {
  it.each([
    [voortgangTekst(20_000, 100_000), "Bezig met toevoegen: 20.000 van 100.000 websites…"],
    [uitkomstTekst(100_000, 100_000, 100_000), "100.000 nieuwe websites staan op de lijst."],
    [uitkomstTekst(1, 3, 3), "1 nieuwe website staat op de lijst."],
    [geplaktTekst(100_000), "100.000 websites geplakt, klaar om toe te voegen."],
    [geplaktTekst(1), "1 website geplakt, klaar om toe te voegen."],
    [uitkomstTekst(0, 3, 3), "0 nieuwe websites staan op de lijst."],
    [uitkomstTekst(12_000, 12_000, 30_000), "Gestopt na 12.000 van 30.000: 12.000 nieuwe websites staan op de lijst."],
  ])("%s", (tekst, verwacht) => expect(tekst).toBe(verwacht));
});
