// Which state a browser row shows, worked out from the browser list and the permission flags.
import type { GevondenBrowser } from "../soorten/beeld";

export type BrowserStaat = "goed" | "vraag" | "verwezen" | "volgt" | "slaapt" | "geweigerd" | "kanNiet";

const vraagbaar = (b: GevondenBrowser) => b.ondersteund && b.plek === "toegankelijkheid" && b.toestemming === "nogNietGevraagd";

// The browser to ask first: among those not yet asked whose permission lives under
// accessibility, the running one, else the first.
export function voorop(lijst: GevondenBrowser[]): GevondenBrowser | null {
  const kandidaten = lijst.filter(vraagbaar);
  return kandidaten.find((b) => b.actief) ?? kandidaten[0] ?? null;
}

export function browserStaat(b: GevondenBrowser, eerst: GevondenBrowser | null, verwezen: boolean): BrowserStaat {
  if (!b.ondersteund) return "kanNiet";
  const t = b.toestemming;
  if (t === "gegeven" || t === "nietNodig") return "goed";
  if (t === "geweigerd") return "geweigerd";
  if (t === "nietActief") return "slaapt";
  const toegang = b.plek === "toegankelijkheid";
  const staat: BrowserStaat = verwezen && toegang ? "verwezen" : "vraag";
  return toegang && eerst !== null && eerst.id !== b.id ? "volgt" : staat;
}
