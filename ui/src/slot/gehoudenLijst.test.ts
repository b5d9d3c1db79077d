import { describe, expect, it } from "vitest";
import type { CatalogusRij } from "../soorten/beeld";
import { houd, verdeel, wijzig, type GehoudenLijst } from "./gehoudenLijst";

const catalogus = [
  { naam: "X", domeinen: ["x.com", "twitter.com"], groep: "sociaal" },
  { naam: "YouTube", domeinen: ["youtube.com"], groep: "video" },
] as CatalogusRij[];

// What a list is, seen from outside: its rules, their forms, the rules shown and the tally.
const inhoud = (l: GehoudenLijst) => ({
  sites: [...l.sites],
  vormen: [...l.vormen],
  getoond: [...l.getoond],
  getoondeVormen: [...l.getoondeVormen],
  telling: [...l.telling].sort(([a], [b]) => (a < b ? -1 : 1)),
});

// The change as the program describes it, laid over a plain list and held afresh.
function afgeteld(sites: string[], vormen: string[], weg: string[], erbij: string[], erbijVormen: string[]) {
  const uit = new Set(weg);
  const blijft = sites.map((s, i) => [s, vormen[i]!] as const).filter(([s]) => !uit.has(s));
  return houd({ sites: [...blijft.map(([s]) => s), ...erbij], vormen: [...blijft.map(([, v]) => v), ...erbijVormen] });
}

describe("a held list changed in place", () => {
  const basis = { sites: ["ｙｏｕｔｕｂｅ.com", "x.com", "eigen.nl", "youtube.com", "EIGEN.nl", "twitter.com"], vormen: ["youtube.com", "x.com", "eigen.nl", "youtube.com", "eigen.nl", "twitter.com"] };
  it.each<[string, string[], string[], string[]]>([
    ["a rule of its own form out", ["x.com"], [], []],
    ["a form's shown spelling out, another spelling shows at its own place", ["ｙｏｕｔｕｂｅ.com"], [], []],
    ["a spelling that was not shown out", ["EIGEN.nl"], [], []],
    ["a new form appended", [], ["nieuw.nl"], ["nieuw.nl"]],
    ["a new spelling of a form on the list", [], ["Eigen.nl"], ["eigen.nl"]],
    ["a rule out and put back at the end", ["x.com"], ["x.com"], ["x.com"]],
    ["a rule not on the list out", ["nergens.nl"], [], []],
    ["many rules out at once", ["ｙｏｕｔｕｂｅ.com", "x.com", "eigen.nl", "youtube.com", "EIGEN.nl", "twitter.com", "a", "b", "c"], ["a.nl"], ["a.nl"]],
  ])("%s gives what holding the changed list afresh gives", (_, weg, erbij, erbijVormen) => {
    const na = wijzig(houd(basis), weg, erbij, erbijVormen);
    const vers = afgeteld(basis.sites, basis.vormen, weg, erbij, erbijVormen);
    expect(inhoud(na)).toEqual(inhoud(vers));
    expect(verdeel(na, catalogus)).toEqual(verdeel(vers, catalogus));
  });

  it("over a long line of random changes stays what holding each list afresh gives", () => {
    let zaad = 7;
    const kans = (n: number) => ((zaad = (zaad * 48_271) % 2_147_483_647) % n);
    const regel = (): [string, string] => {
      const vorm = ["a.nl", "b.nl", "x.com", "twitter.com", "youtube.com", "c.nl/pad"][kans(6)]!;
      return [[vorm, vorm], [vorm.toUpperCase(), vorm], [`www.${vorm}`, vorm]][kans(3)] as [string, string];
    };
    let lijst = houd({ sites: [], vormen: [] });
    let sites: string[] = [];
    let vormen: string[] = [];
    for (let stap = 0; stap < 300; stap++) {
      const weg = Array.from({ length: kans(3) }, () => sites[kans(sites.length + 1)] ?? "nergens.nl");
      const nieuw = Array.from({ length: kans(3) }, regel).filter(([s]) => !sites.includes(s) || weg.includes(s));
      const erbij = [...new Map(nieuw).keys()];
      const erbijVormen = erbij.map((s) => new Map(nieuw).get(s)!);
      const vers = afgeteld(sites, vormen, weg, erbij, erbijVormen);
      lijst = wijzig(lijst, weg, erbij, erbijVormen);
      expect(inhoud(lijst)).toEqual(inhoud(vers));
      expect(verdeel(lijst, catalogus)).toEqual(verdeel(vers, catalogus));
      sites = [...vers.sites];
      vormen = [...vers.vormen];
    }
  });

  it("a list whose forms are all different shows the list itself, and a catalogue entry on shows none of its rules", () => {
    const l = houd({ sites: ["x.com", "eigen.nl", "twitter.com"], vormen: ["x.com", "eigen.nl", "twitter.com"] });
    expect(l.getoond).toBe(l.sites);
    const v = verdeel(l, catalogus);
    expect([v.aan.map((r) => r.naam), v.eigen, v.aantal]).toEqual([["X"], ["eigen.nl"], 2]);
    expect(verdeel(houd({ sites: ["eigen.nl"], vormen: ["eigen.nl"] }), catalogus).eigen).toEqual(["eigen.nl"]);
  });
});
