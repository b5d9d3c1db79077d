// The global object that the program's bridge script puts on every page it serves. Only the
// three framework modules beside this file read it; the rest of the page goes through `api`.

export interface SchilGebeurtenis<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface Schil {
  venster: string;
  invoke(opdracht: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(gebeurtenis: string, handler: (e: SchilGebeurtenis) => void): Promise<() => Promise<void> | void>;
  verbonden: Promise<boolean>;
  // The channel's status ("verbinden", "verbonden", "verbroken", "geweigerd"), told to the handler
  // at once and on every change; the function returned ends it.
  opStatus(handler: (status: string) => void): () => void;
  // The most bytes one call may take, as the program told it; null until it did.
  readonly maxBericht?: number | null;
}

declare global {
  interface Window {
    __TORVEL_SCHIL__?: Schil;
  }
}

// Inside the program: the bridge script put its object on the page.
export function heeftSchil(): boolean {
  return window.__TORVEL_SCHIL__ !== undefined;
}

export function schil(): Schil {
  const s = window.__TORVEL_SCHIL__;
  if (!s) throw new Error("Torvel: de brug van het programma ontbreekt");
  return s;
}
