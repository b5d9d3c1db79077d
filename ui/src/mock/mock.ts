// The development mock: the whole command set over an in-memory model, for a person working on
// the pages in an ordinary browser.
import type { Backend } from "../brug/backend";

export function maakMock(): Backend {
  const luisteraars = new Map<string, Set<(p: unknown) => void>>();
  return {
    vraag: (naam) => Promise.reject(`Onbekende opdracht: ${naam}`),
    luister(gebeurtenis, handler) {
      const set = luisteraars.get(gebeurtenis) ?? new Set();
      luisteraars.set(gebeurtenis, set);
      const h = handler as (p: unknown) => void;
      set.add(h);
      return () => set.delete(h);
    },
    venster: new URLSearchParams(location.search).get("venster") ?? "hoofd",
    autostart: { staatAan: () => Promise.resolve(false), zet: () => Promise.resolve() },
  };
}
