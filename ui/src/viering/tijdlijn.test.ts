import { describe, expect, it } from "vitest";
import type { VieringGebeurtenis } from "../soorten/beeld";
import { maakTijdlijn, moment, momenten } from "./tijdlijn";

const v = (deel: Partial<VieringGebeurtenis>): VieringGebeurtenis => ({ rondesVandaag: 2, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false, ...deel });

describe("the celebration's timeline", () => {
  it.each([
    ["opening times, goal not reached", v({}), { tegoed: null, doel: null, slot: 790, einde: 2390, slotRegel: "Nog 2 rondes tot je dagdoel" }],
    ["earning, goal reached on the fourth round", v({ rondesVandaag: 4, verdiendeMinuten: 10, doelGehaald: true, langePauze: true }), { tegoed: 890, doel: 1640, slot: 2290, einde: 4490, slotRegel: "Vier rondes! Lange pauze: 15 minuten." }],
    ["reaching the goal has no closing line", v({ rondesVandaag: 4, doelGehaald: true }), { tegoed: null, doel: 890, slot: null, einde: 3390, slotRegel: null }],
    ["earning without the goal", v({ rondesVandaag: 3, verdiendeMinuten: 10 }), { tegoed: 890, doel: null, slot: 1540, einde: 3140, slotRegel: "Nog 1 ronde tot je dagdoel" }],
    ["past the goal", v({ rondesVandaag: 6 }), { slotRegel: "6 rondes vandaag" }],
    ["one round at a goal of one already reached", v({ rondesVandaag: 1, doel: 1 }), { slotRegel: "1 ronde vandaag" }],
  ])("%s", (_, payload, verwacht) => expect(maakTijdlijn(payload, 15)).toMatchObject({ ronde: 140, ...verwacht }));

  it("lists its moments in order, ending with the close", () => {
    const t = maakTijdlijn(v({ rondesVandaag: 4, verdiendeMinuten: 10, doelGehaald: true, langePauze: true }), 15);
    expect(momenten(t)).toEqual([140, 660, 890, 1640, 2280, 2290, 3990, 4490]);
  });
});

describe("the celebration at a moment", () => {
  const doel = v({ rondesVandaag: 4, verdiendeMinuten: 10, doelGehaald: true });
  const t = maakTijdlijn(doel, 15);
  it.each([
    ["before the round", 0, { vlamSchaal: 0.86, fase: "burning", voortgang: 0.75, goud: false, flits: "geen" }],
    ["at the round", 140, { vlamSchaal: 1.2, fase: "awaitingHearth", voortgang: 1, goud: false, flits: "warm" }],
    ["after the flare", 660, { vlamSchaal: 1 }],
    ["at the goal", 1640, { vlamSchaal: 1.36, goud: true, flits: "goud" }],
    ["after the goal's flare", 2280, { vlamSchaal: 1.08, goud: true }],
  ])("%s", (_, c, verwacht) => expect(moment(t, doel, c, 1)).toMatchObject(verwacht));

  it.each([
    [139, { ronde: false, tegoed: false, doel: false, slot: false }],
    [140, { ronde: true, tegoed: false, doel: false, slot: false }],
    [890, { ronde: true, tegoed: true, doel: false, slot: false }],
    [1640, { ronde: true, tegoed: true, doel: true, slot: false }],
  ])("lines shown at %i ms", (c, aan) => expect(moment(t, doel, c, 1).aan).toEqual(aan));

  it("clamps the flame scale and keeps the ring gold when the goal was reached before", () => {
    expect(moment(t, doel, 0, 3).vlamSchaal).toBeCloseTo(1.02);
    expect(moment(t, doel, 0, 0.1).vlamSchaal).toBeCloseTo(0.78);
    const erna = v({ rondesVandaag: 5 });
    expect(moment(maakTijdlijn(erna, 15), erna, 0, 1).goud).toBe(true);
  });
});
