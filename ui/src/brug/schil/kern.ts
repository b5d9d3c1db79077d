// Command invocation of the framework.
import type { Kanaal } from "../backend";
import { schil } from "./globaal";

export function invoke<T>(opdracht: string, args?: Record<string, unknown>): Promise<T> {
  return schil().invoke(opdracht, args ?? {}) as Promise<T>;
}

// The most bytes one call may take on the channel, once the program said.
export function maxBericht(): number | null {
  return schil().maxBericht ?? null;
}

// The channel to the program: told at once and on every change.
export function volgKanaal(handler: (kanaal: Kanaal) => void): () => void {
  return schil().opStatus((status) => handler(status === "verbonden" ? "open" : status === "geweigerd" ? "geweigerd" : "weg"));
}
