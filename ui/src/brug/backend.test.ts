import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import opdrachten from "../../../config/opdrachten.json";
import { api, foutTekst, startBackend, zetBackend } from "./backend";
import type { Schil, SchilGebeurtenis } from "./schil/globaal";

// A stand-in for the program's bridge script: records every call and lets the test decide when
// a subscription is confirmed.
function nepSchil(venster = "hoofd") {
  const aanroepen: { opdracht: string; args: unknown }[] = [];
  const handlers = new Map<number, (e: SchilGebeurtenis) => void>();
  const bevestig: (() => void)[] = [];
  const opgezegd: number[] = [];
  let id = 0;
  let status = "verbinden";
  const statusLuisteraars = new Set<(s: string) => void>();
  const zetStatus = (s: string) => {
    status = s;
    statusLuisteraars.forEach((h) => h(s));
  };
  const schil: Schil = {
    venster,
    invoke: (opdracht, args) => {
      aanroepen.push({ opdracht, args });
      return opdracht === "weiger" ? Promise.reject("Dat mag niet.") : Promise.resolve(null);
    },
    listen: (_gebeurtenis, handler) =>
      new Promise((los) => {
        const mijn = ++id;
        bevestig.push(() => {
          handlers.set(mijn, handler);
          los(() => {
            handlers.delete(mijn);
            opgezegd.push(mijn);
          });
        });
      }),
    verbonden: Promise.resolve(true),
    opStatus: (h) => {
      statusLuisteraars.add(h);
      h(status);
      return () => statusLuisteraars.delete(h);
    },
  };
  const zend = (payload: unknown) => handlers.forEach((h, i) => h({ event: "beeld", id: i, payload }));
  return { schil, aanroepen, bevestig, opgezegd, zend, zetStatus };
}

beforeEach(() => zetBackend(null));
afterEach(() => {
  delete window.__TORVEL_SCHIL__;
});

describe("foutTekst", () => {
  it.each([
    ["a refusal text", "Er loopt al een ronde.", "Er loopt al een ronde."],
    ["an error object", new Error("kapot"), "kapot"],
    ["an object that is neither", { code: 3 }, "Dat lukte niet."],
    ["nothing", undefined, "Dat lukte niet."],
  ])("%s", (_, fout, tekst) => expect(foutTekst(fout)).toBe(tekst));
});

describe("api before start-up", () => {
  it.each([
    ["venster", () => api.venster()],
    ["a command", () => api.startRonde()],
    ["a subscription", () => api.op("beeld", () => {})],
    ["autostart", () => api.autostart.staatAan()],
  ])("%s throws", (_, gebruik) => expect(gebruik).toThrow("startBackend() is nog niet klaar"));

  it("log swallows its own failure", async () => {
    await expect(api.log("hoofd: x")).resolves.toBeUndefined();
  });
});

describe("the native bridge", () => {
  it("is built once and names the window", async () => {
    const nep = nepSchil("schild");
    window.__TORVEL_SCHIL__ = nep.schil;
    const eerste = await startBackend();
    expect(await startBackend()).toBe(eerste);
    expect(api.venster()).toBe("schild");
  });

  it("passes a refusal to the caller unchanged", async () => {
    window.__TORVEL_SCHIL__ = nepSchil().schil;
    const b = await startBackend();
    await expect(b.vraag("weiger")).rejects.toBe("Dat mag niet.");
  });

  it("ends a subscription stopped before the program confirmed it", async () => {
    const nep = nepSchil();
    window.__TORVEL_SCHIL__ = nep.schil;
    await startBackend();
    const gezien: unknown[] = [];
    const stop = api.op("beeld", (b) => gezien.push(b));
    stop();
    await vi.waitFor(() => expect(nep.bevestig).toHaveLength(1));
    nep.bevestig[0]!();
    await vi.waitFor(() => expect(nep.opgezegd).toEqual([1]));
    nep.zend({ staat: {} });
    expect(gezien).toEqual([]);
  });

  it("tells whether the channel is open, at once and on every change, until ended", async () => {
    const nep = nepSchil();
    window.__TORVEL_SCHIL__ = nep.schil;
    await startBackend();
    const gezien: string[] = [];
    const stop = api.opVerbinding((kanaal) => gezien.push(kanaal));
    for (const s of ["verbonden", "verbroken", "verbinden", "verbonden", "geweigerd"]) nep.zetStatus(s);
    stop();
    nep.zetStatus("verbonden");
    expect(gezien).toEqual(["weg", "open", "weg", "weg", "open", "geweigerd"]);
  });

  it("hands only the payload to the handler", async () => {
    const nep = nepSchil();
    window.__TORVEL_SCHIL__ = nep.schil;
    await startBackend();
    const gezien: unknown[] = [];
    api.op("bericht", (b) => gezien.push(b));
    await vi.waitFor(() => expect(nep.bevestig).toHaveLength(1));
    nep.bevestig[0]!();
    await vi.waitFor(() => {
      nep.zend({ tekst: "Hoi", stijl: "info" });
      expect(gezien).toEqual([{ tekst: "Hoi", stijl: "info" }]);
    });
  });
});

// Every method of `api` once, with arguments of the right shape.
function roepAllesAan(): void {
  const voorbeeld: Record<string, unknown[]> = {
    startScroll: [5],
    wijzigConfig: [{}],
    zetBereik: ["ronde"],
    zetVoorkeur: ["meldingen", true],
    sitesErbij: [["voorbeeld.nl"]],
    sitesWeg: [["voorbeeld.nl"]],
    appErbij: ["steam.exe", "Steam"],
  };
  for (const [naam, methode] of Object.entries(api)) {
    if (naam === "venster" || naam === "op" || naam === "opVerbinding") continue;
    if (naam === "autostart") {
      void api.autostart.staatAan();
      void api.autostart.zet(true);
      continue;
    }
    const args = voorbeeld[naam] ?? ["x"];
    void (methode as (...a: unknown[]) => Promise<unknown>)(...args);
  }
}

describe("the command set", () => {
  it("api sends exactly the program's 49 commands", async () => {
    const nep = nepSchil();
    window.__TORVEL_SCHIL__ = nep.schil;
    await startBackend();
    roepAllesAan();
    const gestuurd = new Set(nep.aanroepen.map((a) => a.opdracht));
    expect(opdrachten).toHaveLength(49);
    expect([...gestuurd].sort()).toEqual([...opdrachten].sort());
  });

  it.each([
    ["startScroll", () => api.startScroll(7), "start_scroll", { minuten: 7 }],
    ["zetVoorkeur", () => api.zetVoorkeur("sneltoets", false), "zet_voorkeur", { naam: "sneltoets", waarde: false }],
    ["venstertje", () => api.venstertje("toon"), "venster", { actie: "toon" }],
    ["autostart.zet", () => api.autostart.zet(true), "zet_autostart", { aan: true }],
    ["verwijderApparaat", () => api.verwijderApparaat("dev-2"), "verwijder_apparaat", { apparaat: "dev-2" }],
    ["log", () => api.log("regel"), "log_regel", { regel: "regel" }],
    ["beeld", () => api.beeld(), "beeld", {}],
  ])("%s sends its arguments", async (_, roep, opdracht, args) => {
    const nep = nepSchil();
    window.__TORVEL_SCHIL__ = nep.schil;
    await startBackend();
    await roep();
    expect(nep.aanroepen).toEqual([{ opdracht, args }]);
  });
});
