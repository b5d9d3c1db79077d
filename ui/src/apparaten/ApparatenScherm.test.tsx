import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { beeldMet, toon } from "../proef/brug";
import type { Apparaat, Beeld } from "../soorten/beeld";
import { ApparatenScherm } from "./ApparatenScherm";
import { apparaatLijst, BLIJFT_HIER, schoonCode, statusKaart } from "./apparaten";

const T = Date.now();
const ik: Apparaat = { id: "a", naam: "Werk-pc", platform: "windows", gezien: T, live: true, ik: true };
const telefoon: Apparaat = { id: "b", naam: "iPhone van Sam", platform: "ios", gezien: T - 60_000, live: true, ik: false };
const laptop: Apparaat = { id: "c", naam: "MacBook Air", platform: "macos", gezien: T - 86_400_000, live: false, ik: false };
const los: Beeld["sync"] = { gekoppeld: false, status: "uit", apparaten: [], laatsteSync: null, wachtend: 0, blijftHier: [], verzoek: null };
const groep = (deel: Partial<Beeld["sync"]> = {}): Beeld["sync"] => ({ ...los, gekoppeld: true, status: "live", apparaten: [ik, telefoon, laptop], laatsteSync: T - 5000, ...deel });
const met = (sync: Beeld["sync"]) => {
  const b = beeldMet({ voorkeuren: { apparaatNaam: "Werk-pc" }, slot: { kluisDicht: false } });
  b.sync = sync;
  return b;
};
const scherm = () => <ApparatenScherm actie={null} klaar={() => {}} />;
const veld = () => screen.getByRole("textbox", { name: "Code van het nieuwe apparaat, acht tekens" });

describe("the devices screen by group status and request status", () => {
  it.each<[string, Beeld["sync"], string, string[]]>([
    ["no group, no request", los, "Eén vlam op al je apparaten", ["Sluit aan bij je vuur"]],
    ["a request waits", { ...los, verzoek: { code: "K7QM4XRT", verloopt: T + 9 * 60_000 } }, "Wacht op goedkeuring", ["Annuleer"]],
    ["a request waits while coupled elsewhere", { ...groep(), verzoek: { code: "K7QM4XRT", verloopt: T + 30_000 } }, "Wacht op goedkeuring", ["Annuleer"]],
    ["live with others", groep(), "Alles loopt gelijk", ["Werk nu bij", "Verlaat dit vuur", "Wis het hele vuur"]],
    ["live alone", groep({ apparaten: [ik] }), "Je vuur brandt", ["Werk nu bij"]],
    ["synced", groep({ status: "bij" }), "Bijgewerkt zojuist", ["Werk nu bij"]],
    ["offline", groep({ status: "offline", wachtend: 3 }), "Geen verbinding", ["Werk nu bij"]],
    ["connecting", groep({ status: "bezig" }), "Verbinden met je vuur", ["Verlaat dit vuur"]],
  ])("%s shows %s", async (_, sync, tekst, knoppen) => {
    await toon(met(sync), scherm());
    screen.getByText(tekst);
    for (const k of knoppen) screen.getByRole("button", { name: k });
  });

  it.each([
    ["live", false, null, 0, "Alles loopt gelijk", "Wat je hier doet, zie je op je andere apparaten terug."],
    ["live", true, null, 0, "Je vuur brandt", "Nog alleen deze computer. Laat hieronder een apparaat toe."],
    ["bij", false, "3 min geleden", 0, "Bijgewerkt 3 min geleden", "Torvel kijkt vanzelf of er iets nieuws is."],
    ["bij", false, null, 0, "Bijgewerkt", "Torvel kijkt vanzelf of er iets nieuws is."],
    ["offline", false, null, 0, "Geen verbinding", "Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan."],
    ["offline", false, null, 1, "Geen verbinding", "Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan. Er staat 1 wijziging klaar."],
    ["offline", true, null, 4, "Geen verbinding", "Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan. Er staan 4 wijzigingen klaar."],
    ["bezig", false, null, 0, "Verbinden met je vuur", "Hier kun je gewoon doorwerken."],
  ] as const)("status %s (alone %s, %s, %s waiting)", (status, alleen, gezien, wachtend, titel, tekst) => {
    expect(statusKaart(status, alleen, gezien, wachtend)).toMatchObject({ titel, tekst });
  });

  // A section past what the group keeps stays here: the screen says which and why for as long as
  // the snapshot does, and no longer counts it among what the devices share.
  const LIJST = BLIJFT_HIER.bureaublad!;
  const INSTELLINGEN = BLIJFT_HIER.config!;
  it.each<[string, Beeld["sync"], string, string[]]>([
    ["live, shared", groep(), "Alles loopt gelijk", []],
    ["live, the list stays here", groep({ blijftHier: ["bureaublad"] }), "Al het andere loopt gelijk", ["bureaublad"]],
    ["live, the settings stay here", groep({ blijftHier: ["config"] }), "Al het andere loopt gelijk", ["config"]],
    ["live, both stay here", groep({ blijftHier: ["config", "bureaublad"] }), "Al het andere loopt gelijk", ["config", "bureaublad"]],
    ["live alone, the list stays here", groep({ apparaten: [ik], blijftHier: ["bureaublad"] }), "Je vuur brandt", ["bureaublad"]],
    ["synced, the settings stay here", groep({ status: "bij", blijftHier: ["config"] }), "Bijgewerkt zojuist", ["config"]],
    ["offline, the list stays here", groep({ status: "offline", blijftHier: ["bureaublad"] }), "Geen verbinding", ["bureaublad"]],
    ["offline, the settings stay here", groep({ status: "offline", blijftHier: ["config"] }), "Geen verbinding", ["config"]],
  ])("%s", async (_, sync, titel, hier) => {
    await toon(met(sync), scherm());
    screen.getByText(titel);
    if (hier.length > 0) expect(screen.queryByText("Alles loopt gelijk")).toBeNull();
    const delen = within(screen.getByRole("heading", { name: "Wat je apparaten delen" }).parentElement!);
    const blijft = within(screen.getByRole("heading", { name: "Wat blijft waar het is" }).parentElement!);
    for (const [naam, sectie] of [["bureaublad", LIJST], ["config", INSTELLINGEN]] as const) {
      const blijftHier = hier.includes(naam);
      expect(screen.queryAllByText(sectie.zin, { exact: false }), naam).toHaveLength(blijftHier ? 1 : 0);
      expect(delen.queryByText(sectie.gedeeld), naam).toEqual(blijftHier ? null : expect.anything());
      expect(blijft.queryByText(sectie.hier), naam).toEqual(blijftHier ? expect.anything() : null);
    }
    // The rest is shared as ever.
    for (const x of ["De ronde die loopt", "Je scroll-tegoed", "Je rondes en je reeks"]) delen.getByText(x, { exact: false });
  });

  it("the waiting card shows the request's code in letters and QR, counts down and cancels", async () => {
    const r = await toon(met({ ...los, verzoek: { code: "K7QM4XRT", verloopt: T + 45_000 } }), scherm());
    screen.getByRole("img", { name: "Code K 7 Q M 4 X R T" });
    screen.getByRole("img", { name: "QR-code om deze computer aan te sluiten" });
    expect(screen.getByRole("timer").className).toContain("accent");
    fireEvent.click(screen.getByRole("button", { name: "Annuleer" }));
    expect(r.namen()).toEqual(["annuleer_code"]);
  });

  it("a closed vault keeps joining quiet and says why", async () => {
    const b = met(los);
    b.slot.kluisDicht = true;
    await toon(b, scherm());
    screen.getByText("De kluis is dicht. Aansluiten kan tijdens een openingstijd.", { exact: false });
    expect(screen.getByRole("button", { name: "Sluit aan bij je vuur" }).className).toContain("stil");
  });
});

describe("the code", () => {
  it.each([
    ["k7qm-4xrt", "K7QM4XRT", false],
    ["torvel://koppel/K7QM4XRT", "K7QM4XRT", false],
    ["Mijn code: torvel://KOPPEL/k7qm4xrt", "K7QM4XRT", false],
    ["K7QO", "K7Q", true],
    ["10", "", true],
    ["ab cd ef gh jk", "ABCDEFGH", false],
    ["é!?", "", false],
  ])("schoonCode(%s)", (tekst, code, vreemd) => expect(schoonCode(tekst)).toEqual({ code, vreemd }));

  it("a pasted pairing address fills the boxes and looks the device up at once", async () => {
    const r = await toon(met(los), scherm(), { bekijk_code: () => ({ naam: "Thuis-pc", platform: "windows" }) });
    await act(async () => fireEvent.paste(veld(), { clipboardData: { getData: () => "torvel://koppel/WW2345AB" } }));
    expect(r.oproepen.find((o) => o.naam === "bekijk_code")?.args).toEqual({ code: "WW2345AB" });
    screen.getByText("Thuis-pc wil aansluiten");
  });

  it("a letter O gives the hint and is not entered", async () => {
    await toon(met(los), scherm());
    fireEvent.change(veld(), { target: { value: "ABO" } });
    expect((veld() as HTMLInputElement).value).toBe("AB");
    screen.getByText("In een code komen de letters I en O en de cijfers 0 en 1 niet voor.");
  });

  it("letters typed before the frame after a click keep the caret behind them", async () => {
    await toon(met(los), scherm());
    const frames: FrameRequestCallback[] = [];
    const rAF = vi.spyOn(window, "requestAnimationFrame").mockImplementation((f) => frames.push(f));
    try {
      const v = veld() as HTMLInputElement;
      fireEvent.click(v);
      fireEvent.change(v, { target: { value: "ZBY" } });
      for (const f of frames.splice(0)) f(0);
      expect([v.selectionStart, v.selectionEnd]).toEqual([3, 3]);
    } finally {
      rAF.mockRestore();
    }
  });

  it("only the answer to the latest look-up counts", async () => {
    const wachtend: ((w: unknown) => void)[] = [];
    await toon(met(los), scherm(), { bekijk_code: () => new Promise((los) => wachtend.push(los)) });
    fireEvent.change(veld(), { target: { value: "AAAAAAAA" } });
    fireEvent.change(veld(), { target: { value: "BBBBBBBB" } });
    await act(async () => wachtend[1]!({ naam: "Tweede", platform: "macos" }));
    await act(async () => wachtend[0]!({ naam: "Eerste", platform: "ios" }));
    screen.getByText("Tweede wil aansluiten");
    expect(screen.queryByText("Eerste wil aansluiten")).toBeNull();
  });

  it("an unknown code shows the program's sentence with a retry; admitting names the device from the reply", async () => {
    let bestaat = false;
    const r = await toon(met(groep()), scherm(), {
      bekijk_code: () => {
        if (!bestaat) throw "Die code klopt niet of is verlopen.";
        return { naam: "Thuis-pc", platform: "windows" };
      },
      keur_code: () => "Thuis-pc van Sam",
    });
    await act(async () => fireEvent.change(veld(), { target: { value: "WW2345AB" } }));
    screen.getByText("Die code klopt niet of is verlopen.");
    expect(veld().getAttribute("aria-invalid")).toBe("true");
    bestaat = true;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Probeer opnieuw" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Laat toe" })));
    expect(r.oproepen.find((o) => o.naam === "keur_code")?.args).toEqual({ code: "WW2345AB" });
    screen.getByText("Thuis-pc van Sam zit nu in je vuur");
    expect((veld() as HTMLInputElement).value).toBe("");
  });
});

describe("the group", () => {
  it("lists this computer first, then live devices, and adds it when the service does not list it", () => {
    const lijst = apparaatLijst(groep({ status: "bij", apparaten: [laptop, telefoon] }), new Set(), "Werk-pc", "windows", T);
    expect(lijst.map((a) => [a.id, a.isLive])).toEqual([
      ["ik", false],
      ["b", true],
      ["c", false],
    ]);
  });

  it("a removed device disappears at once, before the next snapshot, with a toast", async () => {
    const r = await toon(met(groep()), scherm());
    screen.getByText("3 apparaten");
    fireEvent.click(screen.getByRole("button", { name: "Haal MacBook Air eruit" }));
    const blad = screen.getByRole("dialog", { name: "Uit je vuur halen?" });
    await act(async () => fireEvent.click(within(blad).getByRole("button", { name: "Haal uit je vuur" })));
    expect(r.oproepen.find((o) => o.naam === "verwijder_apparaat")?.args).toEqual({ apparaat: "c" });
    expect(screen.queryByText("MacBook Air")).toBeNull();
    screen.getByText("2 apparaten");
    expect(screen.getByRole("status").textContent).toBe("MacBook Air is uit je vuur gehaald.");
  });

  it.each([
    ["removed here", true],
    ["gone from the group elsewhere", false],
  ])("a just-admitted device that is %s no longer shows as admitted", async (_, hier) => {
    const laptopB: Apparaat = { id: "d", naam: "Laptop-B", platform: "windows", gezien: T, live: true, ik: false };
    const r = await toon(met(groep({ apparaten: [ik] })), scherm(), { bekijk_code: () => ({ naam: "Laptop-B", platform: "windows" }), keur_code: () => "Laptop-B" });
    await act(async () => fireEvent.change(veld(), { target: { value: "WW2345AB" } }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Laat toe" })));
    // Before the group lists it, and while it does, the line stays.
    screen.getByText("Laptop-B zit nu in je vuur");
    await r.zend("beeld", met(groep({ apparaten: [ik, laptopB] })));
    screen.getByText("Laptop-B zit nu in je vuur");
    if (hier) {
      fireEvent.click(screen.getByRole("button", { name: "Haal Laptop-B eruit" }));
      await act(async () => fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Haal uit je vuur" })));
    } else await r.zend("beeld", met(groep({ apparaten: [ik] })));
    screen.getByText("Nog alleen deze computer. Laat hieronder een apparaat toe.");
    expect(screen.queryByText("Laptop-B zit nu in je vuur")).toBeNull();
  });

  it("a device that was no longer in the group disappears too, with the program's reason", async () => {
    const reden = "Dat apparaat zit al niet meer in je vuur.";
    await toon(met(groep()), scherm(), { verwijder_apparaat: () => reden });
    fireEvent.click(screen.getByRole("button", { name: "Haal MacBook Air eruit" }));
    const blad = screen.getByRole("dialog", { name: "Uit je vuur halen?" });
    await act(async () => fireEvent.click(within(blad).getByRole("button", { name: "Haal uit je vuur" })));
    expect(screen.queryByText("MacBook Air")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe(reden);
  });

  it("renames with the trimmed text, and not when unchanged", async () => {
    const r = await toon(met(groep()), scherm());
    fireEvent.click(screen.getByRole("button", { name: "Werk-pc. Wijzig de naam van deze computer" }));
    const naam = screen.getByRole("textbox", { name: "Naam van deze computer" });
    fireEvent.keyDown(naam, { key: "Enter" });
    expect(r.namen()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Werk-pc. Wijzig de naam van deze computer" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Naam van deze computer" }), { target: { value: "  Zolder-pc " } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Naam van deze computer" }), { key: "Enter" });
    expect(r.oproepen.find((o) => o.naam === "hernoem_apparaat")?.args).toEqual({ naam: "Zolder-pc" });
  });

  it.each([
    ["Verlaat dit vuur", "Dit vuur verlaten?", "verlaat_vuur", "Deze computer heeft je vuur verlaten. Wat hier staat blijft staan."],
    ["Wis het hele vuur", "Het hele vuur wissen?", "wis_vuur", "Je vuur is gewist. Wat hier staat blijft staan."],
  ])("%s asks first, then sends and confirms", async (knop, vraag, opdracht, toast) => {
    const r = await toon(met(groep()), scherm());
    fireEvent.click(screen.getByRole("button", { name: knop }));
    await act(async () => fireEvent.click(within(screen.getByRole("dialog", { name: vraag })).getByRole("button", { name: knop })));
    expect(r.namen()).toEqual([opdracht]);
    expect(screen.getByRole("status").textContent).toBe(toast);
  });
});
