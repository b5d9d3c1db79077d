import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { beeldMet, toon } from "../proef/brug";
import type { DagStats } from "../soorten/beeld";
import { NavigeerContext } from "../vensters/navigatie";
import { InzichtenScherm } from "./InzichtenScherm";

const dag = (rounds: number): DagStats => ({ rounds, aborted: 0, focusMinutes: rounds * 25, earnedMinutes: rounds * 10, spentMinutes: 0, sleutels: 0 });
// The golden snapshot's own days are replaced, not merged with.
const metDagen = (stats: Record<string, DagStats>, deel: Parameters<typeof beeldMet>[0] = {}) => {
  const b = beeldMet({ dagSleutel: "2026-12-14", ...deel });
  b.staat.stats = stats;
  return b;
};
const scherm = () => <InzichtenScherm actie={null} klaar={() => {}} />;

describe("InzichtenScherm", () => {
  it("without rounds shows the way to the flame", async () => {
    const navigeer = vi.fn();
    await toon(metDagen({}, { staat: { totalRounds: 0 }, besteDag: null }), <NavigeerContext.Provider value={navigeer}>{scherm()}</NavigeerContext.Provider>);
    screen.getByRole("heading", { name: "Nog geen rondes" });
    fireEvent.click(screen.getByRole("button", { name: "Naar de vlam" }));
    expect(navigeer).toHaveBeenCalledWith("vlam");
  });

  it("sends the whole configuration with a new goal, and stops the stepper at twelve", async () => {
    const b = metDagen({ "2026-12-14": dag(3) }, { staat: { totalRounds: 3, config: { dailyGoal: 12 } } });
    const r = await toon(b, scherm());
    const stapper = screen.getByRole("group", { name: "Dagdoel" });
    expect((screen.getAllByRole("button", { name: "Meer" })[0] as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(stapper.querySelector('[aria-label="Minder"]')!);
    expect(r.oproepen.find((o) => o.naam === "wijzig_config")?.args).toEqual({ config: { ...b.staat.config, dailyGoal: 11 } });
  });

  it.each([
    ["7 dagen", "ma 14 december", ["ma 14 december", "vandaag", "Nog geen ronde vandaag"]],
    ["Alles", "Week van 14 december", ["Week van 14 december", "Geen rondes"]],
  ])("the last bar of %s: only today's own bar is marked as today", async (periode, titel, regels) => {
    // A Monday without rounds yet, after a Sunday with rounds and a first round 200 days ago.
    await toon(metDagen({ "2026-05-28": dag(1), "2026-12-13": dag(2) }, { staat: { totalRounds: 3 } }), scherm());
    fireEvent.click(screen.getByRole("radio", { name: periode }));
    document.documentElement.classList.add("toetsen");
    try {
      fireEvent.focus(screen.getByRole("group", { name: /^Staafdiagram/ }));
      const zweef = screen.getByText(titel, { selector: "strong" }).closest(".inz-zweef")!;
      const [kop, ...rest] = zweef.children;
      expect([...kop!.children, ...rest].map((e) => e.textContent)).toEqual(regels);
    } finally {
      document.documentElement.classList.remove("toetsen");
    }
  });

  it("compares with the period before only when there was one, and keeps the chosen period", async () => {
    const stats = { "2026-12-14": dag(3), "2026-12-13": dag(2) };
    const b = metDagen(stats, { staat: { totalRounds: 5 } });
    const eerst = await toon(b, scherm());
    expect(screen.queryByText(/ervoor$/)).toBeNull();
    fireEvent.click(screen.getByRole("radio", { name: "30 dagen" }));
    screen.getByRole("img", { name: "Staafdiagram met focus per dag over de laatste 30 dagen" });
    eerst.unmount();
    await toon(metDagen({ ...stats, "2026-11-01": dag(1) }, { staat: { totalRounds: 6 } }), scherm());
    expect(screen.getByRole("radio", { name: "30 dagen" }).getAttribute("aria-checked")).toBe("true");
    screen.getByText("1 u 40 m meer focus dan de 30 dagen ervoor");
  });
});
