import { describe, expect, it } from "vitest";
import type { DagStats } from "../soorten/beeld";
import { dagBoek, dagNummer, kalender, kalenderWeken, niveau, periodeData, plaatsLabels, schaal, somOver, type Periode } from "./inzicht";

// The computer's zone has a clock change; the sums must not notice it.
process.env.TZ = "Europe/Amsterdam";

const dag = (rounds: number, extra: Partial<DagStats> = {}): DagStats => ({ rounds, aborted: 0, focusMinutes: rounds * 25, earnedMinutes: rounds * 10, spentMinutes: 0, sleutels: 0, ...extra });
const sleutel = (d: number) => new Date(d * 86_400_000).toISOString().slice(0, 10);
const nr = (s: string) => dagNummer(s)!;

describe("day numbers and periods", () => {
  it.each([
    ["2026-12-14", 20_801],
    ["1970-01-01", 0],
    ["2026-02-30", null],
    ["2026-1-05", null],
    ["gisteren", null],
  ])("dagNummer(%s) = %s", (k, d) => expect(dagNummer(k)).toBe(d));

  it.each([
    ["spring forward", "2026-03-30", ["vr 27", "za 28", "zo 29", "vandaag"]],
    ["fall back", "2026-10-26", ["vr 23", "za 24", "zo 25", "vandaag"]],
  ])("a week across the %s has seven whole days", (_, vandaag, laatste) => {
    const stats = Object.fromEntries([0, 1, 2, 3, 4, 5, 6].map((i) => [sleutel(nr(vandaag) - i), dag(1)]));
    const p = periodeData(dagBoek(stats, vandaag, 0), 7, 1);
    expect(p.staven.map((s) => sleutel(s.van))).toEqual([6, 5, 4, 3, 2, 1, 0].map((i) => sleutel(nr(vandaag) - i)));
    expect(p.staven.slice(-4).map((s) => s.as)).toEqual(laatste);
    expect(p.som).toMatchObject({ dagen: 7, rondes: 7, focus: 175, actief: 7, doelDagen: 7 });
  });

  it("ignores later and malformed keys, and counts from the first day with anything", () => {
    const b = dagBoek({ "2026-12-01": dag(0, { focusMinutes: 5 }), "2026-12-03": dag(0, { sleutels: 1 }), "2026-12-20": dag(9), "x": dag(9) }, "2026-12-14", 0);
    expect(b.eerste).toBe(nr("2026-12-03"));
    expect(somOver(b, 0, b.vandaag, 4)).toMatchObject({ dagen: 12, rondes: 0, sleutels: 1 });
  });

  it("takes the clock's UTC day when the day key is unreadable", () => {
    expect(dagBoek({}, "", Date.UTC(2026, 11, 14, 23, 30)).vandaag).toBe(nr("2026-12-14"));
  });

  it("labels a day axis on every other Monday beyond 45 days", () => {
    const p = periodeData(dagBoek({ "2026-09-01": dag(1) }, "2026-12-14", 0), 84, 1);
    expect(p.korrel).toBe("dag");
    expect(p.staven.filter((s) => s.as).map((s) => s.as)).toEqual(["5 okt", "19 okt", "2 nov", "16 nov", "30 nov", "vandaag"]);
  });
});

describe("the month label rule", () => {
  it("weekly bars: the month where the last day's month changes, the year for January, this week last", () => {
    const vandaag = "2026-12-14";
    const p = periodeData(dagBoek({ [sleutel(nr(vandaag) - 399)]: dag(2) }, vandaag, 0), "alles", 1);
    expect(p.korrel).toBe("week");
    expect(p.staven.at(-1)).toMatchObject({ as: "deze week", van: nr("2026-12-14"), tot: nr("2026-12-14") });
    expect(p.staven[0]!.van).toBe(nr(vandaag) - 399);
    const labels = p.staven.filter((s) => s.as).map((s) => s.as);
    expect(labels).toEqual(["nov", "dec", "2026", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec", "deze week"]);
    expect(p.staven[0]!.titel).toBe("Week van 10 november 2025");
  });

  it("monthly bars beyond 644 days, titled by the capitalised month and year", () => {
    const p = periodeData(dagBoek({ "2024-12-20": dag(2) }, "2026-12-14", 0), "alles", 1);
    expect(p.korrel).toBe("maand");
    expect(p.staven.map((s) => s.as).slice(0, 3)).toEqual(["dec", "2025", "feb"]);
    expect(p.staven.at(-1)!.as).toBe("deze maand");
    expect(p.staven[0]!.titel).toBe("December 2024");
    // The first month starts at the period's first day, and averages over the days it counts.
    expect(p.staven[0]!.som.dagen).toBe(12);
    expect(p.staven[0]!.waarde).toBeCloseTo(50 / 12);
  });

  it("the calendar names the month of a week whose Sunday starts it, dropping a first label that crowds the next", () => {
    const b = dagBoek({}, "2026-12-14", 0);
    expect(kalender(b, 6, 4).maanden).toEqual([{ week: 3, tekst: "dec" }]);
    expect(kalender(b, 8, 4).maanden).toEqual([{ week: 0, tekst: "nov" }, { week: 5, tekst: "dec" }]);
    expect(kalender(b, 53, 4).maanden.slice(0, 3)).toEqual([{ week: 2, tekst: "jan" }, { week: 6, tekst: "feb" }, { week: 10, tekst: "mrt" }]);
  });
});

describe("an empty year", () => {
  const b = dagBoek({}, "2026-12-14", 0);
  it.each<[Periode, number]>([
    [7, 7],
    [30, 30],
    ["alles", 7],
  ])("period %s: %s daily bars of nothing and no comparison", (p, n) => {
    const d = periodeData(b, p, 4);
    expect(d.korrel).toBe("dag");
    expect(d.staven).toHaveLength(n);
    expect(d.staven.every((s) => s.waarde === 0 && !s.gehaald)).toBe(true);
    expect(d.vergelijking).toBeNull();
    expect(d.som.dagen).toBe(1);
  });
  it("a calendar with nothing focused", () => {
    const k = kalender(b, 53, 4);
    expect(k.weken).toHaveLength(53);
    expect(k).toMatchObject({ gefocust: 0, sindsEerste: false });
    expect(k.weken.at(-1)!.filter((c) => c.toekomst)).toHaveLength(6);
  });
});

describe("a year of figures", () => {
  const vandaag = nr("2026-12-14");
  // Day i before today: (i mod 7) rounds, so a week always holds 21 rounds.
  const stats = Object.fromEntries(Array.from({ length: 365 }, (_, i) => [sleutel(vandaag - i), dag(i % 7, { aborted: i % 10 === 0 ? 1 : 0 })]));
  const b = dagBoek(stats, "2026-12-14", 0);

  it.each<[Periode, string, string | null]>([
    [7, "dag", "Evenveel focus als de 7 dagen ervoor"],
    [30, "dag", "1 u 40 m minder focus dan de 30 dagen ervoor"],
    [84, "dag", "Evenveel focus als de 12 weken ervoor"],
    ["alles", "week", null],
  ])("period %s gives %s bars and: %s", (p, korrel, tekst) => {
    const d = periodeData(b, p, 4);
    expect(d.korrel).toBe(korrel);
    expect(d.vergelijking?.tekst ?? null).toBe(tekst);
    expect(d.staven.reduce((s, x) => s + x.som.rondes, 0)).toBe(d.som.rondes);
  });

  it("weekly bars average per day and reach the goal on average", () => {
    const d = periodeData(b, "alles", 3);
    expect(d.staven).toHaveLength(53);
    const vol = d.staven[10]!;
    expect(vol.som.dagen).toBe(7);
    expect(vol.waarde).toBe(75);
    expect(vol.gehaald).toBe(true);
    expect(periodeData(b, "alles", 4).staven[10]!.gehaald).toBe(false);
  });

  it("the calendar levels, its streak connectors and the days focused", () => {
    const k = kalender(b, kalenderWeken(400), 4);
    expect(k.weken).toHaveLength(25);
    const cellen = k.weken.flat().filter((c) => !c.toekomst);
    expect(k.gefocust).toBe(cellen.filter((c) => (vandaag - c.d) % 7 !== 0).length);
    const gisteren = cellen.find((c) => c.d === vandaag - 1)!;
    expect(gisteren).toMatchObject({ niveau: 1, reeks: true });
    expect(cellen.find((c) => c.d === vandaag - 6)).toMatchObject({ niveau: 4, reeks: false });
  });
});

describe("scale, levels and labels", () => {
  it.each([
    [100, 100, { stap: 30, lijnen: 4, top: 120 }],
    [0, 0, { stap: 5, lijnen: 1, top: 5 }],
    [4000, 0, { stap: 840, lijnen: 5, top: 4200 }],
  ])("schaal(%s, %s)", (hoogste, doel, uit) => expect(schaal(hoogste, doel)).toEqual(uit));

  it.each([
    [0, 4, 0],
    [1, 4, 1],
    [2, 4, 2],
    [5, 4, 3],
    [6, 4, 4],
  ])("%s rounds with goal %s is level %s", (r, g, n) => expect(niveau(r, g)).toBe(n));

  it("skips a label too close to the one placed to its right", () => {
    expect(plaatsLabels([{ x: 0, tekst: "1 dec" }, { x: 20, tekst: "8 dec" }, { x: 60, tekst: "vandaag" }])).toEqual([true, false, true]);
  });
});
