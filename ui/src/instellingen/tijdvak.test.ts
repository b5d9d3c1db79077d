import { describe, expect, it } from "vitest";
import type { Config, Tijdvak } from "../soorten/beeld";
import { dagenTekst, DUREN, leesTijd, nieuwTijdvak, oordeel, stempel, wisselDag } from "./tijdvak";

const tv = (startMinuut: number, eindMinuut: number, dagen = [1, 2, 3, 4, 5, 6, 7]): Tijdvak => ({ id: "t", dagen, startMinuut, eindMinuut });

describe("the verdict of an opening time", () => {
  it.each<[string, Tijdvak, boolean, string]>([
    ["every day a quarter", tv(720, 735), true, "Elke dag · 15 min open."],
    ["past midnight", tv(1380, 30), true, "Elke dag · 1 u 30 m open, loopt door tot 00:30 de volgende dag."],
    ["too short", tv(720, 730), false, "Minimaal 15 minuten open. Deze openingstijd telt nu niet mee."],
    ["start equals end", tv(600, 600), false, "Begin en eind zijn gelijk. Deze openingstijd telt nu niet mee."],
    ["no days", tv(600, 700, []), false, "Kies minstens één dag. Deze openingstijd telt nu niet mee."],
    ["only days outside the week", tv(600, 700, [0, 9]), false, "Kies minstens één dag. Deze openingstijd telt nu niet mee."],
    ["short across midnight", tv(1435, 5), false, "Minimaal 15 minuten open. Deze openingstijd telt nu niet mee."],
    // Another device or a state file can hold minutes outside the day; such an opening time
    // never opens, so it does not count, whatever its length. The day's first and last minute do.
    ...[
      ["before the day", tv(-55, -40)],
      ["days on", tv(3000, 3060)],
      ["far on", tv(1e9, 1e9 + 60)],
      ["far back", tv(-1e9, -1e9 + 60)],
      ["an end at minute 1440", tv(1380, 1440)],
      ["an end before the day", tv(600, -1)],
      ["beyond the calendar", tv(2 ** 62, 2 ** 62 + 60)],
      ["a fraction of a minute", tv(600.5, 700)],
    ].map(([naam, t]) => [naam, t, false, "Begin of eind ligt buiten de dag (00:00 tot 23:59). Deze openingstijd telt nu niet mee."] as [string, Tijdvak, boolean, string]),
    ["the whole day but its last minute", tv(0, 1439), true, "Elke dag · 23 u 59 m open."],
    ["from the last minute on", tv(1439, 30), true, "Elke dag · 31 min open, loopt door tot 00:30 de volgende dag."],
  ])("%s", (_, t, telt, tekst) => expect(oordeel(t)).toEqual({ telt, tekst }));
});

describe("typed times", () => {
  it.each<[string, number | null]>([
    ["7:05", 425],
    ["07:05", 425],
    [" 23:59 ", 1439],
    ["0:00", 0],
    ["7:5", null],
    ["24:00", null],
    ["12:60", null],
    ["123:00", null],
    ["12.30", null],
    ["", null],
  ])("%j → %j", (tekst, minuut) => expect(leesTijd(tekst)).toBe(minuut));
});

describe("days", () => {
  it.each<[number[], string]>([
    [[1, 2, 3, 4, 5, 6, 7], "Elke dag"],
    [[2, 3, 4, 5, 6], "Ma–vr"],
    [[1, 7], "Weekend"],
    [[1, 2], "Ma, zo"],
    [[4, 2, 7], "Ma, wo, za"],
    [[], "Geen dagen"],
  ])("%j → %s", (dagen, tekst) => expect(dagenTekst(dagen)).toBe(tekst));

  it("a press toggles the day and keeps them sorted", () => {
    expect(wisselDag([7, 2], 1)).toEqual([1, 2, 7]);
    expect(wisselDag([1, 2, 7], 2)).toEqual([1, 7]);
  });
});

it("adding two opening times gives 12:00–12:15 and 16:00–16:15", () => {
  const eerste = nieuwTijdvak([], "a");
  const tweede = nieuwTijdvak([eerste], "b");
  expect([eerste.startMinuut, eerste.eindMinuut, tweede.startMinuut, tweede.eindMinuut]).toEqual([720, 735, 960, 975]);
  expect(nieuwTijdvak([tweede], "c").startMinuut).toBe(720);
});

describe("the opening-times chip", () => {
  const config = (tijdvakken: Tijdvak[]) => ({ tijdvakken }) as Config;
  const slot = (reden: { soort: string } | null, lopend: number | null, volgend: number | null) => ({ reden, lopendTijdvakEinde: lopend, volgendTijdvakStart: volgend });
  const tijd = (t: number) => `t${t}`;
  it.each<[string, Tijdvak[], ReturnType<typeof slot>, string | null]>([
    ["a round", [tv(720, 735)], slot({ soort: "ronde" }, 5, 6), "Op slot zolang de vlam brandt"],
    ["one runs", [tv(720, 735)], slot(null, 5, 6), "Nu open tot t5"],
    ["the next", [tv(720, 735)], slot({ soort: "gesloten" }, null, 6), "Volgende openingstijd: t6"],
    ["none counts", [tv(720, 725)], slot({ soort: "gesloten" }, null, null), "Geen openingstijd die meetelt"],
    ["none at all", [], slot({ soort: "gesloten" }, null, null), null],
  ])("%s", (_, tijdvakken, s, tekst) => expect(stempel(config(tijdvakken), s, tijd)?.tekst ?? null).toBe(tekst));
});

it.each(Object.values(DUREN).map((d) => [d.titel, d]))("%s: its presets lie inside its range", (_, d) => {
  expect(d.keuzes.every((k) => k >= d.min && k <= d.max)).toBe(true);
});
