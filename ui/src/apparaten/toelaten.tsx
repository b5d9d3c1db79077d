// Admitting a device by its code: the code field, the look-up and the confirmation, shared by the
// open and the coupled state of the devices screen.
import { forwardRef, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Check, CheckCircle, CircleNotch, Desktop, DeviceMobile, Devices, Laptop } from "@phosphor-icons/react";
import { api, foutTekst } from "../brug/backend";
import { useActie, useBeeld, useMelding } from "../bron/Bron";
import { Knop, TekstKnop } from "../kit/knoppen";
import type { Aanvrager } from "../soorten/beeld";
import { platformNaam, schoonCode } from "./apparaten";

export type ToelaatStap =
  | { soort: "typen"; fout?: string; toegelaten?: Aanvrager }
  | { soort: "zoeken" }
  | { soort: "gevonden"; wie: Aanvrager; bezig: boolean };

export interface Toelaten {
  code: string;
  vreemd: boolean;
  stap: ToelaatStap;
  typ(tekst: string): void;
  plak(tekst: string): void;
  bevestig(): void;
  wis(): void;
  // Drops the line that the device of this name was just admitted.
  vergeet(naam: string): void;
  veld: React.RefObject<HTMLInputElement | null>;
}

export function useToelaten(): Toelaten {
  const actie = useActie();
  const toon = useMelding();
  const [code, zetCodeNu] = useState("");
  const [vreemd, zetVreemd] = useState(false);
  const [stap, zetStap] = useState<ToelaatStap>({ soort: "typen" });
  // Only the answer to the latest look-up counts: typing, wiping or a new search retire older ones.
  const teller = useRef(0);
  const getoond = useRef(true);
  const codeRef = useRef(code);
  codeRef.current = code;
  const stapRef = useRef(stap);
  stapRef.current = stap;
  const veld = useRef<HTMLInputElement>(null);
  useEffect(() => {
    getoond.current = true;
    return () => {
      getoond.current = false;
    };
  }, []);

  const zoek = useCallback((c: string) => {
    const n = ++teller.current;
    zetStap({ soort: "zoeken" });
    api.bekijkCode(c).then(
      (wie) => n === teller.current && zetStap({ soort: "gevonden", wie, bezig: false }),
      (fout: unknown) => n === teller.current && zetStap({ soort: "typen", fout: foutTekst(fout) }),
    );
  }, []);

  const zet = useCallback(
    (c: string, v: boolean) => {
      zetVreemd(v);
      const anders = c !== codeRef.current;
      if (anders) {
        codeRef.current = c;
        zetCodeNu(c);
      }
      if (c.length === 8) {
        if (anders || stapRef.current.soort === "typen") zoek(c);
      } else {
        teller.current++;
        zetStap({ soort: "typen" });
      }
    },
    [zoek],
  );

  const typ = useCallback((tekst: string) => {
    const s = schoonCode(tekst);
    zet(s.code, s.vreemd);
  }, [zet]);

  const plak = useCallback((tekst: string) => {
    const s = schoonCode(tekst);
    zet(s.code.length === 8 ? s.code : (codeRef.current + s.code).slice(0, 8), s.vreemd);
  }, [zet]);

  const wis = useCallback(() => {
    teller.current++;
    zetCodeNu("");
    codeRef.current = "";
    zetVreemd(false);
    zetStap({ soort: "typen" });
  }, []);

  const bevestig = useCallback(() => {
    const s = stapRef.current;
    const c = codeRef.current;
    if (s.soort === "typen" && c.length === 8) return zoek(c);
    if (s.soort !== "gevonden" || s.bezig) return;
    zetStap({ ...s, bezig: true });
    let naam = s.wie.naam;
    void actie(
      api.keurCode(c).then((antwoord) => {
        if (typeof antwoord === "string" && antwoord.trim()) naam = antwoord;
      }),
    ).then((ok) => {
      if (!ok) return zetStap({ ...s, bezig: false });
      if (!getoond.current) return toon(`${naam} zit nu in je vuur.`, "succes");
      teller.current++;
      zetCodeNu("");
      codeRef.current = "";
      zetStap({ soort: "typen", toegelaten: { naam, platform: s.wie.platform } });
      requestAnimationFrame(() => veld.current?.focus());
    });
  }, [actie, toon, zoek]);

  const vergeet = useCallback((naam: string) => {
    const s = stapRef.current;
    if (s.soort === "typen" && s.toegelaten?.naam === naam) zetStap({ soort: "typen" });
  }, []);

  // "{} zit nu in je vuur" holds while that device is in the group: once the group listed it,
  // its leaving (removed elsewhere, or the group ended) clears the line.
  const { sync } = useBeeld();
  const toegelaten = stap.soort === "typen" ? stap.toegelaten?.naam : undefined;
  const erin = toegelaten !== undefined && sync.gekoppeld && sync.apparaten.some((a) => !a.ik && a.naam === toegelaten);
  const gezien = useRef(false);
  useEffect(() => {
    if (toegelaten === undefined) gezien.current = false;
    else if (erin) gezien.current = true;
    else if (gezien.current) vergeet(toegelaten);
  }, [toegelaten, erin, vergeet]);

  return { code, vreemd, stap, typ, plak, bevestig, wis, vergeet, veld };
}

const PLATFORM_ICOON = { ios: DeviceMobile, macos: Laptop, windows: Desktop } as const;

export function PlatformIcoon({ platform, className }: { platform: string; className?: string }) {
  const I = PLATFORM_ICOON[platform as keyof typeof PLATFORM_ICOON] ?? Devices;
  return <I className={className} aria-label={platformNaam(platform)} role="img" weight="fill" />;
}

export const CodeVeld = forwardRef<HTMLInputElement, { t: Toelaten; id: string }>(function CodeVeld({ t, id }, ref) {
  const [focus, zetFocus] = useState(false);
  const [alles, zetAlles] = useState(false);
  const { code, stap } = t;
  const uit = stap.soort === "gevonden" && stap.bezig;
  const fout = stap.soort === "typen" && !!stap.fout;
  // The length is read when the frame comes, not at the click: letters typed in between would
  // otherwise put the caret back in front of them.
  const naarEind = (e: HTMLInputElement) => {
    requestAnimationFrame(() => {
      const n = e.value.length;
      if (e.selectionStart !== 0 || e.selectionEnd !== n) e.setSelectionRange(n, n);
    });
  };
  return (
    <div className="ap-vakjes" data-stand={stap.soort === "gevonden" ? "gevonden" : fout ? "fout" : stap.soort} data-focus={focus || undefined} data-alles={alles || undefined}>
      {Array.from({ length: 8 }, (_, i) => (
        <FragmentVak key={i} i={i} letter={code[i]} volgende={focus && i === code.length} />
      ))}
      <input
        ref={ref}
        className="ap-invoer"
        value={code}
        disabled={uit}
        aria-label="Code van het nieuwe apparaat, acht tekens"
        aria-invalid={fout || undefined}
        aria-describedby={id}
        autoCapitalize="characters"
        autoCorrect="off"
        autoComplete="off"
        spellCheck={false}
        onChange={(e) => t.typ(e.target.value)}
        onPaste={(e) => {
          e.preventDefault();
          t.plak(e.clipboardData.getData("text"));
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            t.bevestig();
          } else if (e.key === "Escape" && code) {
            e.preventDefault();
            e.stopPropagation();
            t.wis();
          } else if (["ArrowLeft", "ArrowRight", "Home", "End"].includes(e.key)) e.preventDefault();
        }}
        onSelect={(e) => zetAlles(code.length > 0 && e.currentTarget.selectionStart === 0 && e.currentTarget.selectionEnd === code.length)}
        onFocus={(e) => {
          zetFocus(true);
          naarEind(e.currentTarget);
        }}
        onClick={(e) => naarEind(e.currentTarget)}
        onBlur={() => {
          zetFocus(false);
          zetAlles(false);
        }}
      />
    </div>
  );
});

function FragmentVak({ i, letter, volgende }: { i: number; letter: string | undefined; volgende: boolean }) {
  return (
    <>
      {i === 4 && <span className="ap-streep" aria-hidden="true"><CircleNotch className="apparaten-draai" /></span>}
      <span className="ap-vak" data-vol={letter ? "" : undefined} data-volgende={volgende || undefined} aria-hidden="true">
        {letter && <span key={letter + i} className="ap-letter">{letter}</span>}
      </span>
    </>
  );
}

export function Bericht({ t, id }: { t: Toelaten; id: string }) {
  const { stap } = t;
  const ref = useRef<HTMLDivElement>(null);
  const zichtbaar = stap.soort === "gevonden" || (stap.soort === "typen" && !!stap.toegelaten);
  useEffect(() => {
    if (zichtbaar) ref.current?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [zichtbaar]);
  let inhoud: ReactNode = null;
  if (stap.soort === "zoeken") inhoud = <span className="stil">Code controleren</span>;
  else if (stap.soort === "typen" && stap.fout)
    inhoud = (
      <div className="ap-fout">
        <span>{stap.fout}</span>
        {t.code.length === 8 && (
          <TekstKnop kleur="accent" op={t.bevestig}>
            Probeer opnieuw
          </TekstKnop>
        )}
      </div>
    );
  else if (t.vreemd) inhoud = <span>In een code komen de letters I en O en de cijfers 0 en 1 niet voor.</span>;
  else if (stap.soort === "gevonden")
    inhoud = (
      <div className="kaart ap-gevonden">
        <PlatformIcoon platform={stap.wie.platform} className="groot" />
        <div className="midden">
          <div className="titel">{stap.wie.naam} wil aansluiten</div>
          <div className="onder">Laat je hem toe, dan brandt je vlam ook daar.</div>
        </div>
        <div className="knoppen">
          <Knop
            stil
            uit={stap.bezig}
            op={() => {
              t.wis();
              t.veld.current?.focus();
            }}
          >
            Niet nu
          </Knop>
          <Knop vol uit={stap.bezig} op={t.bevestig} icoon={stap.bezig ? <CircleNotch className="apparaten-draai" /> : <Check weight="bold" />}>
            Laat toe
          </Knop>
        </div>
      </div>
    );
  else if (stap.soort === "typen" && stap.toegelaten)
    inhoud = (
      <div className="ap-toegelaten">
        <CheckCircle weight="fill" className="groen" />
        <div>
          <div className="titel">{stap.toegelaten.naam} zit nu in je vuur</div>
          <div className="onder">Je vlam, je tegoed en je instellingen gaan nu ook daarheen.</div>
        </div>
      </div>
    );
  return (
    <div ref={ref} id={id} className="ap-bericht" aria-live="polite">
      {inhoud}
    </div>
  );
}
