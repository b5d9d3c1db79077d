// The main window's screens in rail order, the shortcuts that open them and the navigation that
// every screen below the shell reaches through `useNavigeer`.
import { createContext, useContext } from "react";

export const SCHERMEN = [
  { id: "vlam", label: "Vlam", titel: "Torvel" },
  { id: "slot", label: "Slot", titel: "Slot" },
  { id: "inzichten", label: "Inzichten", titel: "Inzichten" },
  { id: "apparaten", label: "Apparaten", titel: "Apparaten" },
  { id: "instellingen", label: "Instellingen", titel: "Instellingen" },
] as const;

export type SchermId = (typeof SCHERMEN)[number]["id"];

export function isScherm(s: unknown): s is SchermId {
  return SCHERMEN.some((x) => x.id === s);
}

export function eersteScherm(zoek: string): SchermId {
  const s = new URLSearchParams(zoek).get("scherm");
  return isScherm(s) ? s : "vlam";
}

// Compared by `event.code`, the key's place on the keyboard: on layouts where the digits need
// Shift (AZERTY) `event.key` gives "&" for Ctrl+1, while the place stays "Digit1".
const TOETSEN: Record<string, SchermId> = {
  Digit1: "vlam",
  Digit2: "slot",
  Digit3: "inzichten",
  Digit4: "apparaten",
  Digit5: "instellingen",
  Comma: "instellingen",
};

export function schermVoorToets(e: Pick<KeyboardEvent, "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">): SchermId | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return null;
  return TOETSEN[e.code] ?? null;
}

export type Navigeer = (scherm: SchermId, actie?: string | null) => void;

export const NavigeerContext = createContext<Navigeer>(() => {});

export function useNavigeer(): Navigeer {
  return useContext(NavigeerContext);
}

// What a screen receives from the shell: an action to run once, and `klaar` to clear it.
export interface SchermProps {
  actie: string | null;
  klaar: () => void;
}
