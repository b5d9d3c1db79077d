import { describe, expect, it } from "vitest";
import type { SitesAntwoord } from "../soorten/beeld";
import { APART_VANAF, EERSTE_PAUZE, LANGSTE_PAUZE, maakSiteVoorraad, type Klok } from "./siteVoorraad";

// A program whose `sites_lijst` replies the test hands out one by one, and a clock whose pauses
// the test runs by hand.
function opstelling() {
  const vragen: { sinds: string | undefined; los: (a: unknown) => void; weiger: (f: unknown) => void }[] = [];
  const pauzes: { ms: number; doe: () => void; gewist: boolean }[] = [];
  const klok: Klok = {
    later: (ms, doe) => {
      const p = { ms, doe, gewist: false };
      pauzes.push(p);
      return p;
    },
    wis: (p) => void ((p as (typeof pauzes)[number]).gewist = true),
  };
  const v = maakSiteVoorraad((sinds) => new Promise((los, weiger) => vragen.push({ sinds, los, weiger })), klok);
  let gemeld = 0;
  v.luister(() => gemeld++);
  // Answers the oldest open call and lets the promise callbacks run.
  const antwoord = async (a: unknown) => {
    const vraag = vragen.shift()!;
    vraag.los(a);
    await Promise.resolve();
    await Promise.resolve();
    return vraag.sinds;
  };
  const weiger = async (f: unknown) => {
    vragen.shift()!.weiger(f);
    await Promise.resolve();
    await Promise.resolve();
  };
  return { v, vragen, pauzes, antwoord, weiger, gemeld: () => gemeld };
}

const heel = (versie: string, sites: string[], vormen = sites): SitesAntwoord => ({ versie, sites, vormen });
const sinds = (versie: string, van: string, weg: string[], erbij: string[] = [], erbijVormen = erbij): SitesAntwoord => ({ versie, sinds: van, weg, erbij, erbijVormen });

describe("the window's block list", () => {
  it("asks whole at first, then only for what changed, and a snapshot of the version held asks nothing", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    expect(await o.antwoord(heel("A-1", ["a.nl", "b.nl", "c.nl"]))).toBeUndefined();
    const eerst = o.v.lijst();
    expect(eerst?.sites).toEqual(["a.nl", "b.nl", "c.nl"]);
    o.v.volg("A-1");
    expect(o.vragen).toHaveLength(0);
    o.v.volg("A-2");
    expect(await o.antwoord(sinds("A-2", "A-1", ["b.nl"], ["d.nl"]))).toBe("A-1");
    expect([o.v.versie(), o.v.lijst()?.sites, o.v.lijst()?.vormen]).toEqual(["A-2", ["a.nl", "c.nl", "d.nl"], ["a.nl", "c.nl", "d.nl"]]);
    expect(o.gemeld()).toBe(2);
    // An empty change keeps the very list, so nothing derived from it is made again.
    o.v.volg("A-3");
    await o.antwoord(sinds("A-3", "A-2", []));
    const na = o.v.lijst();
    o.v.volg("A-4");
    await o.antwoord(sinds("A-4", "A-3", [], []));
    expect(o.v.lijst()).toBe(na);
    expect(o.v.versie()).toBe("A-4");
  });

  it("asks one call at a time, and again once a reply is behind the latest snapshot", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    await o.antwoord(heel("A-1", ["a.nl"]));
    o.v.volg("A-2");
    o.v.volg("A-3");
    o.v.volg("A-4");
    expect(o.vragen).toHaveLength(1);
    expect(await o.antwoord(sinds("A-2", "A-1", [], ["b.nl"]))).toBe("A-1");
    expect(o.vragen.map((v) => v.sinds)).toEqual(["A-2"]);
    await o.antwoord(sinds("A-4", "A-2", ["a.nl"], ["c.nl"]));
    expect([o.v.versie(), o.v.lijst()?.sites, o.vragen.length]).toEqual(["A-4", ["b.nl", "c.nl"], 0]);
  });

  it("replaces the list with a whole reply, as after the program started again", async () => {
    const o = opstelling();
    o.v.volg("A-7");
    await o.antwoord(heel("A-7", ["a.nl", "b.nl"]));
    o.v.volg("B-1");
    expect(await o.antwoord(heel("B-1", ["x.nl"]))).toBe("A-7");
    expect([o.v.versie(), o.v.lijst()?.sites]).toEqual(["B-1", ["x.nl"]]);
  });

  it("a change from another version than the one held is not laid over it: the whole list is asked", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    await o.antwoord(heel("A-1", ["a.nl"]));
    o.v.volg("A-3");
    await o.antwoord(sinds("A-3", "A-2", ["a.nl"]));
    expect([o.v.lijst()?.sites, o.vragen.map((v) => v.sinds)]).toEqual([["a.nl"], [undefined]]);
    await o.antwoord(heel("A-3", ["z.nl"]));
    expect([o.v.versie(), o.v.lijst()?.sites]).toEqual(["A-3", ["z.nl"]]);
  });

  // The reply is newer than the snapshot that asked, or the snapshot came from an earlier run:
  // either way the next snapshot tells, and asking again meanwhile would go round in circles.
  it("a reply that brings no new version waits for the next snapshot", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    await o.antwoord(heel("B-1", ["a.nl"]));
    expect(o.vragen.map((v) => v.sinds)).toEqual(["B-1"]);
    await o.antwoord(sinds("B-1", "B-1", []));
    expect(o.vragen).toHaveLength(0);
    o.v.volg("B-2");
    expect(o.vragen.map((v) => v.sinds)).toEqual(["B-1"]);
  });

  it("after a failure asks again after a pause that grows, with no call meanwhile, and resets once it worked", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    for (let i = 0; i < 6; i++) {
      await o.weiger("Geen verbinding met Torvel.");
      o.v.volg("A-1");
      expect(o.vragen).toHaveLength(0);
      o.pauzes.at(-1)!.doe();
    }
    expect(o.pauzes.map((p) => p.ms)).toEqual([EERSTE_PAUZE, EERSTE_PAUZE * 2, EERSTE_PAUZE * 4, EERSTE_PAUZE * 8, LANGSTE_PAUZE, LANGSTE_PAUZE]);
    await o.antwoord(heel("A-1", ["a.nl"]));
    o.v.volg("A-2");
    await o.weiger("kapot");
    expect(o.pauzes.at(-1)!.ms).toBe(EERSTE_PAUZE);
    // Once the pause is over, the call asks for what changed since the list held.
    o.pauzes.at(-1)!.doe();
    expect(o.vragen.map((v) => v.sinds)).toEqual(["A-1"]);
  });

  it("a channel open again ends the pause at once", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    o.v.weerOpen();
    expect(o.vragen).toHaveLength(1);
    await o.weiger("Geen verbinding met Torvel.");
    o.v.weerOpen();
    expect([o.pauzes[0]!.gewist, o.vragen.map((v) => v.sinds)]).toEqual([true, [undefined]]);
  });

  it("an unreadable reply counts as a failure, and the next call asks for the whole list", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    await o.antwoord(heel("A-1", ["a.nl"]));
    o.v.volg("A-2");
    await o.antwoord({ versie: "A-2", sinds: "A-1", weg: [1], erbij: [], erbijVormen: [] });
    expect([o.v.lijst()?.sites, o.vragen.length, o.pauzes.length]).toEqual([["a.nl"], 0, 1]);
    o.pauzes[0]!.doe();
    expect(o.vragen.map((v) => v.sinds)).toEqual([undefined]);
  });

  it("takes a long whole list in in a task of its own, asking nothing meanwhile", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    const lang = Array.from({ length: APART_VANAF }, (_, i) => `s${i}.nl`);
    await o.antwoord(heel("A-1", lang));
    o.v.volg("A-2");
    expect([o.v.lijst(), o.vragen.length, o.pauzes.map((p) => p.ms)]).toEqual([null, 0, [0]]);
    o.pauzes[0]!.doe();
    expect([o.v.lijst()?.sites.length, o.gemeld(), o.vragen.map((v) => v.sinds)]).toEqual([APART_VANAF, 1, ["A-1"]]);
  });

  it("stopped, it takes no reply and asks nothing more", async () => {
    const o = opstelling();
    o.v.volg("A-1");
    await o.weiger("kapot");
    o.v.stop();
    expect(o.pauzes[0]!.gewist).toBe(true);
    o.v.volg("A-2");
    expect(o.vragen).toHaveLength(0);
    expect(o.v.lijst()).toBeNull();
  });
});
