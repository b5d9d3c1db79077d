// Command invocation of the framework.
import { schil } from "./globaal";

export function invoke<T>(opdracht: string, args?: Record<string, unknown>): Promise<T> {
  return schil().invoke(opdracht, args ?? {}) as Promise<T>;
}
