import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { proefBrug, beeldMet } from "../proef/brug";
import type { SchildStand } from "../soorten/beeld";
import { SchildVenster } from "./SchildVenster";

const stand = (deel: Partial<SchildStand> = {}, open = false): SchildStand => ({
  doelwit: "app:spel.exe",
  soort: "app",
  tekst: { titel: "Spel staat op slot", ondertitel: "Nog 20 minuten focus.", primair: "Oké", actie: { soort: "sleutel", label: "Sleutel" }, open },
  voorbeeld: false,
  brandt: true,
  rondeStart: 1,
  rondeEinde: 2,
  vlamSchaal: 1,
  klokVerschil: 0,
  ...deel,
});

describe("SchildVenster", () => {
  it("sends one action at a time: Escape twice quickly sends one oke", async () => {
    let klaar!: () => void;
    const brug = proefBrug(beeldMet(), { schild_stand: () => stand(), schild_actie: () => new Promise<void>((los) => (klaar = los)) });
    render(<SchildVenster />);
    await act(async () => {});
    expect(screen.getByRole("alertdialog", { name: "Spel staat op slot" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(brug.oproepen.filter((o) => o.naam === "schild_actie").map((o) => o.args)).toEqual([{ actie: "oke" }]);
    expect((screen.getByRole("button", { name: "Sleutel" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => klaar());
    fireEvent.click(screen.getByRole("button", { name: "Sleutel" }));
    expect(brug.oproepen.filter((o) => o.naam === "schild_actie").map((o) => o.args)).toEqual([{ actie: "oke" }, { actie: "sleutel" }]);
  });

  it("shows no ring for an open target during a round, and replays the panel for a new target", async () => {
    let huidig = stand({}, true);
    const brug = proefBrug(beeldMet(), { schild_stand: () => huidig });
    const { container } = render(<SchildVenster />);
    await act(async () => {});
    expect(container.querySelector(".ring")).toBeNull();
    expect((container.querySelector(".vlam-tekening") as HTMLElement).style.height).toBe(`${1.2 * 124}px`);
    const eerst = screen.getByRole("alertdialog");
    huidig = stand({ doelwit: "site:video.nl" }, true);
    brug.zend("schild", null);
    await act(async () => {});
    expect(screen.getByRole("alertdialog")).not.toBe(eerst);
  });
});
