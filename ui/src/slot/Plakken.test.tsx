import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { beeldMet, metLijst, toon } from "../proef/brug";
import { aantalTekst, GROTE_PLAK } from "./plakken";
import { SlotScherm } from "./SlotScherm";

// The add box with a channel that takes 4 KB per message, and a program that answers each part
// when the test says so.
async function openMetDelen(weiger?: (deel: string[]) => string | null) {
  const wachtend: (() => void)[] = [];
  const r = await toon(beeldMet({ slot: { kluisDicht: false, hier: null }, bureaublad: metLijst(["oud.nl"]) }), <SlotScherm actie={null} klaar={() => {}} />, {
    sites_erbij: (args) => {
      const deel = (args?.invoer ?? []) as string[];
      return new Promise((los, nee) =>
        wachtend.push(() => {
          const fout = weiger?.(deel);
          if (fout) nee(fout);
          else los(deel);
        }),
      );
    },
  });
  r.b.maxBericht = () => 4096;
  const veld = screen.getByLabelText("Voeg een website toe") as HTMLInputElement;
  const volgende = () => act(async () => wachtend.shift()!());
  const plak = (regels: string[]) => {
    fireEvent.change(veld, { target: { value: regels.join(" ") } });
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
  };
  const delen = () => r.oproepen.filter((o) => o.naam === "sites_erbij").map((o) => o.args!.invoer as string[]);
  const regel = () => document.querySelector(".slot-plak p")!.textContent;
  return { r, veld, volgende, plak, delen, regel, wachtend };
}

const REGELS = Array.from({ length: 1000 }, (_, i) => `site-${i}.voorbeeld.nl`);

describe("a paste in the add box", () => {
  it("goes in part after part, each within the channel's bound, showing how far it got and what it added", async () => {
    const { veld, volgende, plak, delen, regel } = await openMetDelen();
    plak(["oud.nl", ...REGELS]);
    await act(async () => {});
    const balk = screen.getByRole("progressbar", { name: "Websites toevoegen" }) as HTMLProgressElement;
    expect([balk.value, balk.max]).toEqual([0, 1001]);
    expect(regel()).toBe("Bezig met toevoegen: 0 van 1.001 websites…");
    expect(screen.getByRole("button", { name: "Voeg toe" }).hasAttribute("disabled")).toBe(true);
    // One part at a time: the next goes once the one before was taken.
    expect(delen()).toHaveLength(1);
    await volgende();
    expect(delen()).toHaveLength(2);
    expect(balk.value).toBe(delen()[0]!.length);
    expect(regel()).toBe(`Bezig met toevoegen: ${delen()[0]!.length} van 1.001 websites…`);
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().length).toBeGreaterThan(5);
    expect(delen().flat()).toEqual(["oud.nl", ...REGELS]);
    for (const deel of delen()) {
      const bericht = JSON.stringify({ id: 1e15, opdracht: "sites_erbij", args: JSON.stringify({ invoer: deel }) });
      expect(new TextEncoder().encode(bericht).length).toBeLessThanOrEqual(4096);
    }
    expect(regel()).toBe("1.000 nieuwe websites staan op de lijst.");
    expect(veld.value).toBe("");
  });

  it.each([
    ["the field keeps a short rest", 500, (rest: string[]) => ({ veld: rest.join(" "), wacht: "" })],
    ["a long rest waits beside the field", 1000, (rest: string[]) => ({ veld: "", wacht: ` ${rest.length} websites geplakt, klaar om toe te voegen.` })],
  ])("stops at a refusal: what went in stays, %s, and the toast and the line say why", async (_, aantal, verwacht) => {
    const { veld, volgende, plak, delen, regel } = await openMetDelen((deel) => (deel.includes("site-300.voorbeeld.nl") ? "Dat lukte niet." : null));
    plak(REGELS.slice(0, aantal));
    while (!screen.queryByRole("status")) await volgende();
    expect(screen.getByRole("status").textContent).toBe("Dat lukte niet.");
    const erin = delen().slice(0, -1).flat().length;
    const rest = REGELS.slice(erin, aantal);
    // The line stays once the toast is gone.
    expect(regel()).toBe(`Gestopt na ${erin} van ${aantalTekst(aantal)}: ${erin} nieuwe websites staan op de lijst. Dat lukte niet.${verwacht(rest).wacht}`);
    expect(veld.value).toBe(verwacht(rest).veld);
    expect(screen.queryByRole("progressbar")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    await act(async () => {});
    expect(delen().at(-1)![0]).toBe(rest[0]);
  });

  it("a refusal of one call is said beside the field too", async () => {
    const { veld, volgende, delen, regel } = await openMetDelen(() => "Dat is te veel.");
    fireEvent.change(veld, { target: { value: "a.nl b.nl" } });
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    await volgende();
    expect(delen()).toEqual([["a.nl", "b.nl"]]);
    expect(regel()).toBe("Dat is te veel.");
    expect(veld.value).toBe("a.nl b.nl");
  });

  it("a long paste waits beside the field, goes in with the field's own text, and can be let go", async () => {
    const { veld, volgende, delen, regel } = await openMetDelen();
    const lang = REGELS.join("\n");
    expect(lang.length).toBeGreaterThan(GROTE_PLAK);
    fireEvent.paste(veld, { clipboardData: { getData: () => lang } });
    expect(veld.value).toBe("");
    expect(regel()).toBe("1.000 websites geplakt, klaar om toe te voegen.");
    fireEvent.click(screen.getByRole("button", { name: "Laat weg" }));
    expect(regel()).toBe("");
    expect(screen.getByRole("button", { name: "Voeg toe" }).hasAttribute("disabled")).toBe(true);

    fireEvent.paste(veld, { clipboardData: { getData: () => lang } });
    fireEvent.change(veld, { target: { value: "getypt.nl" } });
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().flat()).toEqual([...REGELS, "getypt.nl"]);
    expect(regel()).toBe("1.001 nieuwe websites staan op de lijst.");
    expect(veld.value).toBe("");
    // A short paste goes into the field as usual.
    fireEvent.paste(veld, { clipboardData: { getData: () => "kort.nl" } });
    expect(regel()).toBe("1.001 nieuwe websites staan op de lijst.");
  });

  // Text that comes in without a paste: typed or inserted at once (data), dropped (a transfer),
  // or put there by the browser's autofill, which says nothing before.
  it.each([
    ["inserted", (veld: HTMLInputElement, tekst: string) => veld.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: tekst, bubbles: true, cancelable: true }))],
    [
      "dropped",
      (veld: HTMLInputElement, tekst: string) => {
        const e = new InputEvent("beforeinput", { inputType: "insertFromDrop", bubbles: true, cancelable: true });
        Object.defineProperty(e, "dataTransfer", { value: { getData: (soort: string) => (soort === "text/plain" ? tekst : "") } });
        return veld.dispatchEvent(e);
      },
    ],
    ["filled in", (veld: HTMLInputElement, tekst: string) => void fireEvent.change(veld, { target: { value: `getypt.nl ${tekst}` } })],
  ])("a long text %s waits beside the field as a paste does", async (hoe, zet) => {
    const { veld, volgende, delen, regel } = await openMetDelen();
    if (hoe !== "filled in") fireEvent.change(veld, { target: { value: "getypt.nl" } });
    // A text field keeps no line breaks.
    const lang = REGELS.join(" ");
    await act(async () => void (hoe === "filled in" ? zet(veld, lang) : expect(zet(veld, lang)).toBe(false)));
    expect(veld.value).toBe(hoe === "filled in" ? "" : "getypt.nl");
    const wacht = hoe === "filled in" ? 1001 : 1000;
    expect(regel()).toBe(`${aantalTekst(wacht)} websites geplakt, klaar om toe te voegen.`);
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().flat().sort()).toEqual(["getypt.nl", ...REGELS].sort());
    expect(veld.value).toBe("");
  });

  // However a long text comes, it takes the place of what is selected in the field, as typing
  // does: what was selected neither stays in the field nor goes in with it.
  const lang = REGELS.join(" ");
  const ZO: [string, (veld: HTMLInputElement) => unknown][] = [
    ["pasted", (veld) => fireEvent.paste(veld, { clipboardData: { getData: () => lang } })],
    ["inserted", (veld) => veld.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: lang, bubbles: true, cancelable: true }))],
    [
      "dropped",
      (veld) => {
        const e = new InputEvent("beforeinput", { inputType: "insertFromDrop", bubbles: true, cancelable: true });
        Object.defineProperty(e, "dataTransfer", { value: { getData: (soort: string) => (soort === "text/plain" ? lang : "") } });
        return veld.dispatchEvent(e);
      },
    ],
  ];
  it.each(ZO.flatMap(([hoe, zet]) =>
    (
      [
        ["all of the field", [0, 14], "", []],
        ["one site in it", [5, 9], "a.nl  c.nl", ["a.nl", "c.nl"]],
        ["nothing, the caret in the middle", [5, 5], "a.nl b.nl c.nl", ["a.nl", "b.nl", "c.nl"]],
      ] as const
    ).map(([wat, selectie, veldNa, getypt]) => [hoe, wat, zet, selectie, veldNa, getypt] as const),
  ))("%s over %s: the selection is replaced", async (_, __, zet, selectie, veldNa, getypt) => {
    const { veld, volgende, delen, regel } = await openMetDelen();
    fireEvent.change(veld, { target: { value: "a.nl b.nl c.nl" } });
    veld.setSelectionRange(selectie[0], selectie[1]);
    await act(async () => void zet(veld));
    expect(veld.value).toBe(veldNa);
    expect([veld.selectionStart, veld.selectionEnd]).toEqual([selectie[0], selectie[0]]);
    expect(regel()).toBe("1.000 websites geplakt, klaar om toe te voegen.");
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().flat()).toEqual([...REGELS, ...getypt]);
  });

  // Undo takes back the last long text held, and gives the field back as it was before it came; it
  // never takes the typing before a hold while the hold stays. What is typed after a hold is the
  // browser's to undo first.
  const ctrlZ = (veld: HTMLInputElement) => fireEvent.keyDown(veld, { key: "z", ctrlKey: true });
  const menuOngedaan = (veld: HTMLInputElement) => !veld.dispatchEvent(new InputEvent("beforeinput", { inputType: "historyUndo", bubbles: true, cancelable: true }));
  it.each(
    ZO.flatMap(([hoe, zet]) => [
      [hoe, "Ctrl+Z", zet, (veld: HTMLInputElement) => !ctrlZ(veld)] as const,
      [hoe, "undo from the menu", zet, menuOngedaan] as const,
    ]),
  )("%s, then %s: the hold goes and the field is as before", async (_, __, zet, ongedaan) => {
    const { veld, regel } = await openMetDelen();
    fireEvent.change(veld, { target: { value: "getypt.nl" } });
    veld.setSelectionRange(0, 6);
    await act(async () => void zet(veld));
    expect(veld.value).toBe(".nl");
    // A second hold over the field as the first left it.
    veld.setSelectionRange(3, 3);
    await act(async () => void zet(veld));
    expect(regel()).toBe("2.000 websites geplakt, klaar om toe te voegen.");

    let genomen = false;
    await act(async () => void (genomen = ongedaan(veld)));
    expect(genomen).toBe(true);
    expect([veld.value, regel()]).toEqual([".nl", "1.000 websites geplakt, klaar om toe te voegen."]);
    await act(async () => void (genomen = ongedaan(veld)));
    expect(genomen).toBe(true);
    expect([veld.value, veld.selectionStart, veld.selectionEnd, regel()]).toEqual(["getypt.nl", 0, 6, ""]);
    // Nothing held any more: the browser undoes the typing as it always does.
    expect(ongedaan(veld)).toBe(false);
    expect(screen.getByRole("button", { name: "Voeg toe" }).hasAttribute("disabled")).toBe(false);
  });

  it("typing after a hold is undone by the browser first, and the hold only once the field is as the hold left it", async () => {
    const { veld, regel } = await openMetDelen();
    fireEvent.change(veld, { target: { value: "getypt.nl" } });
    fireEvent.paste(veld, { clipboardData: { getData: () => lang } });
    fireEvent.change(veld, { target: { value: "getypt.nl x" } });
    expect(ctrlZ(veld)).toBe(true); // not taken: the browser undoes " x"
    expect(regel()).toBe("1.000 websites geplakt, klaar om toe te voegen.");
    fireEvent.change(veld, { target: { value: "getypt.nl" } });
    await act(async () => void expect(ctrlZ(veld)).toBe(false));
    expect([veld.value, regel()]).toEqual(["getypt.nl", ""]);
  });

  it("a hold let go or sent is no longer undone", async () => {
    const { veld, volgende, regel } = await openMetDelen();
    fireEvent.change(veld, { target: { value: "getypt.nl" } });
    fireEvent.paste(veld, { clipboardData: { getData: () => lang } });
    fireEvent.click(screen.getByRole("button", { name: "Laat weg" }));
    expect(ctrlZ(veld)).toBe(true);
    fireEvent.paste(veld, { clipboardData: { getData: () => lang } });
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    while (screen.queryByRole("progressbar")) await volgende();
    expect(ctrlZ(veld)).toBe(true);
    expect(regel()).toBe("1.001 nieuwe websites staan op de lijst.");
  });

  it("what is pasted while a paste goes in waits for the next press", async () => {
    const { veld, volgende, plak, delen, regel } = await openMetDelen();
    plak(REGELS.slice(0, 500));
    await act(async () => {});
    const later = REGELS.join("\n");
    fireEvent.paste(veld, { clipboardData: { getData: () => later } });
    expect(screen.getByRole("progressbar")).toBeTruthy();
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().flat()).toEqual(REGELS.slice(0, 500));
    expect(regel()).toBe("500 nieuwe websites staan op de lijst. 1.000 websites geplakt, klaar om toe te voegen.");
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    while (screen.queryByRole("progressbar")) await volgende();
    expect(delen().flat()).toEqual([...REGELS.slice(0, 500), ...REGELS]);
    expect(regel()).toBe("1.000 nieuwe websites staan op de lijst.");
  });

  // What is typed into the field while an add goes in is the user's next: it stays in the field
  // however the add ends. What did not go in comes back before it (in the field, selected, or
  // beside it when it was held there), and the next press sends both.
  it.each(
    (
      [
        ["ends", null],
        ["is refused at once", "site-0.voorbeeld.nl"],
        ["stops halfway", "site-300.voorbeeld.nl"],
      ] as const
    ).flatMap(([hoe, bij]) =>
      (
        [
          ["typed in the field", 500],
          ["held beside it", 1000],
        ] as const
      ).map(([waar, aantal]) => [hoe, waar, bij, aantal] as const),
    ),
  )("an add that %s, sent %s, keeps what was typed meanwhile", async (_, __, bij, aantal) => {
    // Refused once, so that the next press goes in.
    let geweigerd = false;
    const weiger = (deel: string[]) => (!geweigerd && bij !== null && deel.includes(bij) ? ((geweigerd = true), "Dat lukte niet.") : null);
    const { veld, volgende, plak, delen, regel, wachtend } = await openMetDelen(weiger);
    const regels = REGELS.slice(0, aantal);
    plak(regels);
    await act(async () => {});
    expect(veld.value).toBe("");
    expect(screen.getByRole("progressbar")).toBeTruthy();
    fireEvent.change(veld, { target: { value: "later.nl" } });
    while (screen.queryByRole("progressbar")) await volgende();
    const erin = bij === null ? aantal : delen().slice(0, -1).flat().length;
    const rest = regels.slice(erin);
    const gehouden = aantal === 1000;
    if (rest.length === 0 || gehouden) expect(veld.value).toBe("later.nl");
    else {
      expect(veld.value).toBe(`${rest.join(" ")} later.nl`);
      expect([veld.selectionStart, veld.selectionEnd]).toEqual([0, rest.join(" ").length]);
    }
    if (gehouden && rest.length > 0) expect(regel()).toContain(`${aantalTekst(rest.length)} websites geplakt, klaar om toe te voegen.`);

    const eerder = delen().length;
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    do await volgende();
    while (wachtend.length > 0);
    expect(delen().slice(eerder).flat()).toEqual([...rest, "later.nl"]);
    expect(veld.value).toBe("");
  });

  it("a short list goes in one call, without a bar", async () => {
    const { volgende, plak, delen, regel } = await openMetDelen();
    plak(["a.nl", "b.nl"]);
    await act(async () => {});
    expect(screen.queryByRole("progressbar")).toBeNull();
    await volgende();
    expect(delen()).toEqual([["a.nl", "b.nl"]]);
    expect(regel()).toBe("");
  });
});
