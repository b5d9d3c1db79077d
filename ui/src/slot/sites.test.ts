import { describe, expect, it } from "vitest";
import { beeldMet } from "../proef/brug";
import type { CatalogusRij } from "../soorten/beeld";
import { browserStaat, voorop } from "./browsers";
import { groepeer, merkLetter, merkNaam, merkTint, metEnZonder, naToevoegen, opgeslagen, slotZin, splitsInvoer, verdeelSites } from "./sites";

const rij = (naam: string, domeinen: string[], groep = "sociaal") => ({ naam, domeinen, groep }) as CatalogusRij;
const catalogus = [rij("X", ["x.com", "twitter.com"]), rij("YouTube", ["youtube.com"], "video"), rij("YouTube Shorts", ["youtube.com/shorts"], "video"), rij("Iets", ["iets.nl"], "anders")];

describe("verdeelSites", () => {
  it.each<[string, string[], string[], string[], number]>([
    ["an entry counts only with all its domains", ["x.com"], [], ["x.com"], 1],
    ["all domains make the entry on", ["twitter.com", "x.com"], ["X"], [], 1],
    ["own rules keep list order", ["b.nl", "youtube.com", "a.nl"], ["YouTube"], ["b.nl", "a.nl"], 3],
    ["a path entry and its host are two entries", ["youtube.com", "youtube.com/shorts"], ["YouTube", "YouTube Shorts"], [], 2],
    ["an empty list", [], [], [], 0],
  ])("%s", (_, sites, aan, eigen, aantal) => {
    const v = verdeelSites({ sites, vormen: sites }, catalogus);
    expect(v.aan.map((r) => r.naam)).toEqual(aan);
    expect(v.eigen).toEqual(eigen);
    expect(v.aantal).toBe(aantal);
  });

  // A list from an earlier version or another device: the native side gives each rule's form.
  it("knows an entry in any stored spelling, and removes it by the spelling stored", () => {
    const lijst = { sites: ["ｙｏｕｔｕｂｅ.com", "x.com", "ＴＷＩＴＴＥＲ.com", "youtube.com", "eigen.nl"], vormen: ["youtube.com", "x.com", "twitter.com", "youtube.com", "eigen.nl"] };
    const v = verdeelSites(lijst, catalogus);
    expect(v.aan.map((r) => r.naam)).toEqual(["X", "YouTube"]);
    expect(v.eigen).toEqual(["eigen.nl"]);
    expect(v.aantal).toBe(3);
    expect(opgeslagen(lijst, ["youtube.com"])).toEqual(["ｙｏｕｔｕｂｅ.com", "youtube.com"]);
    expect(opgeslagen(lijst, ["x.com", "twitter.com"])).toEqual(["x.com", "ＴＷＩＴＴＥＲ.com"]);
    expect(metEnZonder(lijst, ["ｙｏｕｔｕｂｅ.com", "youtube.com"], ["eigen.nl", "nieuw.nl"])).toEqual({
      sites: ["x.com", "ＴＷＩＴＴＥＲ.com", "eigen.nl", "nieuw.nl"],
      vormen: ["x.com", "twitter.com", "eigen.nl", "nieuw.nl"],
    });
  });

  // The lock holds a path in any case, and the native side gives each rule the form it locks by.
  it("knows a stored path in any case, and counts an own site in several spellings once", () => {
    const lijst = {
      sites: ["YouTube.com/Shorts", "ｅｉｇｅｎ.nl", "eigen.nl", "EIGEN.nl", "www.eigen.nl", "eigen.nl/A", "eigen.nl/a"],
      vormen: ["youtube.com/shorts", "eigen.nl", "eigen.nl", "eigen.nl", "eigen.nl", "eigen.nl/a", "eigen.nl/a"],
    };
    const v = verdeelSites(lijst, catalogus);
    expect(v.aan.map((r) => r.naam)).toEqual(["YouTube Shorts"]);
    expect(v.eigen).toEqual(["ｅｉｇｅｎ.nl", "eigen.nl/A"]);
    expect(v.aantal).toBe(3);
    expect(opgeslagen(lijst, ["youtube.com/shorts"])).toEqual(["YouTube.com/Shorts"]);
    // A rule a command wrote down with capitals in its path: its form is the lock's.
    expect(metEnZonder({ sites: [], vormen: [] }, [], ["youtube.com/Shorts", "münchen.de"])).toEqual({
      sites: ["youtube.com/Shorts", "münchen.de"],
      vormen: ["youtube.com/shorts", "münchen.de"],
    });
  });

  it("groups in their order, an unknown group as Overig, empty groups left out", () => {
    expect(groepeer(catalogus).map((g) => [g.naam, g.rijen.length])).toEqual([["Sociaal", 1], ["Video", 2], ["Overig", 1]]);
  });
});

describe("the initials", () => {
  it.each<[string, number]>([
    ["Instagram", 330],
    ["  TikTok ", -1],
    ["NU.nl", 4],
    ["Chess.com", 95],
    ["Brave Browser", 14],
    ["ab", (97 * 31 + 98) % 360],
    ["", 0],
  ])("%j has hue %i", (naam, tint) => expect(merkTint(naam)).toBe(tint));

  it.each<[string, string]>([
    ["instagram", "I"],
    ["9gag", "9"],
    ["  .écoles", "É"],
    ["---", "?"],
  ])("%j has the letter %s", (naam, letter) => expect(merkLetter(naam)).toBe(letter));

  it("an own rule takes the name of the catalogue entry with its host", () => {
    expect(merkNaam("youtube.com/watch", catalogus)).toBe("YouTube");
    expect(merkNaam("eigen.nl/pad", catalogus)).toBe("eigen.nl/pad");
  });
});

describe("adding sites", () => {
  it("splits on runs of blanks, commas and semicolons", () => {
    expect(splitsInvoer(" a.nl, b.nl;;c.nl/pad \t ")).toEqual(["a.nl", "b.nl", "c.nl/pad"]);
  });

  it.each<[string, string[], string[], string[], string | null]>([
    ["one rule already there", ["a.nl"], ["a.nl"], ["a.nl"], "a.nl stond al op de lijst."],
    ["several already there", ["a.nl", "b.nl"], ["a.nl", "b.nl"], ["a.nl", "b.nl"], "Die stonden al op de lijst."],
    ["an entry completed", ["x.com"], ["x.com", "twitter.com"], ["twitter.com"], "X staat nu aan."],
    ["a plain new rule", [], ["a.nl"], ["a.nl"], null],
  ])("%s", (_, voor, na, invoer, tekst) => expect(naToevoegen(voor, na, invoer, catalogus)?.tekst ?? null).toBe(tekst));
});

describe("slotZin", () => {
  const nu = new Date(2026, 5, 1, 10, 0).getTime();
  const om = (u: number, m = 0) => new Date(2026, 5, 1, u, m).getTime();
  it.each<[string, Parameters<typeof beeldMet>[0], string]>([
    ["open while an unlock runs", { slot: { hier: null }, scrollActief: true, staat: { scrollEndsAt: om(10, 20) } }, "Nu open tot 10:20."],
    ["scope round", { slot: { hier: null }, scrollActief: false, voorkeuren: { bereik: "ronde" } }, "Gaat dicht zodra de vlam brandt."],
    ["an opening time runs", { slot: { hier: null, lopendTijdvakEinde: om(12, 15) }, scrollActief: false, voorkeuren: { bereik: "altijd" } }, "Open tot 12:15."],
    ["plainly open", { slot: { hier: null, lopendTijdvakEinde: null }, scrollActief: false, voorkeuren: { bereik: "altijd" } }, "Nu open."],
    ["shut for a round", { slot: { hier: { soort: "ronde", tot: om(11) } } }, "Dicht tot je ronde klaar is."],
    ["shut until an opening time", { slot: { hier: { soort: "gesloten", open: om(16) } } }, "Dicht tot 16:00."],
    ["shut with no opening time", { slot: { hier: { soort: "gesloten", open: null } } }, "Dicht. Nog geen openingstijd ingesteld."],
    ["shut until credit", { slot: { hier: { soort: "altijd" } } }, "Dicht tot je tegoed verzilvert."],
  ])("%s", (_, deel, zin) => expect(slotZin(beeldMet(deel), nu)).toBe(zin));
});

describe("browser states", () => {
  const b = (id: string, deel: Partial<Parameters<typeof browserStaat>[0]> = {}) => ({ id, naam: id, soort: "chromium", ondersteund: true, actief: false, toestemming: "nogNietGevraagd" as const, plek: "toegankelijkheid", ...deel });
  const lijst = [b("chrome"), b("edge", { actief: true }), b("firefox", { plek: "automatisering" })];

  it("asks the running one first, else the first", () => {
    expect(voorop(lijst)?.id).toBe("edge");
    expect(voorop([b("chrome"), b("edge")])?.id).toBe("chrome");
    expect(voorop([b("chrome", { toestemming: "gegeven" })])).toBeNull();
  });

  it.each<[string, ReturnType<typeof b>, boolean, string]>([
    ["unsupported", b("x", { ondersteund: false, toestemming: "gegeven" }), false, "kanNiet"],
    ["given", b("x", { toestemming: "gegeven" }), false, "goed"],
    ["not needed", b("x", { toestemming: "nietNodig" }), true, "goed"],
    ["refused", b("x", { toestemming: "geweigerd" }), false, "geweigerd"],
    ["asleep", b("x", { toestemming: "nietActief" }), false, "slaapt"],
    ["the first to ask", lijst[1]!, false, "vraag"],
    ["the first to ask once referred", lijst[1]!, true, "verwezen"],
    ["another under accessibility follows", lijst[0]!, false, "volgt"],
    ["under automation it is asked on its own", lijst[2]!, true, "vraag"],
  ])("%s", (_, browser, verwezen, staat) => expect(browserStaat(browser, voorop(lijst), verwezen)).toBe(staat));
});
