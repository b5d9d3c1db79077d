import { describe, expect, it } from "vitest";
import { eersteScherm, schermVoorToets } from "./navigatie";

const toets = (code: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("the shortcuts compare the key's place (event.code)", () => {
  it.each([
    ["Ctrl+1", toets("Digit1", { ctrlKey: true }), "vlam"],
    ["Ctrl+2", toets("Digit2", { ctrlKey: true }), "slot"],
    ["Cmd+3", toets("Digit3", { metaKey: true }), "inzichten"],
    ["Ctrl+4", toets("Digit4", { ctrlKey: true }), "apparaten"],
    ["Ctrl+5", toets("Digit5", { ctrlKey: true }), "instellingen"],
    ["Ctrl+comma", toets("Comma", { ctrlKey: true }), "instellingen"],
    ["Ctrl+Cmd+1 still counts", toets("Digit1", { ctrlKey: true, metaKey: true }), "vlam"],
    ["1 alone", toets("Digit1"), null],
    ["Ctrl+Shift+1", toets("Digit1", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+2 (AltGr)", toets("Digit2", { ctrlKey: true, altKey: true }), null],
    ["Ctrl+6", toets("Digit6", { ctrlKey: true }), null],
    ["Ctrl+numpad 1", toets("Numpad1", { ctrlKey: true }), null],
  ])("%s", (_, e, scherm) => expect(schermVoorToets(e)).toBe(scherm));
});

describe("eersteScherm", () => {
  it.each([
    ["", "vlam"],
    ["?scherm=slot", "slot"],
    ["?scherm=instellingen&x=1", "instellingen"],
    ["?scherm=onbekend", "vlam"],
    ["?scherm=", "vlam"],
  ])("%s", (zoek, scherm) => expect(eersteScherm(zoek)).toBe(scherm));
});
