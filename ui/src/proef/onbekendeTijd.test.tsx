import type { ReactElement } from "react";
import { describe, expect, it } from "vitest";
import { InstellingenScherm } from "../instellingen/InstellingenScherm";
import { SlotScherm } from "../slot/SlotScherm";
import { VlamScherm } from "../vlam/VlamScherm";
import { beeldMet, toon } from "./brug";

// A state file or another device's section can hold an opening time whose minutes no calendar
// reaches, and a time no date holds may reach the screens (the largest 64-bit time, which JSON
// reads as 2^63): each shows words for it.
const WILD = 2 ** 62;
const wildeKluis = beeldMet({
  staat: {
    phase: "atHearth",
    roundStartedAt: null,
    roundEndsAt: null,
    config: { slotModus: "schema", uitweg: "kluis", tijdvakken: [{ id: "w", dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: WILD, eindMinuut: WILD + 60 }] },
  },
  slot: { kluisDicht: true, reden: { soort: "gesloten", open: 2 ** 63 }, lopendTijdvakEinde: null, volgendTijdvakStart: 2 ** 63, sleutelBlokkade: { soort: "kluis" } },
});

describe("a time beyond every date", () => {
  it.each<[string, ReactElement, string]>([
    ["the flame screen", <VlamScherm actie={null} klaar={() => {}} />, "Open om een onbekend tijdstip."],
    ["the lock screen", <SlotScherm actie={null} klaar={() => {}} />, "Volgende openingstijd: een onbekend tijdstip."],
    ["the settings screen", <InstellingenScherm actie={null} klaar={() => {}} />, "Begin of eind ligt buiten de dag (00:00 tot 23:59)."],
  ])("%s shows words, never undefined or NaN", async (_, scherm, zin) => {
    await toon(wildeKluis, scherm, { site_catalogus: () => [] });
    const tekst = document.body.textContent ?? "";
    expect(tekst).toContain(zin);
    expect(tekst).not.toMatch(/undefined|NaN/);
  });
});
