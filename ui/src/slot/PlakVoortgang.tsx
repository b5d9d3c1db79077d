// How far a paste in parts got, and what it added or why it stopped; before that, how many rules a
// long text holds.
// A bar while it goes in and one line, read out as it changes (the line is no status role: the
// window's toast is its one status).
import { geplaktTekst } from "./plakken";

export type Plakstand = { bezig: true; tekst: string; klaar: number; totaal: number } | { bezig: false; tekst: string };

export function PlakVoortgang({ stand, geplakt, laatWeg }: { stand: Plakstand | null; geplakt: number; laatWeg: () => void }) {
  const wacht = geplakt > 0 && !stand?.bezig;
  return (
    <div className="slot-plak">
      {stand?.bezig && <progress max={stand.totaal} value={stand.klaar} aria-label="Websites toevoegen" />}
      <p className="klein" aria-live="polite">
        {[stand?.tekst, wacht ? geplaktTekst(geplakt) : null].filter(Boolean).join(" ")}
      </p>
      {wacht && (
        <button type="button" className="knop tekst accent" onClick={laatWeg}>
          Laat weg
        </button>
      )}
    </div>
  );
}
