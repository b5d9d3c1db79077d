// How many dialog sheets are open in this window, so that an overlay which must not cover one
// (the celebration) can wait until the last has closed.
import { useEffect, useSyncExternalStore } from "react";

let open = 0;
const luisteraars = new Set<() => void>();
const meld = () => luisteraars.forEach((l) => l());

export function useOpenBlad(): void {
  useEffect(() => {
    open++;
    meld();
    return () => {
      open--;
      meld();
    };
  }, []);
}

export function useBladenOpen(): number {
  return useSyncExternalStore(
    (l) => {
      luisteraars.add(l);
      return () => luisteraars.delete(l);
    },
    () => open,
  );
}
