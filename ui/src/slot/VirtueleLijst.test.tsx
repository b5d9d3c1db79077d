// A row removed with its own button hands the focus on within the list, whatever list it is: the
// rows come and go with the snapshot, after the press, and the pressed button goes with its row.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { VirtueleLijst } from "./VirtueleLijst";

const sleutel = (x: string) => x;
const rij = (x: string) => (
  <>
    <button type="button">Open {x}</button>
    <span>{x}</span>
    <button type="button">Haal {x} weg</button>
  </>
);
const lijst = (items: readonly string[]) => <VirtueleLijst label="Proef" items={items} sleutel={sleutel} rij={rij} hoogte={40} />;
const knop = (naam: string) => within(screen.getByRole("list", { name: "Proef" })).getByRole("button", { name: naam });

// The button is pressed from the keyboard (focus, then the click Enter or Space makes), and the list
// loses the row only afterwards, as when the program's answer comes in.
async function druk(naam: string, rerender: (ui: ReactNode) => void, na: readonly string[]) {
  const k = knop(naam);
  k.focus();
  fireEvent.click(k);
  await act(async () => rerender(lijst(na)));
}

describe("removing a row by keyboard", () => {
  const vijf = ["a", "b", "c", "d", "e"];
  it.each<[string, string, string[], string | null]>([
    ["a row in the middle: the next row's button", "Haal b weg", ["a", "c", "d", "e"], "Haal c weg"],
    ["the first row: the next row's button", "Haal a weg", ["b", "c", "d", "e"], "Haal b weg"],
    ["the last row: the previous row's button", "Haal e weg", ["a", "b", "c", "d"], "Haal d weg"],
    ["another control of the row: the same control of the next row", "Open c", ["a", "b", "d", "e"], "Open d"],
    ["the only row: nothing left to focus", "Haal a weg", [], null],
  ])("%s", async (_, naam, na, focus) => {
    const items = na.length === 0 ? ["a"] : vijf;
    const { rerender } = render(lijst(items));
    await druk(naam, rerender, na);
    if (focus === null) expect(document.activeElement).toBe(document.body);
    else expect(document.activeElement).toBe(knop(focus));
  });

  it("far down a long list, the next row is focused and drawn", async () => {
    const veel = Array.from({ length: 3_000 }, (_, i) => `site${i}`);
    const { rerender } = render(lijst(veel));
    const bak = screen.getByRole("list", { name: "Proef" }).parentElement!;
    bak.scrollTop = 2_000 * 44;
    await act(async () => {
      fireEvent.scroll(bak);
    });
    await druk("Haal site2000 weg", rerender, veel.filter((x) => x !== "site2000"));
    expect(document.activeElement).toBe(knop("Haal site2001 weg"));
  });

  it("leaves the focus where the user took it before the row went, and alone when another row goes", async () => {
    const { rerender } = render(
      <>
        {lijst(vijf)}
        <button type="button">Elders</button>
      </>,
    );
    knop("Haal b weg").focus();
    fireEvent.click(knop("Haal b weg"));
    screen.getByRole("button", { name: "Elders" }).focus();
    const metElders = (items: readonly string[]) => (
      <>
        {lijst(items)}
        <button type="button">Elders</button>
      </>
    );
    await act(async () => rerender(metElders(["a", "c", "d", "e"])));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Elders" }));

    knop("Haal d weg").focus();
    fireEvent.click(knop("Haal d weg"));
    await act(async () => rerender(metElders(["c", "d", "e"])));
    expect(document.activeElement).toBe(knop("Haal d weg"));
  });
});

describe("a list of one fixed row height", () => {
  it("places its rows again when that height changes", async () => {
    const items = ["a", "b", "c"];
    const met = (hoogte: number) => <VirtueleLijst label="Proef" items={items} sleutel={sleutel} rij={rij} hoogte={hoogte} />;
    const plekken = () => within(screen.getByRole("list", { name: "Proef" })).getAllByRole("listitem").map((li) => [li.style.height, li.style.transform]);
    const { rerender } = render(met(40));
    expect(plekken()).toEqual([["40px", "translateY(0px)"], ["40px", "translateY(44px)"], ["40px", "translateY(88px)"]]);
    await act(async () => rerender(met(60)));
    expect(plekken()).toEqual([["60px", "translateY(0px)"], ["60px", "translateY(64px)"], ["60px", "translateY(128px)"]]);
  });
});
