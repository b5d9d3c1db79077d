import { describe, expect, it } from "vitest";
import { beeldMet } from "../proef/brug";
import type { Fase } from "../soorten/beeld";
import { actieVoorFase, doelStippen, duurKeuzes, middenVoorFase, ringVoorFase, slotTelling } from "./vlamStand";

const T = 1_765_710_000_000;

function beeld(fase: Fase, { handmatig = true, pauze = false, verdient = true } = {}) {
  return beeldMet({
    handmatig,
    pauzeActief: pauze,
    verdientTegoed: verdient,
    vandaag: { rounds: 2 },
    staat: {
      phase: fase,
      roundStartedAt: fase === "burning" ? T - 60_000 : null,
      roundEndsAt: fase === "burning" ? T + 60_000 : null,
      pauseEndsAt: pauze ? T + 300_000 : null,
      config: { focusMinutes: 25, earnMinutes: 10, dailyGoal: 4 },
    },
  });
}

describe("the flame screen by phase", () => {
  it.each([
    ["burning", beeld("burning"), "doof", "timer", "live"],
    ["burning in strict mode still offers to put it out", beeld("burning", { handmatig: false }), "doof", "timer", "live"],
    ["awaiting the hearth", beeld("awaitingHearth"), "haalBinnen", "wacht", "vast"],
    ["awaiting the hearth in strict mode", beeld("awaitingHearth", { handmatig: false }), "chip", "wacht", "vast"],
    ["carried", beeld("carried"), "start", "duur", "vast"],
    ["at the hearth in a pause", beeld("atHearth", { pauze: true }), "volgende", "pauze", "vast"],
    ["at the hearth", beeld("atHearth"), "ontsteek", "duur", "vast"],
    ["at the hearth in strict mode", beeld("atHearth", { handmatig: false }), "chip", "duur", "vast"],
  ])("%s", (_, b, actie, midden, ring) => {
    expect(actieVoorFase(b).soort).toBe(actie);
    expect(middenVoorFase(b).soort).toBe(midden);
    expect(ringVoorFase(b).soort).toBe(ring);
  });

  it.each([
    ["awaitingHearth", "Strikte modus: haal je beloning op met je chip. Dit scherm gaat vanzelf mee."],
    ["atHearth", "Strikte modus: ontsteek de vlam met je chip. Hier brandt hij dan mee."],
    ["carried", "Strikte modus: ontsteek de vlam met je chip. Hier brandt hij dan mee."],
  ] as const)("the chip hint in %s", (fase, tekst) => expect(actieVoorFase(beeld(fase, { handmatig: false }))).toEqual({ soort: "chip", tekst }));

  it.each([
    [true, "+10 min wacht op je"],
    [false, "Je ronde wacht op je"],
  ])("the waiting reward, earning %s", (verdient, tekst) => expect(middenVoorFase(beeld("awaitingHearth", { verdient }))).toEqual({ soort: "wacht", tekst }));

  it("the ring: full and gold when awaiting, today's rounds over the goal at rest, live while burning", () => {
    expect(ringVoorFase(beeld("awaitingHearth"))).toEqual({ soort: "vast", voortgang: 1, goud: true });
    expect(ringVoorFase(beeld("atHearth"))).toEqual({ soort: "vast", voortgang: 0.5, goud: false });
    expect(ringVoorFase(beeld("burning"))).toEqual({ soort: "live", start: T - 60_000, einde: T + 60_000 });
  });
});

describe("duurKeuzes", () => {
  it.each([
    [25, [15, 25, 45, 60]],
    [30, [15, 25, 30, 45]],
    [90, [15, 25, 45, 90]],
    [5, [5, 15, 25, 45]],
  ])("focus %i", (focus, keuzes) => expect(duurKeuzes(focus)).toEqual(keuzes));
});

describe("doelStippen", () => {
  it.each([
    [0, 4, 4, 0, null, false],
    [3, 4, 4, 3, null, false],
    [6, 4, 4, 4, "+2", true],
    [12, 10, 8, 8, "10/10", false],
    [3, 10, 8, 3, "3/10", false],
    [1, 0, 1, 1, null, false],
  ])("%i rounds, goal %i", (r, g, balken, gevuld, tekst, goud) => expect(doelStippen(r, g)).toMatchObject({ balken, gevuld, tekst, goud }));
});

describe("slotTelling", () => {
  it.each([
    [0, 0, ""],
    [1, 0, "1 website"],
    [3, 1, "3 websites en 1 app"],
    [0, 2, "2 apps"],
  ])("%i sites, %i apps", (s, a, tekst) => expect(slotTelling(s, a)).toBe(tekst));
});
