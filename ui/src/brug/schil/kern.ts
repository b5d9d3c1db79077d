// Command invocation of the framework.
import { schil } from "./globaal";

export function invoke<T>(opdracht: string, args?: Record<string, unknown>): Promise<T> {
  return schil().invoke(opdracht, args ?? {}) as Promise<T>;
}

// Whether the channel to the program is open: told at once and on every change.
export function volgKanaal(handler: (open: boolean) => void): () => void {
  return schil().opStatus((status) => handler(status === "verbonden"));
}
