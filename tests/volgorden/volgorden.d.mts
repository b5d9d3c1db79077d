export interface Stap {
  opdracht: string;
  args?: Record<string, unknown>;
  antwoord?: unknown;
  fout?: string;
  beeld?: Record<string, unknown>;
}
export interface Volgorde {
  naam: string;
  stappen: Stap[];
}
export const volgorden: Volgorde[];
export function speelAf(vraag: (naam: string, args: Record<string, unknown>) => Promise<unknown>, volgorde: Volgorde): Promise<void>;
