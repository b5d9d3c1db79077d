// How far a paste in parts got, and what it added: a bar while it goes in and one line, read out
// as it changes (the line is no status role: the window's toast is its one status).
export type Plakstand = { bezig: true; tekst: string; klaar: number; totaal: number } | { bezig: false; tekst: string };

export function PlakVoortgang({ stand }: { stand: Plakstand | null }) {
  return (
    <div className="slot-plak">
      {stand?.bezig && <progress max={stand.totaal} value={stand.klaar} aria-label="Websites toevoegen" />}
      <p className="klein" aria-live="polite">
        {stand?.tekst ?? ""}
      </p>
    </div>
  );
}
