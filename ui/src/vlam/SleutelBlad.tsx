// The key dialog: a number of sums solved one after the other, then the key is taken.
import { useEffect, useRef, useState } from "react";
import { Key, LockOpen } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld, useMelding } from "../bron/Bron";
import { duurTekst, tijdTekst } from "../bron/tekstvormen";
import { Blad } from "../kit/Blad";
import { TekstKnop } from "../kit/knoppen";
import type { SleutelBlokkade } from "../soorten/beeld";
import { beoordeel, maakSom, nieuweSom, schoonAntwoord, type Som } from "./sommen";

export function blokkadeTekst(b: SleutelBlokkade): string {
  switch (b.soort) {
    case "kluis":
      return "Kluis dicht. Geen sleutel; dat was de afspraak.";
    case "vlamBrandt":
      return "De vlam brandt. Tijdens een ronde is er geen sleutel.";
    case "wachten":
      return `Streng: de volgende sleutel kan vanaf ${tijdTekst(b.tot)}.`;
    case "nietNodig":
      return "Het slot is open. Er is nu geen sleutel nodig.";
  }
}

const DICHT_NA = 2600;

export function SleutelBlad({ sluit }: { sluit: () => void }) {
  const beeld = useBeeld();
  const toon = useMelding();
  const actie = useActie();
  const [fase, zetFase] = useState<"sommen" | "opent" | "open">("sommen");
  const [som, zetSom] = useState<Som>(() => maakSom());
  const [invoer, zetInvoer] = useState("");
  const [goed, zetGoed] = useState(0);
  const [uitslag, zetUitslag] = useState<"goed" | "fout" | null>(null);
  const [poging, zetPoging] = useState(0);
  const [rood, zetRood] = useState(false);
  // Fixed when the dialog opens: taking the key changes both in the snapshot.
  const [nodig] = useState(() => Math.max(1, beeld.slot.sommenVoorSleutel));
  const [nummer] = useState(() => beeld.vandaag.sleutels + 1);
  const veld = useRef<HTMLInputElement>(null);
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;

  const blokkade = beeld.slot.sleutelBlokkade;
  useEffect(() => {
    if (fase === "sommen" && blokkade) {
      toon(blokkadeTekst(blokkade), "info");
      sluitRef.current();
    }
  }, [fase, blokkade, toon]);

  // A digit or Backspace anywhere in the window goes to the answer.
  useEffect(() => {
    if (fase !== "sommen") return;
    const toets = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      if ((/^\d$/.test(e.key) || e.key === "Backspace") && document.activeElement !== veld.current) veld.current?.focus();
    };
    window.addEventListener("keydown", toets, true);
    return () => window.removeEventListener("keydown", toets, true);
  }, [fase]);

  // Done: it closes by itself, or at once on Enter or Space (the sheet's own keys).
  useEffect(() => {
    if (fase !== "open") return;
    const klok = setTimeout(() => sluitRef.current(), DICHT_NA);
    return () => clearTimeout(klok);
  }, [fase]);

  const neemSleutel = () => {
    zetFase("opent");
    void actie(api.startSleutel()).then((gelukt) => (gelukt ? zetFase("open") : sluitRef.current()));
  };

  const keur = (tekst: string, metEnter: boolean) => {
    if (fase !== "sommen") return;
    const oordeel = beoordeel(tekst, som.antwoord, metEnter);
    if (!oordeel) return;
    zetInvoer("");
    zetUitslag(oordeel);
    zetPoging((p) => p + 1);
    if (oordeel === "goed") {
      const n = goed + 1;
      zetGoed(n);
      zetRood(false);
      if (n >= nodig) neemSleutel();
      else zetSom(nieuweSom(som));
    } else {
      zetRood(true);
      zetSom(nieuweSom(som));
    }
  };

  if (fase === "open") {
    const nieuw = beeld.vandaag.sleutels >= nummer;
    const s = beeld.staat;
    // The key as it runs: on a device whose settings stay on it, the group's shorter key time holds.
    const minuten = s.scrollStartedAt !== null && s.scrollEndsAt !== null ? (s.scrollEndsAt - s.scrollStartedAt) / 60000 : s.config.sleutelMinuten;
    const wacht =
      s.config.uitweg === "streng" && s.volgendeSleutelVanaf !== null && s.scrollEndsAt !== null ? Math.round((s.volgendeSleutelVanaf - s.scrollEndsAt) / 60000) : 0;
    return (
      <Blad sluit={sluit} label="Sleutel gehaald" sluitMetEnter>
        <div className="sleutel klaar">
          <div className="sleutel-munt">
            <Key weight="fill" />
          </div>
          <h2>Sleutel gehaald</h2>
          <span className="chip goud">
            <LockOpen weight="fill" />
            Het slot is {duurTekst(minuten)} open
          </span>
          {nieuw && (
            <p className="uitleg">
              De volgende sleutel vandaag kost {beeld.slot.sommenVoorSleutel} sommen.{wacht > 0 && ` En daarna wacht je eerst ${wacht} minuten.`}
            </p>
          )}
        </div>
      </Blad>
    );
  }

  const opent = fase === "opent";
  const spreek = som.spreek;
  return (
    <Blad sluit={sluit} label="Sleutel">
      <div
        className="sleutel"
        onMouseDown={(e) => {
          const t = e.target as HTMLElement;
          if (!t.closest("button, input")) e.preventDefault();
        }}
      >
        <div className="sleutel-kop">
          <h2 className="klein">{opent ? "Sleutel" : `Sleutel · som ${goed + 1} van ${nodig}`}</h2>
          <div className="sleutel-balkjes" role="img" aria-label={`${goed} van ${nodig} sommen goed`}>
            {Array.from({ length: nodig }, (_, i) => (
              <span key={i} className={i < goed ? "sleutel-balkje vol" : "sleutel-balkje"} />
            ))}
          </div>
        </div>
        <div
          key={`${som.tekst}-${poging}`}
          className={uitslag === "fout" ? "sleutel-som cijfers schud" : "sleutel-som cijfers"}
          data-som={som.tekst}
          role="img"
          aria-label={opent ? "Alle sommen goed" : spreek}
        />
        <div className="sleutel-veldplek">
          <input
            ref={veld}
            className={rood ? "sleutel-antwoord fout" : "sleutel-antwoord"}
            value={invoer}
            placeholder="?"
            inputMode="numeric"
            autoComplete="off"
            readOnly={opent}
            aria-label={`Antwoord op ${spreek}`}
            onPaste={(e) => e.preventDefault()}
            onDrop={(e) => e.preventDefault()}
            onChange={(e) => {
              const soort = (e.nativeEvent as InputEvent).inputType;
              if (soort === "insertFromPaste" || soort === "insertFromDrop") return;
              const t = schoonAntwoord(e.target.value);
              zetInvoer(t);
              if (t !== "") zetRood(false);
              keur(t, false);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                keur(invoer, true);
              }
            }}
          />
          {uitslag && <span key={poging} className={`sleutel-flits ${uitslag}`} aria-hidden="true" />}
        </div>
        <p className="vlam-hint">{opent ? "" : uitslag === "fout" ? "Niet goed; nieuwe som. Rustig aan, het is geen race." : `Goed antwoord telt meteen. Sleutel nummer ${nummer} vandaag: ${nodig} sommen.`}</p>
        <p className="vlam-verborgen" aria-live="polite">
          {uitslag && !opent ? `${uitslag === "goed" ? "Goed" : "Niet goed; nieuwe som"}. Som ${goed + 1} van ${nodig}: ${spreek}.` : ""}
        </p>
        <div className="sleutel-voet">
          <TekstKnop op={sluit}>Toch niet</TekstKnop>
          <p className="klein">Stoppen mag altijd; de volgende keer begin je opnieuw.</p>
        </div>
      </div>
    </Blad>
  );
}
