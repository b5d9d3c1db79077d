import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { zetDocumentKlassen } from "../brug/start";
import { Blad, Bevestiging } from "./Blad";
import { PilKeuze, Schakelaar, Stapper, WeekStrip, weekVulling } from "./knoppen";

function MetBevestiging({ op, snelkoppeling }: { op: () => void; snelkoppeling: () => void }) {
  const [open, zetOpen] = useState(false);
  return (
    <div onKeyDown={(e) => e.key === "Escape" && snelkoppeling()}>
      <button type="button" onClick={() => zetOpen(true)}>
        Wis alles
      </button>
      {open && <Bevestiging titel="Schone lei?" uitleg="Al je rondes gaan weg." doe="Wis" laat="Laat staan" op={op} sluit={() => zetOpen(false)} />}
    </div>
  );
}

describe("Bevestiging", () => {
  it("opens with the keep-button focused; Escape keeps, and reaches nothing beneath", () => {
    const op = vi.fn();
    const snelkoppeling = vi.fn();
    window.addEventListener("keydown", snelkoppeling);
    render(<MetBevestiging op={op} snelkoppeling={snelkoppeling} />);
    const opener = screen.getByRole("button", { name: "Wis alles" });
    opener.focus();
    fireEvent.click(opener);
    expect(screen.getByRole("dialog", { name: "Schone lei?" })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Laat staan" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    window.removeEventListener("keydown", snelkoppeling);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(snelkoppeling).not.toHaveBeenCalled();
    expect(op).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
  });

  it("the do-button closes first and then acts", () => {
    const volgorde: string[] = [];
    render(<Bevestiging titel="Stoppen?" uitleg="" doe="Stop" laat="Laat" op={() => volgorde.push("op")} sluit={() => volgorde.push("sluit")} gevaar={false} />);
    const doe = screen.getByRole("button", { name: "Stop" });
    expect(doe.className).toContain("prominent");
    fireEvent.click(doe);
    expect(volgorde).toEqual(["sluit", "op"]);
  });
});

describe("Blad", () => {
  it("a Tab inside the sheet shows the focus rings, a press inside it hides them", () => {
    zetDocumentKlassen("hoofd");
    const html = document.documentElement;
    html.classList.remove("toetsen");
    render(
      <Blad sluit={() => {}} label="Sleutel">
        <button type="button">Klaar</button>
      </Blad>,
    );
    const klaar = screen.getByRole("button", { name: "Klaar" });
    fireEvent.keyDown(klaar, { key: "Tab" });
    expect(html.classList.contains("toetsen")).toBe(true);
    fireEvent.mouseDown(klaar);
    expect(html.classList.contains("toetsen")).toBe(false);
  });

  it("Tab wraps from the last to the first focusable element, Shift+Tab back", () => {
    render(
      <Blad sluit={() => {}} label="Sleutel">
        <input aria-label="Antwoord" />
        <button type="button">Klaar</button>
      </Blad>,
    );
    const sluit = screen.getByRole("button", { name: "Sluit" });
    const klaar = screen.getByRole("button", { name: "Klaar" });
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Antwoord" }));
    klaar.focus();
    fireEvent.keyDown(klaar, { key: "Tab" });
    expect(document.activeElement).toBe(sluit);
    fireEvent.keyDown(sluit, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(klaar);
  });

  it("a fixed sheet has no close button and ignores Escape and the backdrop", () => {
    const sluit = vi.fn();
    render(
      <Blad sluit={sluit} label="Bijwerken" vast>
        <button type="button">Oké</button>
      </Blad>,
    );
    expect(screen.queryByRole("button", { name: "Sluit" })).toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".blad-achter")!);
    expect(sluit).not.toHaveBeenCalled();
  });

  it("a press on the backdrop closes, one on the sheet does not", () => {
    const sluit = vi.fn();
    render(
      <Blad sluit={sluit} label="Instellingen">
        <p>Inhoud</p>
      </Blad>,
    );
    fireEvent.mouseDown(screen.getByText("Inhoud"));
    expect(sluit).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".blad-achter")!);
    expect(sluit).toHaveBeenCalledTimes(1);
  });
});

describe("controls", () => {
  it("a Stapper at its maximum disables + and steps down by its step", () => {
    const op = vi.fn();
    render(<Stapper waarde={60} op={op} min={5} max={60} stap={5} label="Focusminuten" />);
    expect((screen.getByRole("button", { name: "Meer" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Minder" }));
    expect(op).toHaveBeenCalledWith(55);
  });

  it("a Stapper clamps a step past its minimum", () => {
    const op = vi.fn();
    render(<Stapper waarde={7} op={op} min={5} max={60} stap={5} label="Focusminuten" />);
    fireEvent.click(screen.getByRole("button", { name: "Minder" }));
    expect(op).toHaveBeenCalledWith(5);
  });

  it("PilKeuze calls only for another option", () => {
    const op = vi.fn();
    render(<PilKeuze naam="Slot" opties={["verdienen", "schema"] as const} waarde="verdienen" op={op} />);
    fireEvent.click(screen.getByRole("radio", { name: "verdienen" }));
    expect(op).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("radio", { name: "schema" }));
    expect(op).toHaveBeenCalledWith("schema");
  });

  it("Schakelaar offers the opposite of its state", () => {
    const op = vi.fn();
    render(<Schakelaar aan={true} op={op} label="Meldingen" />);
    fireEvent.click(screen.getByRole("switch", { name: "Meldingen" }));
    expect(op).toHaveBeenCalledWith(false);
  });
});

describe("WeekStrip", () => {
  it.each([
    [0, 4, 0],
    [1, 4, 0.5125],
    [4, 4, 1],
    [9, 4, 1],
    [2, 0, 1],
  ])("%i rounds against a goal of %i fill %f", (rondes, doel, vulling) => expect(weekVulling(rondes, doel)).toBeCloseTo(vulling));

  it("names the days with rounds", () => {
    const dagen = ["M", "D", "W", "D", "V", "Z", "Z"].map((letter, i) => ({ dag: `2026-12-0${i + 1}`, letter, rondes: i % 3, focusMinuten: 0, vandaag: i === 6 }));
    render(<WeekStrip dagen={dagen} doel={4} />);
    expect(screen.getByRole("img", { name: "Laatste zeven dagen: op 4 dagen gefocust." })).toBeTruthy();
  });
});
