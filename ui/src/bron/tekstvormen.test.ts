import { describe, expect, it } from "vitest";
import { aftelTekst, codeTekst, duurTekst, geledenTekst, minuutTekst, tijdTekst } from "./tekstvormen";

// Local times in Europe/Amsterdam (the test set-up's zone).
const t = (s: string) => new Date(s).getTime();

describe("aftelTekst", () => {
  it.each([
    ["a time already past", -5000, "0:00"],
    ["59.2 s ahead, rounded up", 59200, "1:00"],
    ["4:07 ahead", 247000, "4:07"],
    ["just under an hour", 3599000, "59:59"],
    ["an hour and a millisecond", 3600001, "1:00:01"],
    ["an hour, five minutes, nine seconds", 3909000, "1:05:09"],
  ])("%s", (_, vooruit, tekst) => expect(aftelTekst(1_000_000 + vooruit, 1_000_000)).toBe(tekst));
});

describe("duurTekst", () => {
  it.each([
    [-5, "0 min"],
    [0, "0 min"],
    [25, "25 min"],
    [59, "59 min"],
    [60, "1 u"],
    [120, "2 u"],
    [125, "2 u 5 m"],
  ])("%i minutes", (m, tekst) => expect(duurTekst(m)).toBe(tekst));
});

describe("tijdTekst", () => {
  it.each([
    ["same day", "2026-12-14T09:30:00", "2026-12-14T08:00:00", "09:30"],
    ["just after midnight, later that night", "2026-12-14T03:15:00", "2026-12-14T00:05:00", "03:15"],
    ["the next evening", "2026-12-15T20:00:00", "2026-12-14T00:05:00", "morgen 20:00"],
    ["later in the week", "2026-12-15T09:30:00", "2026-12-13T10:00:00", "di 09:30"],
    ["a past day", "2026-12-13T07:00:00", "2026-12-14T10:00:00", "zo 07:00"],
    // The night the clocks go back has 25 hours: 24 hours after 23:30 is still the next date.
    ["across the clock change", "2026-10-25T23:00:00", "2026-10-24T23:30:00", "morgen 23:00"],
    ["the clock change's short night", "2026-03-30T00:30:00", "2026-03-29T00:10:00", "morgen 00:30"],
  ])("%s", (_, wanneer, nu, tekst) => expect(tijdTekst(t(wanneer), t(nu))).toBe(tekst));

  // The largest 64-bit time as JSON reads it lies beyond any date.
  it.each([2 ** 63, -(2 ** 63), 8.64e15 + 1])("a time no date holds (%d) reads as words", (wanneer) => {
    expect(tijdTekst(wanneer, t("2026-12-14T10:00:00"))).toBe("een onbekend tijdstip");
  });
});

describe("minuutTekst", () => {
  it.each([
    [0, "00:00"],
    [750, "12:30"],
    [1439, "23:59"],
    [1440, "00:00"],
    [1530, "01:30"],
  ])("%i", (m, tekst) => expect(minuutTekst(m)).toBe(tekst));
});

describe("geledenTekst", () => {
  const nu = t("2026-12-14T12:00:00");
  const min = 60_000;
  it.each([
    ["59 s ago", 59_000, "zojuist"],
    ["a minute ago", min, "1 min geleden"],
    ["59 minutes ago", 59 * min, "59 min geleden"],
    ["an hour ago", 60 * min, "1 u geleden"],
    ["23 hours 59 ago", 1439 * min, "23 u geleden"],
    ["36 hours ago", 36 * 60 * min, "gisteren"],
    ["48 hours ago", 48 * 60 * min, "2 dagen geleden"],
  ])("%s", (_, terug, tekst) => expect(geledenTekst(nu - terug, nu)).toBe(tekst));
});

describe("codeTekst", () => {
  it.each([
    ["ABCD2345", "ABCD-2345"],
    ["ABC2345", "ABC2345"],
    ["", ""],
  ])("%j", (code, tekst) => expect(codeTekst(code)).toBe(tekst));
});
