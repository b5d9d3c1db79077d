import { describe, expect, it } from "vitest";
import { omhulling, Zwerm } from "./vonken";

const vast = (n: number) => () => n;

describe("the particle swarm", () => {
  it("a burst makes its count, sparks and embers by chance, all started within 0.05 s", () => {
    const z = new Zwerm(vast(0.3));
    z.knal(100, 100, 110, 200);
    expect(z.deeltjes).toHaveLength(110);
    expect(z.deeltjes.every((p) => p.soort === "vonk" && p.oud <= 0 && p.oud >= -0.05)).toBe(true);
    const sintels = new Zwerm(vast(0.5));
    sintels.knal(0, 0, 3, 100, true);
    expect(sintels.deeltjes.map((p) => [p.soort, p.tint])).toEqual([["sintel", 0], ["sintel", 0], ["sintel", 0]]);
  });

  it("the crown makes two rings, the second 0.16 s later, and 90 glitter particles", () => {
    const z = new Zwerm(vast(0.5));
    z.kroon(0, 0, 50);
    expect(z.kringen.map((k) => [k.bereik, k.leven, k.oud])).toEqual([[95, 0.95, 0], [160, 1.4, -0.16]]);
    expect(z.deeltjes.filter((p) => p.soort === "glinster")).toHaveLength(90);
  });

  it("the stream emits its rate over time, carrying the fraction over, and stops at rate 0", () => {
    const z = new Zwerm(vast(0.5), 1000);
    z.zetStroom(0, 500, 100, 20);
    for (let i = 0; i < 30; i++) z.stap(1 / 60);
    expect(z.deeltjes).toHaveLength(10);
    z.zetStroom(0, 0, 0, 0);
    expect(z.stroom).toBeNull();
  });

  it("drops particles past their life or off the canvas, and is empty afterwards", () => {
    const z = new Zwerm(vast(0.5), 400);
    z.fonkel(200, 200, 40);
    z.lichten(200, 200, 3);
    expect(z.leeg).toBe(false);
    for (let i = 0; i < 200; i++) z.stap(1 / 30);
    expect(z.leeg).toBe(true);
  });

  it.each([
    [0, 0],
    [0.03, 0.5],
    [0.06, 1],
    [1, 0],
  ])("envelope at %f", (t, e) => expect(omhulling(t)).toBeCloseTo(e));
});
