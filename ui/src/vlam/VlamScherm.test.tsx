import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { tijdTekst } from "../bron/tekstvormen";
import { beeldMet, metLijst, toon } from "../proef/brug";
import * as sommen from "./sommen";
import { SleutelBlad } from "./SleutelBlad";
import { VerzilverBlad } from "./VerzilverBlad";
import { VlamScherm } from "./VlamScherm";

const T = Date.now();
const rust = { staat: { phase: "atHearth" as const, roundStartedAt: null, roundEndsAt: null, pauseEndsAt: null } };
const schema = beeldMet({ ...rust, vandaag: { sleutels: 0 }, slot: { reden: { soort: "gesloten", open: null }, sleutelBlokkade: null, sommenVoorSleutel: 3 } });

describe("VlamScherm", () => {
  it("runs the next round only after the pause was skipped, and shows a refusal as a warning toast", async () => {
    const volgorde: string[] = [];
    const b = beeldMet({ pauzeActief: true, staat: { phase: "atHearth", roundStartedAt: null, roundEndsAt: null, pauseEndsAt: T + 300_000 } });
    await toon(b, <VlamScherm actie={null} klaar={() => {}} />, {
      sla_pauze_over: () => void volgorde.push("sla_pauze_over"),
      start_ronde: () => {
        volgorde.push("start_ronde");
        throw "Er wordt een update geïnstalleerd.";
      },
    });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Start volgende ronde" })));
    expect(volgorde).toEqual(["sla_pauze_over", "start_ronde"]);
    expect(screen.getByRole("status").textContent).toBe("Er wordt een update geïnstalleerd.");
    expect(screen.getByRole("status").className).toContain("waarschuwing");
  });

  it.each([
    ["the lock sentence", false, "Dicht tot je ronde klaar is."],
    ["the vault sentence while the vault is closed", true, "Kluis: wijzigen kan tijdens een openingstijd."],
  ])("the lock card shows %s", async (_, kluisDicht, zin) => {
    await toon(beeldMet({ slot: { kluisDicht } }), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText("Slot · 1 website en 1 app")).toBeTruthy();
    expect(screen.getByText(zin)).toBeTruthy();
  });

  it("the lock card counts the block list the snapshot names, which comes apart from it", async () => {
    await toon(beeldMet({ bureaublad: metLijst(["a.nl", "b.nl", "B.nl"], ["a.nl", "b.nl", "b.nl"]) }), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText("Slot · 2 websites en 1 app")).toBeTruthy();
  });

  it.each([
    ["a day streak of 2 with one round in a row shows the chip", 2, 1, "Dagreeks: 2 dagen op rij", null],
    ["three rounds in a row on the first day show the day's rounds", 1, 3, null, "2 rondes vandaag"],
  ])("the head row counts days: %s", async (_, dagReeks, streak, chip, stil) => {
    await toon(beeldMet({ ...rust, dagReeks, staat: { ...rust.staat, streak }, vandaag: { rounds: 2 } }), <VlamScherm actie={null} klaar={() => {}} />);
    if (chip) expect(screen.getByLabelText(chip).textContent).toBe(`${dagReeks} dagen op rij`);
    else expect(screen.queryByText(/dagen op rij/)).toBeNull();
    if (stil) expect(screen.getByText(stil)).toBeTruthy();
  });

  it("asks before putting the flame out", async () => {
    const r = await toon(beeldMet(), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByRole("timer", { name: "Resterende tijd" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Doof de vlam" }));
    expect(r.namen()).toEqual([]);
    fireEvent.click(screen.getAllByRole("button", { name: "Doof de vlam" }).at(-1)!);
    expect(r.namen()).toEqual(["doof"]);
  });

  it("sends the whole configuration with a new focus length", async () => {
    const b = beeldMet({ ...rust, staat: { ...rust.staat, config: { focusMinutes: 30 } } });
    const r = await toon(b, <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getAllByRole("radio").map((k) => k.textContent)).toEqual(["15m", "25m", "30m", "45m"]);
    fireEvent.click(screen.getByRole("radio", { name: "45m" }));
    expect(r.oproepen.find((o) => o.naam === "wijzig_config")?.args).toEqual({ config: { ...b.staat.config, focusMinutes: 45 } });
  });

  it.each([
    ["opening times without a blockade open the key dialog", schema, true],
    ["earning mode only clears the action", beeldMet({ ...rust, staat: { ...rust.staat, config: { slotModus: "verdienen" } }, slot: { reden: { soort: "altijd" }, sleutelBlokkade: null } }), false],
  ])("the action sleutel: %s", async (_, b, open) => {
    const klaar = vi.fn();
    await toon(b, <VlamScherm actie="sleutel" klaar={klaar} />);
    expect(klaar).toHaveBeenCalledOnce();
    expect(screen.queryByRole("dialog", { name: "Sleutel" }) !== null).toBe(open);
  });
});

describe("the side column follows the lock as it binds here", () => {
  // Settings of this device's own that earn credit, with 10 minutes of it, and opening times of their own.
  const eigen = { ...rust, tegoedMinuten: 10, verdientTegoed: true, scrollActief: false, staat: { ...rust.staat, config: { slotModus: "verdienen" as const }, scrollStartedAt: null, scrollEndsAt: null } };
  const eigenOpening = T + 2 * 3_600_000;
  const vuurOpening = T + 5 * 3_600_000;

  it("where a group's closed vault binds them: the vault's card, the vault's opening, no credit to spend", async () => {
    const slot = { reden: { soort: "gesloten" as const, open: vuurOpening }, hier: { soort: "gesloten" as const, open: vuurOpening }, kluisDicht: false, sleutelBlokkade: { soort: "kluis" as const }, volgendTijdvakStart: eigenOpening, lopendTijdvakEinde: null };
    await toon(beeldMet({ ...eigen, slot }), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText("Kluis dicht")).toBeTruthy();
    expect(screen.getByText(`Open om ${tijdTekst(vuurOpening)}. Geen sleutel, dat was de afspraak.`)).toBeTruthy();
    expect(screen.queryByText("Verzilver")).toBeNull();
    expect(screen.queryByLabelText(/Scroll-tegoed/)).toBeNull();
  });

  it("where their own settings decide: the credit, to spend", async () => {
    const slot = { reden: { soort: "altijd" as const }, hier: { soort: "altijd" as const }, kluisDicht: false, sleutelBlokkade: { soort: "nietNodig" as const }, volgendTijdvakStart: eigenOpening, lopendTijdvakEinde: null };
    await toon(beeldMet({ ...eigen, slot }), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText("Verzilver")).toBeTruthy();
    expect(screen.getByLabelText("Scroll-tegoed: 10 minuten. Klik om te verzilveren.")).toBeTruthy();
    expect(screen.queryByText("Kluis dicht")).toBeNull();
  });

  it("a key card names the lock's next opening, also where this device's own settings open sooner", async () => {
    const slot = { reden: { soort: "gesloten" as const, open: vuurOpening }, sleutelBlokkade: null, sommenVoorSleutel: 3, volgendTijdvakStart: eigenOpening };
    await toon(beeldMet({ ...rust, scrollActief: false, staat: { ...rust.staat, config: { slotModus: "schema" }, scrollEndsAt: null }, slot }), <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText("Sleutel · 3 sommen")).toBeTruthy();
    expect(screen.getByText(`Open om ${tijdTekst(vuurOpening)}.`)).toBeTruthy();
  });
});

describe("SleutelBlad", () => {
  it("takes the key after the third right answer, a wrong one in between", async () => {
    const som = { tekst: "3 \u00d7 4", spreek: "3 keer 4", antwoord: 12 };
    vi.spyOn(sommen, "maakSom").mockReturnValue(som);
    vi.spyOn(sommen, "nieuweSom").mockReturnValue(som);
    const sluit = vi.fn();
    const r = await toon(schema, <SleutelBlad sluit={sluit} />);
    const veld = screen.getByRole("textbox", { name: "Antwoord op 3 keer 4" });
    const typ = (t: string) => fireEvent.change(veld, { target: { value: t } });
    typ("12");
    expect(screen.getByText("Sleutel · som 2 van 3")).toBeTruthy();
    typ("7");
    expect(screen.getByText("Sleutel · som 2 van 3")).toBeTruthy();
    fireEvent.keyDown(veld, { key: "Enter" });
    expect(screen.getByText("Niet goed; nieuwe som. Rustig aan, het is geen race.")).toBeTruthy();
    typ("12");
    expect(r.namen()).toEqual([]);
    await act(async () => typ("12"));
    expect(r.namen()).toEqual(["start_sleutel"]);
    expect(screen.getByRole("heading", { name: "Sleutel gehaald" })).toBeTruthy();
    // Done: Enter closes it at once.
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", cancelable: true })));
    expect(sluit).toHaveBeenCalledOnce();
    vi.restoreAllMocks();
  });

  it("names the length of the key that runs, where it is shorter than the key time here", async () => {
    vi.spyOn(sommen, "maakSom").mockReturnValue({ tekst: "3 \u00d7 4", spreek: "3 keer 4", antwoord: 12 });
    const uur = beeldMet({ ...rust, vandaag: { sleutels: 0 }, staat: { ...rust.staat, config: { sleutelMinuten: 60 } }, slot: { reden: { soort: "gesloten", open: null }, sleutelBlokkade: null, sommenVoorSleutel: 1 } });
    const r = await toon(uur, <SleutelBlad sluit={() => {}} />);
    await act(async () => fireEvent.change(screen.getByRole("textbox"), { target: { value: "12" } }));
    expect(r.namen()).toEqual(["start_sleutel"]);
    r.zend("beeld", beeldMet({ ...rust, staat: { ...rust.staat, config: { sleutelMinuten: 60 }, scrollStartedAt: T, scrollEndsAt: T + 5 * 60_000 } }));
    expect(document.querySelector(".chip.goud")?.textContent).toBe("Het slot is 5 min open");
    vi.restoreAllMocks();
  });

  it.each([
    ["a round", { reden: { soort: "ronde" as const, tot: T + 60_000 }, sleutelBlokkade: { soort: "vlamBrandt" as const } }, "De vlam brandt. Tijdens een ronde is er geen sleutel."],
    ["a vault that closed, here or the group's", { reden: { soort: "gesloten" as const, open: null }, sleutelBlokkade: { soort: "kluis" as const } }, "Kluis dicht. Geen sleutel; dat was de afspraak."],
    ["an opening time that began", { reden: null, sleutelBlokkade: { soort: "nietNodig" as const } }, "Het slot is open. Er is nu geen sleutel nodig."],
  ])("closes with the sentence of a blockade that arrives meanwhile: %s", async (_, slot, zin) => {
    const sluit = vi.fn();
    const r = await toon(schema, <SleutelBlad sluit={sluit} />);
    r.zend("beeld", beeldMet({ ...rust, slot }));
    expect(sluit).toHaveBeenCalled();
    expect(screen.getByRole("status").textContent).toBe(zin);
  });

  it("keeps only digits and ignores pasted text", async () => {
    // A sum whose answer is not 1, which would count at once and empty the field.
    vi.spyOn(sommen, "maakSom").mockReturnValue({ tekst: "3 \u00d7 4", spreek: "3 keer 4", antwoord: 12 });
    await toon(schema, <SleutelBlad sluit={() => {}} />);
    const veld = screen.getByRole("textbox") as HTMLInputElement;
    fireEvent.change(veld, { target: { value: "a1" } });
    expect(veld.value).toBe("1");
    expect(fireEvent.paste(veld)).toBe(false);
    vi.restoreAllMocks();
  });
});

describe("VerzilverBlad", () => {
  it("opens the lock for the chosen minutes and closes", async () => {
    const sluit = vi.fn();
    const r = await toon(beeldMet({ tegoedMinuten: 7 }), <VerzilverBlad sluit={sluit} />);
    expect(screen.getAllByRole("radio").map((k) => [k.textContent, k.getAttribute("aria-checked")])).toEqual([
      ["5", "false"],
      ["Alles", "true"],
    ]);
    fireEvent.click(screen.getByRole("radio", { name: "5" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Open het slot 5 min" })));
    expect(r.oproepen.find((o) => o.naam === "start_scroll")?.args).toEqual({ minuten: 5 });
    expect(sluit).toHaveBeenCalled();
  });

  it.each([
    [10, "10", 10],
    [25, "10", 10],
    [3, null, 3],
  ])("opened without credit, %i minutes arriving choose as opening with them would", async (tegoed, pil, minuten) => {
    const r = await toon(beeldMet({ tegoedMinuten: 0 }), <VerzilverBlad sluit={() => {}} />);
    screen.getByRole("heading", { name: "Nog geen tegoed" });
    r.zend("beeld", beeldMet({ tegoedMinuten: tegoed }));
    expect(screen.getByRole("button", { name: `Open het slot ${minuten} min` })).toBeTruthy();
    expect(screen.queryByRole("radio", { checked: true })?.textContent ?? null).toBe(pil);
  });

  it("keeps the user's choice when credit changes", async () => {
    const r = await toon(beeldMet({ tegoedMinuten: 7 }), <VerzilverBlad sluit={() => {}} />);
    fireEvent.click(screen.getByRole("radio", { name: "5" }));
    r.zend("beeld", beeldMet({ tegoedMinuten: 17 }));
    expect(screen.getByRole("radio", { name: "5" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("button", { name: "Open het slot 5 min" })).toBeTruthy();
  });

  it("without credit explains how to earn it", async () => {
    await toon(beeldMet({ tegoedMinuten: 0 }), <VerzilverBlad sluit={() => {}} />);
    expect(screen.getByText("Eén gehaalde focusronde levert 10 minuten scroll-tijd op.")).toBeTruthy();
  });
});
