// The development mock: the whole command set over an in-memory model, for a person working on
// the pages in an ordinary browser. It is loaded only when the page runs outside the program.
import type { Backend } from "../brug/backend";
import type { Stijl } from "../soorten/beeld";
import { maakBeeld } from "./beeld";
import { maakModel, type Model } from "./model";
import { OPDRACHTEN, tik, type Omgeving } from "./opdrachten";

export interface MockOpties {
  zoek?: string;
  nu?: () => number;
  // The browser's user agent: it picks the platform when the address names none.
  agent?: string;
}

export function maakMock({ zoek = location.search, nu = Date.now, agent = navigator.userAgent }: MockOpties = {}): Backend & { model: Model } {
  const model = maakModel(zoek, nu, agent);
  const luisteraars = new Map<string, Set<(p: unknown) => void>>();
  let laatste = "";

  const zend = (gebeurtenis: string, payload: unknown) => {
    for (const h of [...(luisteraars.get(gebeurtenis) ?? [])]) h(payload);
  };
  const publiceer = () => {
    const beeld = maakBeeld(model, nu());
    const tekst = JSON.stringify(beeld);
    if (tekst === laatste) return;
    laatste = tekst;
    zend("beeld", beeld);
  };
  const omgeving: Omgeving = {
    zend,
    toast: (tekst: string, stijl: Stijl) => zend("bericht", { tekst, stijl }),
    later: (ms, doe) => setTimeout(doe, ms),
    publiceer,
  };

  setInterval(() => {
    tik(model, nu(), omgeving);
    publiceer();
  }, 1000);
  const p = new URLSearchParams(zoek);
  const openen = p.get("open");
  if (openen === "sleutel" || openen === "bijwerken") {
    setTimeout(() => zend("open", openen === "sleutel" ? { scherm: "vlam", actie: "sleutel" } : { scherm: "instellingen", actie: "bijwerken" }), 300);
  }
  if (model.scenario.startsWith("viering")) {
    setTimeout(() => {
      try {
        OPDRACHTEN.haal_binnen!(model, {}, nu(), omgeving);
      } catch {
        // A strict model cannot celebrate by hand; the scenario then shows the finished round.
      }
      publiceer();
    }, 600);
  }

  const vraag = async <T>(naam: string, args: Record<string, unknown> = {}): Promise<T> => {
    const opdracht = OPDRACHTEN[naam];
    if (!opdracht) throw `Onbekende opdracht: ${naam}`;
    const t = nu();
    if (naam === "beeld") return maakBeeld(model, t) as T;
    let uitkomst: unknown;
    try {
      uitkomst = await opdracht(model, args, t, omgeving);
    } finally {
      publiceer();
    }
    return (uitkomst === undefined ? null : uitkomst) as T;
  };

  return {
    model,
    vraag,
    luister(gebeurtenis, handler) {
      const set = luisteraars.get(gebeurtenis) ?? new Set();
      luisteraars.set(gebeurtenis, set);
      const h = handler as (p: unknown) => void;
      set.add(h);
      return () => void set.delete(h);
    },
    venster: model.venster,
    autostart: {
      staatAan: () => vraag<boolean>("autostart_staat"),
      zet: (aan) => vraag<void>("zet_autostart", { aan }),
    },
  };
}
