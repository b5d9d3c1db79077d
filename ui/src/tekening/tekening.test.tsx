import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { KoppelQr, qrPad } from "./Tekeningen";
import { ringDoel, ringStap } from "./ring";
import { beginToestand, versoepel, VLAM_TIJD } from "./vlam";

describe("the flame's easing", () => {
  it("grows from rest to burning over about half a second without a jump", () => {
    let t = beginToestand({ fase: "atHearth", schaal: 1 });
    expect(t.k).toBeCloseTo(0.76);
    const maten: number[] = [];
    for (let i = 0; i < 15; i++) {
      t = versoepel(t, { fase: "burning", schaal: 1 }, 1 - Math.exp(-(1 / 30) / VLAM_TIJD));
      maten.push(t.k);
    }
    for (let i = 1; i < maten.length; i++) {
      expect(maten[i]!).toBeGreaterThan(maten[i - 1]!);
      expect(maten[i]! - maten[i - 1]!).toBeLessThan(0.05);
    }
    expect(maten[14]!).toBeGreaterThan(0.98);
    expect(t.onder[1]).toBeLessThan(60); // close to the burning bottom colour (237, 51, 15)
  });

  it("jumps at once when motion is unwanted", () => {
    const t = versoepel(beginToestand({ fase: "atHearth", schaal: 1 }), { fase: "carried", schaal: 2 }, 1);
    expect(t.k).toBeCloseTo(1.16);
  });
});

describe("the ring", () => {
  it.each([
    ["a plain value", { voortgang: 0.3, goud: false }, 0, 0.3],
    ["start equal to end shows the plain value", { voortgang: 0.4, start: 100, einde: 100, goud: false }, 150, 0.4],
    ["a live round halfway", { voortgang: 0, start: 0, einde: 1000, goud: false }, 500, 0.5],
    ["past its end", { voortgang: 0, start: 0, einde: 1000, goud: false }, 5000, 1],
    ["before its start", { voortgang: 0, start: 1000, einde: 2000, goud: false }, 0, 0],
  ])("%s", (_, bron, nu, p) => expect(ringDoel(bron, nu)).toBeCloseTo(p));

  it("eases towards its target and snaps when close", () => {
    const f = ringStap(0, 1, 0.064);
    expect(f).toBeGreaterThan(0.2);
    expect(f).toBeLessThan(0.3);
    expect(ringStap(0.9997, 1, 0.016)).toBe(1);
  });
});

describe("KoppelQr", () => {
  it("draws the pairing address with a quiet zone of four modules", () => {
    const { pad, modules } = qrPad("torvel://koppel/K7QM4XRT");
    expect(modules).toBe(25); // level M: version 2 holds the 24 characters
    expect(pad.startsWith("M4 4h7")).toBe(true); // the finder pattern's top row
    render(<KoppelQr inhoud="torvel://koppel/K7QM4XRT" label="QR-code om te koppelen" />);
    const svg = screen.getByRole("img", { name: "QR-code om te koppelen" });
    expect(svg.getAttribute("width")).toBe(String((25 + 8) * 7));
    expect(svg.querySelector(".ap-grond")).toBeTruthy();
    expect(svg.querySelector(".ap-blokjes")?.getAttribute("d")).toBe(pad);
  });
});
