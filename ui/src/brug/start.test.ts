import { beforeEach, describe, expect, it, vi } from "vitest";
import { zetBackend, type Backend } from "./backend";
import { stuurFoutenDoor, wortelVoor, zetDocumentKlassen } from "./start";

function backend(vraag: Backend["vraag"]): Backend {
  return { vraag, luister: () => () => {}, venster: "schild", autostart: { staatAan: async () => false, zet: async () => {} } };
}

describe("window roots", () => {
  it.each([
    ["schild", "schild"],
    ["mini", "mini"],
    ["hoofd", "hoofd"],
    ["", "hoofd"],
    ["Schild", "hoofd"],
  ])("label %j renders %s", (label, wortel) => expect(wortelVoor(label)).toBe(wortel));
});

describe("error forwarding", () => {
  let regels: string[];
  beforeEach(() => {
    regels = [];
  });

  it("logs an uncaught error with the window label, file and line", () => {
    zetBackend(backend(async (_naam, args) => void regels.push(String(args?.regel)) as never));
    const doel = new EventTarget() as Window;
    stuurFoutenDoor("schild", doel);
    doel.dispatchEvent(new ErrorEvent("error", { message: "Uncaught boem", filename: "/assets/index.js", lineno: 12 }));
    expect(regels).toEqual(["schild: Uncaught boem (/assets/index.js:12)"]);
  });

  it("logs an unhandled rejection", () => {
    zetBackend(backend(async (_naam, args) => void regels.push(String(args?.regel)) as never));
    const doel = new EventTarget() as Window;
    stuurFoutenDoor("mini", doel);
    const e = new Event("unhandledrejection") as Event & { reason: unknown };
    e.reason = "Dat mag niet.";
    doel.dispatchEvent(e);
    expect(regels).toEqual(["mini: onafgehandeld: Dat mag niet."]);
  });

  it("a failing log call raises nothing further", async () => {
    const vraag = vi.fn(() => Promise.reject("kapot"));
    zetBackend(backend(vraag as unknown as Backend["vraag"]));
    const doel = new EventTarget() as Window;
    stuurFoutenDoor("hoofd", doel);
    const weigeringen: unknown[] = [];
    const vang = (r: unknown) => weigeringen.push(r);
    process.on("unhandledRejection", vang);
    doel.dispatchEvent(new ErrorEvent("error", { message: "x" }));
    await new Promise((r) => setTimeout(r, 0));
    process.off("unhandledRejection", vang);
    expect(vraag).toHaveBeenCalledTimes(1);
    expect(weigeringen).toEqual([]);
  });
});

describe("document classes", () => {
  it.each([
    ["schild", true],
    ["mini", true],
    ["hoofd", false],
  ])("%s is transparent: %s", (venster, doorzichtig) => {
    const doc = document.implementation.createHTMLDocument();
    zetDocumentKlassen(venster, doc);
    expect(doc.documentElement.classList.contains("doorzichtig")).toBe(doorzichtig);
  });

  it("focus rings follow Tab and leave with the mouse", () => {
    const doc = document.implementation.createHTMLDocument();
    zetDocumentKlassen("hoofd", doc);
    doc.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab" }));
    expect(doc.documentElement.classList.contains("toetsen")).toBe(true);
    doc.dispatchEvent(new MouseEvent("mousedown"));
    expect(doc.documentElement.classList.contains("toetsen")).toBe(false);
  });
});
