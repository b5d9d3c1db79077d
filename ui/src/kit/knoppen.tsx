// The buttons, choices and figures that every screen names; their looks live in kit.css.
import { useEffect, useImperativeHandle, useRef, type CSSProperties, type ReactNode, type Ref } from "react";
import type { WeekDag } from "../soorten/beeld";
import { vergeetFocus, vraagFocus } from "./lagen";

const klassen = (...k: (string | false | null | undefined)[]) => k.filter(Boolean).join(" ");

// The marker that `Blad` focuses first.
export const FOCUS_MERK = "data-eerst";

// `ref` reaches the button, for a key that stands for it (kit/toets.ts).
export function GroteKnop({ titel, onder, icoon, soort = "prominent", op, uit = false, focus = false, ref: knopRef }: {
  titel: ReactNode;
  onder?: ReactNode;
  icoon?: ReactNode;
  soort?: "prominent" | "stil" | "glas" | "gevaar";
  op?: () => void;
  uit?: boolean;
  focus?: boolean;
  ref?: Ref<HTMLButtonElement | null>;
}) {
  const ref = useRef<HTMLButtonElement>(null);
  useImperativeHandle<HTMLButtonElement | null, HTMLButtonElement | null>(knopRef, () => ref.current, []);
  // Beneath an open dialog the button waits for the focus until the dialog has closed.
  useEffect(() => {
    const knop = ref.current;
    if (!focus || !knop) return;
    vraagFocus(knop);
    return () => vergeetFocus(knop);
  }, [focus]);
  return (
    <button ref={ref} type="button" className={klassen("knop groot", soort, onder != null && "met-onder")} onClick={op} disabled={uit} {...(focus ? { [FOCUS_MERK]: "" } : {})}>
      {icoon}
      <span>{titel}</span>
      {onder != null && <span className="onder">{onder}</span>}
    </button>
  );
}

export function Knop({ children, op, kleur = "accent", vol = false, stil = false, uit = false, icoon }: {
  children: ReactNode;
  op?: () => void;
  kleur?: "accent" | "goud" | "rood";
  vol?: boolean;
  stil?: boolean;
  uit?: boolean;
  icoon?: ReactNode;
}) {
  const soort = vol ? "prominent" : stil ? "stil" : klassen("tint", kleur !== "accent" && kleur);
  return (
    <button type="button" className={klassen("knop klein", soort)} onClick={op} disabled={uit}>
      {icoon}
      {children}
    </button>
  );
}

export function TekstKnop({ children, op, kleur, uit = false }: { children: ReactNode; op?: () => void; kleur?: "accent" | "rood"; uit?: boolean }) {
  return (
    <button type="button" className={klassen("knop tekst", kleur)} onClick={op} disabled={uit}>
      {children}
    </button>
  );
}

export function IcoonKnop({ icoon, label, op, className }: { icoon: ReactNode; label: string; op?: () => void; className?: string }) {
  return (
    <button type="button" className={klassen("icoon-knop", className)} aria-label={label} title={label} onClick={op}>
      {icoon}
    </button>
  );
}

export function PilKeuze<T extends string | number>({ opties, waarde, op, label = (w) => String(w), uit = false, naam }: {
  opties: readonly T[];
  waarde: T;
  op: (w: T) => void;
  label?: (w: T) => ReactNode;
  uit?: boolean;
  naam: string;
}) {
  return (
    <div className="pil-keuze" role="radiogroup" aria-label={naam}>
      {opties.map((o) => (
        <button key={String(o)} type="button" role="radio" aria-checked={o === waarde} disabled={uit} onClick={() => o !== waarde && op(o)}>
          {label(o)}
        </button>
      ))}
    </div>
  );
}

export function Schakelaar({ aan, op, label, uit = false }: { aan: boolean; op: (aan: boolean) => void; label: string; uit?: boolean }) {
  return <button type="button" role="switch" className="schakelaar" aria-checked={aan} aria-label={label} disabled={uit} onClick={() => op(!aan)} />;
}

export function Stapper({ waarde, op, min, max, stap = 1, toon = (w) => String(w), uit = false, label }: {
  waarde: number;
  op: (w: number) => void;
  min: number;
  max: number;
  stap?: number;
  toon?: (w: number) => ReactNode;
  uit?: boolean;
  label: string;
}) {
  const naar = (w: number) => op(Math.min(max, Math.max(min, w)));
  return (
    <div className="stapper" role="group" aria-label={label}>
      <button type="button" aria-label="Minder" disabled={uit || waarde <= min} onClick={() => naar(waarde - stap)}>
        −
      </button>
      <span className="waarde cijfers">{toon(waarde)}</span>
      <button type="button" aria-label="Meer" disabled={uit || waarde >= max} onClick={() => naar(waarde + stap)}>
        +
      </button>
    </div>
  );
}

export function Kaart({ children, gloed, op, className, stijl }: { children: ReactNode; gloed?: boolean | "goud" | "accent"; op?: () => void; className?: string; stijl?: CSSProperties }) {
  const k = klassen("kaart", gloed && "gloed", gloed === "accent" && "accent", className);
  return op ? (
    <button type="button" className={k} style={stijl} onClick={op}>
      {children}
    </button>
  ) : (
    <div className={k} style={stijl}>
      {children}
    </div>
  );
}

export function IcoonRond({ icoon, kleur = "goud" }: { icoon: ReactNode; kleur?: string }) {
  return <span className={klassen("icoon-rond", kleur !== "goud" && kleur)}>{icoon}</span>;
}

function Midden({ titel, onder }: { titel: ReactNode; onder?: ReactNode }) {
  return (
    <div className="midden">
      <div className="titel">{titel}</div>
      {onder != null && <div className="onder">{onder}</div>}
    </div>
  );
}

export function Regel({ icoon, kleur, titel, onder, children }: { icoon?: ReactNode; kleur?: string; titel: ReactNode; onder?: ReactNode; children?: ReactNode }) {
  return (
    <div className="regel">
      {icoon != null && <IcoonRond icoon={icoon} kleur={kleur} />}
      <Midden titel={titel} onder={onder} />
      {children}
    </div>
  );
}

export function Instelling({ titel, onder, children }: { titel: ReactNode; onder?: ReactNode; children?: ReactNode }) {
  return (
    <div className="instelling">
      <Midden titel={titel} onder={onder} />
      {children}
    </div>
  );
}

export function SectieKop({ tekst, actie }: { tekst: ReactNode; actie?: { label: string; op: () => void } }) {
  return (
    <div className="sectie-kop">
      <span>{tekst}</span>
      {actie && (
        <button type="button" onClick={actie.op}>
          {actie.label}
        </button>
      )}
    </div>
  );
}

export function StatTegel({ waarde, titel, goud = false }: { waarde: ReactNode; titel: ReactNode; goud?: boolean }) {
  return (
    <div className="stat-tegel">
      <div className={klassen("waarde cijfers", goud && "goud")}>{waarde}</div>
      <div className="titel">{titel}</div>
    </div>
  );
}

export function weekVulling(rondes: number, doel: number): number {
  return rondes > 0 ? Math.min(1, 0.35 + (0.65 * rondes) / Math.max(1, doel)) : 0;
}

export function WeekStrip({ dagen, doel }: { dagen: WeekDag[]; doel: number }) {
  const gefocust = dagen.filter((d) => d.rondes > 0).length;
  return (
    <div className="week-strip" role="img" aria-label={`Laatste zeven dagen: op ${gefocust} dagen gefocust.`}>
      {dagen.map((d) => {
        const vulling = weekVulling(d.rondes, doel);
        return (
          <div key={d.dag} className={klassen("dag", d.vandaag && "vandaag", vulling > 0.45 && "vol")} style={{ "--vulling": vulling } as CSSProperties}>
            <div className="blok">{d.rondes > 0 ? d.rondes : null}</div>
            <div className="letter">{d.letter}</div>
          </div>
        );
      })}
    </div>
  );
}
