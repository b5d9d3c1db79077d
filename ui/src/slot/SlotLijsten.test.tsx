// A heavy user's lists on the lock screen: only the rows in the list's box are drawn, a row further
// down is reached by scrolling the box, and a snapshot whose lists did not change asks for no list
// and draws no row again.
import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { beeldMet, metLijst, toon } from "../proef/brug";
import type { GevondenApp } from "../soorten/beeld";
import { SlotScherm } from "./SlotScherm";

// Every drawn row, tile and browser has a coloured initial: counting them counts what is drawn.
const getekend = vi.hoisted(() => ({ n: 0 }));
vi.mock("./Merkje", async (echt) => {
  const m = await echt<typeof import("./Merkje")>();
  return { ...m, Merkje: (p: Parameters<typeof m.Merkje>[0]) => (getekend.n++, m.Merkje(p)) };
});

// Enough rows to be many boxes long; a list of 100,000 draws the same few.
const VEEL = 3_000;
const sites = Array.from({ length: VEEL }, (_, i) => `site${i}.nl`);
const apps = Array.from({ length: 1_000 }, (_, i) => ({ id: `app${i}.exe`, naam: `App ${i}` }));
const gevonden: GevondenApp[] = apps.map((a, i) => ({ ...a, pad: `C:\\Apps\\${a.id}`, voorgesteld: i < 3 }));

const alle = metLijst(sites);
const zwaar = (deel: Parameters<typeof beeldMet>[0] = {}) => beeldMet({ slot: { kluisDicht: false, hier: null }, bureaublad: alle, apps: apps.map((a) => ({ ...a })), ...deel });

const open = () => toon(zwaar(), <SlotScherm actie={null} klaar={() => {}} />, { site_catalogus: () => [], apps_lijst: () => gevonden, app_icoon: () => null });

// Scrolls a list's box as a user does; the list draws from the next render on.
async function rol(lijst: HTMLElement, naar: number) {
  const bak = lijst.parentElement!;
  bak.scrollTop = naar;
  await act(async () => {
    fireEvent.scroll(bak);
  });
}

describe("a heavy user's lists on the lock screen", () => {
  it.each([
    ["own websites", "Eigen websites", VEEL, "Haal site2999.nl van de lijst"],
    ["apps on the lock", "Apps op slot", apps.length, "Haal App 999 van het slot"],
  ])("the list of %s draws a few rows, and scrolling to its end reaches the last one", async (_, naam, aantal, laatste) => {
    await open();
    const lijst = screen.getByRole("list", { name: naam });
    const rijen = within(lijst).getAllByRole("listitem");
    expect(rijen.length).toBeGreaterThan(0);
    expect(rijen.length).toBeLessThan(60);
    expect(rijen[0]!.getAttribute("aria-setsize")).toBe(String(aantal));
    expect(within(lijst).queryByRole("button", { name: laatste })).toBeNull();
    await rol(lijst, aantal * 50);
    within(lijst).getByRole("button", { name: laatste });
    expect(within(lijst).getAllByRole("listitem").length).toBeLessThan(60);
  });

  it("the row holding the focus stays drawn while the box scrolls away from it", async () => {
    await open();
    const lijst = screen.getByRole("list", { name: "Eigen websites" });
    const knop = within(lijst).getByRole("button", { name: "Haal site2.nl van de lijst" });
    knop.focus();
    await rol(lijst, VEEL * 50);
    within(lijst).getByRole("button", { name: "Haal site2999.nl van de lijst" });
    expect(document.activeElement).toBe(knop);
    expect(within(lijst).queryByRole("button", { name: "Haal site3.nl van de lijst" })).toBeNull();
  });

  it("the app picker draws a few of its rows, reaches the last by scrolling, and its search still finds any app", async () => {
    await open();
    fireEvent.click(screen.getByRole("button", { name: "Kies apps" }));
    await act(async () => {});
    const blad = screen.getByRole("dialog", { name: "Kies apps" });
    const rest = within(blad).getByRole("list", { name: "Alle andere apps" });
    expect(within(rest).getAllByRole("switch").length).toBeLessThan(60);
    // Sorted by name: "App 999" comes last.
    await rol(rest, apps.length * 50);
    expect(within(rest).getByRole("switch", { name: "App 999" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.change(within(blad).getByRole("searchbox", { name: "Zoek een app" }), { target: { value: "app 123" } });
    expect(within(blad).getAllByRole("switch").map((s) => s.getAttribute("aria-label"))).toEqual(["App 123"]);
  });

  it("a snapshot whose lists did not change asks nothing and draws no row again; one removal draws few", async () => {
    const r = await open();
    expect(within(screen.getByRole("list", { name: "Eigen websites" })).getAllByRole("listitem").length).toBeGreaterThan(5);
    const gevraagd = () => r.oproepen.filter((o) => o.naam === "sites_lijst").length;
    expect(gevraagd()).toBe(1);
    getekend.n = 0;
    r.zend("beeld", zwaar({ toestemmingNodig: [] }));
    await act(async () => {});
    expect([getekend.n, gevraagd()]).toEqual([0, 1]);
    r.zend("beeld", zwaar({ bureaublad: metLijst(sites.slice(1)) }));
    await act(async () => {});
    expect(screen.queryByText("site0.nl")).toBeNull();
    expect(getekend.n).toBeGreaterThan(0);
    expect(getekend.n).toBeLessThan(10);
  });
});
