import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { beeldMet, proefBrug } from "../proef/brug";
import { Wortel } from "./Wortel";

const NIET_BEWAARD = "Je wijzigingen worden nu niet bewaard: Torvel kan zijn gegevensbestand niet schrijven. Torvel blijft het proberen.";

async function open(venster: string, ingewerkt: boolean, nietBewaard: string | null) {
  const brug = proefBrug(beeldMet({ voorkeuren: { ingewerkt }, nietBewaard }));
  render(<Wortel venster={venster} />);
  await act(async () => {});
  return brug;
}

const waarschuwing = () => screen.queryByRole("alert")?.textContent ?? null;

describe("the not-saved warning", () => {
  it("shows in a window that connects while saving fails, stays through changes and goes after a good save", async () => {
    // The failures began before the window was there: it only has the snapshot it asked for.
    const brug = await open("hoofd", true, NIET_BEWAARD);
    expect(waarschuwing()).toBe(NIET_BEWAARD);
    // A change while saving still fails; the toast sent when the failures began comes and goes
    // without taking the warning along.
    brug.zend("beeld", beeldMet({ voorkeuren: { ingewerkt: true }, nietBewaard: NIET_BEWAARD, staat: { phase: "atHearth" } }));
    brug.zend("bericht", { tekst: NIET_BEWAARD, stijl: "waarschuwing" });
    expect(waarschuwing()).toBe(NIET_BEWAARD);
    expect(screen.getByRole("status").textContent).toBe(NIET_BEWAARD);
    // A save worked: the next snapshot no longer says so, and neither does the window.
    brug.zend("beeld", beeldMet({ voorkeuren: { ingewerkt: true }, nietBewaard: null }));
    expect(waarschuwing()).toBeNull();
    // Failing again later: shown again, from the snapshot alone.
    brug.zend("beeld", beeldMet({ voorkeuren: { ingewerkt: true }, nietBewaard: NIET_BEWAARD }));
    expect(waarschuwing()).toBe(NIET_BEWAARD);
  });

  it("shows on the onboarding of a first start too", async () => {
    await open("hoofd", false, NIET_BEWAARD);
    expect(screen.queryByRole("navigation", { name: "Schermen" })).toBeNull();
    expect(waarschuwing()).toBe(NIET_BEWAARD);
  });

  it("is not shown while saves work", async () => {
    await open("hoofd", true, null);
    expect(waarschuwing()).toBeNull();
  });
});
