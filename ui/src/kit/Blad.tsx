// The modal sheet: keeps the focus inside while it is open and gives it back when it closes.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "@phosphor-icons/react";
import { Achtergrond } from "./Achtergrond";
import { FOCUS_MERK, GroteKnop, IcoonKnop } from "./knoppen";
import { isBovenste, openLaag } from "./lagen";
import { bruikbaar } from "./toets";

const FOCUSBAAR = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]:not([tabindex="-1"])';

// Only elements that are rendered count: a hidden one cannot take the focus.
export function focusbare(binnen: HTMLElement): HTMLElement[] {
  // Sorted into document order: not every DOM implementation keeps it for a list of selectors.
  return Array.from(binnen.querySelectorAll<HTMLElement>(FOCUSBAAR))
    .filter((e) => e.getClientRects().length > 0)
    .sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
}

// `vast`: no way out but the sheet's own buttons. `sluitMetEnter`: Enter or Space closes it too.
export function Blad({ sluit, children, breed = false, vast = false, sluitMetEnter = false, label }: {
  sluit: () => void;
  children: ReactNode;
  breed?: boolean;
  vast?: boolean;
  sluitMetEnter?: boolean;
  label: string;
}) {
  const blad = useRef<HTMLDivElement>(null);
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;
  const eerder = useRef<Element | null>(null);
  if (eerder.current === null && typeof document !== "undefined") eerder.current = document.activeElement;

  useLayoutEffect(() => {
    const b = blad.current;
    if (!b) return;
    const sluitLaag = openLaag(b);
    const eerst =
      b.querySelector<HTMLElement>(`[${FOCUS_MERK}]`) ??
      focusbare(b).find((e) => (e instanceof HTMLInputElement || e instanceof HTMLButtonElement) && !e.classList.contains("sluit"));
    eerst?.focus();
    const terug = eerder.current;
    return () => {
      if (terug instanceof HTMLElement && terug.isConnected) terug.focus({ preventScroll: true });
      sluitLaag();
    };
  }, []);

  useEffect(() => {
    const toets = (e: KeyboardEvent) => {
      const b = blad.current;
      // Under another layer (a second sheet, the celebration) the keys are that layer's.
      if (!b || !isBovenste(b)) return;
      if (e.key === "Escape") {
        if (vast) return;
        e.stopImmediatePropagation();
        e.preventDefault();
        // Only while its close button could be pressed.
        if (bruikbaar(b)) sluitRef.current();
      } else if (sluitMetEnter && (e.key === "Enter" || e.key === " ")) {
        e.preventDefault();
        if (!e.repeat && bruikbaar(b)) sluitRef.current();
      } else if (e.key === "Tab") {
        const lijst = focusbare(b);
        if (lijst.length === 0) return;
        const eerste = lijst[0]!;
        const laatste = lijst[lijst.length - 1]!;
        const nu = document.activeElement;
        if (!b.contains(nu)) {
          e.preventDefault();
          (e.shiftKey ? laatste : eerste).focus();
        } else if (!e.shiftKey && nu === laatste) {
          e.preventDefault();
          eerste.focus();
        } else if (e.shiftKey && nu === eerste) {
          e.preventDefault();
          laatste.focus();
        }
      }
    };
    // Capture on the window: the sheet sees the key before any shortcut of the page beneath.
    window.addEventListener("keydown", toets, true);
    return () => window.removeEventListener("keydown", toets, true);
  }, [vast, sluitMetEnter]);

  const doel = document.querySelector(".schil") ?? document.body;
  return createPortal(
    <div
      className="blad-achter"
      onMouseDown={(e) => {
        e.stopPropagation();
        if (!vast && e.target === e.currentTarget) sluitRef.current();
      }}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => e.stopPropagation()}
    >
      <div ref={blad} className={breed ? "blad breed" : "blad"} role="dialog" aria-modal="true" aria-label={label}>
        <Achtergrond kracht={0.6} warmY="30%" />
        {!vast && <IcoonKnop icoon={<X weight="bold" />} label="Sluit" op={sluit} className="sluit" />}
        <div className="inhoud rol">{children}</div>
      </div>
    </div>,
    doel,
  );
}

export function Bevestiging({ titel, uitleg, doe, laat, op, sluit, gevaar = true }: { titel: string; uitleg: ReactNode; doe: string; laat: string; op: () => void; sluit: () => void; gevaar?: boolean }) {
  return (
    <Blad sluit={sluit} label={titel}>
      <h2>{titel}</h2>
      <div className="uitleg">{uitleg}</div>
      <div className="knoppen">
        <GroteKnop
          titel={doe}
          soort={gevaar ? "gevaar" : "prominent"}
          op={() => {
            sluit();
            op();
          }}
        />
        <GroteKnop titel={laat} soort="stil" op={sluit} focus />
      </div>
    </Blad>
  );
}
