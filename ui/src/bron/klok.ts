// The page's clock runs on the program's application time: the computer's clock plus the offset
// the program reports. No countdown reads the bare computer clock.
import { useEffect, useState, useSyncExternalStore } from "react";

let verschil = 0;

export function zetKlokVerschil(ms: unknown): void {
  verschil = typeof ms === "number" && Number.isFinite(ms) ? ms : 0;
}

export function klokNu(): number {
  return Date.now() + verschil;
}

// Ticks fall 8 ms after each whole multiple of `stap` of the application time, so that a
// countdown changes its second together with the program.
export function volgendeTik(nu: number, stap: number): number {
  return stap - (((nu % stap) + stap) % stap) + 8;
}

export function useKlok(aan = true, stap = 1000): number {
  const [nu, zetNu] = useState(klokNu);
  useEffect(() => {
    if (!aan) return;
    let klok: ReturnType<typeof setTimeout>;
    const tik = () => {
      const n = klokNu();
      zetNu(n);
      klok = setTimeout(tik, volgendeTik(n, stap));
    };
    tik();
    return () => clearTimeout(klok);
  }, [aan, stap]);
  return nu;
}

export function useMedia(query: string): boolean {
  return useSyncExternalStore(
    (melden) => {
      if (typeof window.matchMedia !== "function") return () => {};
      const m = window.matchMedia(query);
      m.addEventListener("change", melden);
      return () => m.removeEventListener("change", melden);
    },
    () => (typeof window.matchMedia === "function" ? window.matchMedia(query).matches : false),
  );
}

function leesRatio(): number {
  const r = window.devicePixelRatio;
  return typeof r === "number" && Number.isFinite(r) && r > 0 ? r : 1;
}

// A move to another monitor or a zoom change stops the query for the current ratio matching.
export function usePixelRatio(): number {
  const [ratio, zetRatio] = useState(leesRatio);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const m = window.matchMedia(`(resolution: ${ratio}dppx)`);
    const bij = () => zetRatio(leesRatio());
    m.addEventListener("change", bij);
    return () => m.removeEventListener("change", bij);
  }, [ratio]);
  return ratio;
}

export const MINDER_BEWEGING = "(prefers-reduced-motion: reduce)";
