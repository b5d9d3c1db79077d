// What every window does once its bridge is there, before it renders.
import { api } from "./backend";

// Script errors reach the program's log. A failing log call is swallowed by `api.log`, so this
// never feeds itself.
export function stuurFoutenDoor(venster: string, doel: Window = window): void {
  doel.addEventListener("error", (e: ErrorEvent) => {
    void api.log(`${venster}: ${e.message} (${e.filename}:${e.lineno})`);
  });
  doel.addEventListener("unhandledrejection", (e: PromiseRejectionEvent) => {
    void api.log(`${venster}: onafgehandeld: ${reden(e.reason)}`);
  });
}

function reden(r: unknown): string {
  if (r instanceof Error) return r.message;
  try {
    return String(r);
  } catch {
    return "?";
  }
}

// Focus rings only for keyboard users; no page background in the two small windows. The window
// hears the keys and presses first, before a dialog can stop them on their way.
export function zetDocumentKlassen(venster: string, doc: Document = document): void {
  const html = doc.documentElement;
  const eerst: EventTarget = doc.defaultView ?? doc;
  eerst.addEventListener(
    "keydown",
    (e) => {
      if ((e as KeyboardEvent).key === "Tab") html.classList.add("toetsen");
    },
    true,
  );
  eerst.addEventListener("mousedown", () => html.classList.remove("toetsen"), true);
  html.classList.toggle("doorzichtig", venster === "schild" || venster === "mini");
}

export type Wortel = "schild" | "mini" | "hoofd";

export function wortelVoor(venster: string): Wortel {
  return venster === "schild" || venster === "mini" ? venster : "hoofd";
}
