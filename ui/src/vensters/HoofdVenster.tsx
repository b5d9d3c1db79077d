// The main window: the disk-image notice, the onboarding or the five-screen shell with its rail,
// header, shortcuts, caption buttons and the celebration over everything.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { ArrowCircleUp, ChartBar, Devices, Flame, GearSix, LockKey, type Icon } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import { Achtergrond } from "../kit/Achtergrond";
import { GroteKnop, TekstKnop } from "../kit/knoppen";
import { drukOp } from "../kit/toets";
import type { Beeld, VieringGebeurtenis } from "../soorten/beeld";
import { ApparatenScherm } from "../apparaten/ApparatenScherm";
import { InstellingenScherm } from "../instellingen/InstellingenScherm";
import { InzichtenScherm } from "../inzichten/InzichtenScherm";
import { Inwerken } from "../inwerken/Inwerken";
import { SlotScherm } from "../slot/SlotScherm";
import { VieringLaag } from "../viering/VieringLaag";
import { VlamScherm } from "../vlam/VlamScherm";
import { eersteScherm, isScherm, NavigeerContext, SCHERMEN, schermVoorToets, type Navigeer, type SchermId, type SchermProps } from "./navigatie";

const ICONEN: Record<SchermId, Icon> = { vlam: Flame, slot: LockKey, inzichten: ChartBar, apparaten: Devices, instellingen: GearSix };

function SchermInhoud({ scherm, ...props }: SchermProps & { scherm: SchermId }) {
  if (scherm === "inzichten") return <InzichtenScherm {...props} />;
  if (scherm === "apparaten") return <ApparatenScherm {...props} />;
  if (scherm === "slot") return <SlotScherm {...props} />;
  if (scherm === "instellingen") return <InstellingenScherm {...props} />;
  return <VlamScherm {...props} />;
}

function Vensterknoppen() {
  const knop = (label: string, actie: string, teken: ReactNode, klasse?: string) => (
    <button type="button" tabIndex={-1} aria-label={label} title={label} className={klasse} onClick={() => void api.venstertje(actie).catch(() => {})}>
      {teken}
    </button>
  );
  return (
    <div className="vensterknoppen">
      {knop("Minimaliseer", "minimaliseer", <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M0 5h10" /></svg>)}
      {knop("Maximaliseer", "maximaliseer", <svg viewBox="0 0 10 10" aria-hidden="true"><rect x="0.5" y="0.5" width="9" height="9" /></svg>)}
      {knop("Sluit", "sluit", <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M0 0l10 10M10 0L0 10" /></svg>, "sluit")}
    </div>
  );
}

function updateZichtbaar(b: Beeld): boolean {
  return b.staat.phase !== "burning" && b.bijwerken.kan && ["beschikbaar", "ophalen", "klaar", "installeren"].includes(b.bijwerken.stand);
}

function Verhuis({ later }: { later: () => void }) {
  const actie = useActie();
  return (
    <main className="verhuis">
      <Achtergrond />
      <div className="verhuis-sleep" data-sleepgebied="" />
      <div className="inhoud">
        <h1>Zet Torvel eerst in Programma's</h1>
        <p>Je hebt Torvel geopend vanaf de schijfkopie. Sluit hem, sleep hem naar de map Programma's en open hem daar. Dan start hij mee met je Mac en blijft de vlam bij je.</p>
        <GroteKnop titel="Sluit Torvel" op={() => void actie(api.stopApp())} />
        <TekstKnop op={later}>Eerst rondkijken</TekstKnop>
      </div>
    </main>
  );
}

export function HoofdVenster() {
  const beeld = useBeeld();
  const [scherm, zetScherm] = useState<SchermId>(() => eersteScherm(location.search));
  const [actie, zetActie] = useState<string | null>(null);
  // A celebration opens when it comes, over an open dialog too; a new one replaces the one shown.
  const [viering, zetViering] = useState<{ id: number; v: VieringGebeurtenis } | null>(null);
  const [later, zetLater] = useState(false);

  const navigeer = useCallback<Navigeer>((s, a = null) => {
    zetScherm(s);
    zetActie(a);
  }, []);

  useEffect(() => {
    const stopOpen = api.op("open", (o) => {
      if (isScherm(o.scherm)) navigeer(o.scherm, o.actie ?? null);
    });
    let teller = 0;
    const stopViering = api.op("viering", (v) => zetViering({ id: ++teller, v }));
    // A shortcut presses its rail button: while the rail is disabled (or not shown) it does nothing.
    const toets = (e: KeyboardEvent) => {
      const s = schermVoorToets(e);
      if (!s) return;
      e.preventDefault();
      drukOp(document.querySelector(`nav button[data-scherm="${s}"]`));
    };
    window.addEventListener("keydown", toets);
    return () => {
      stopOpen();
      stopViering();
      window.removeEventListener("keydown", toets);
    };
  }, [navigeer]);

  const klaar = useCallback(() => zetActie(null), []);
  const windows = beeld.app.platform === "windows";

  if (beeld.app.vanSchijfkopie && !later) return <Verhuis later={() => zetLater(true)} />;
  if (!beeld.voorkeuren.ingewerkt) {
    return (
      <>
        <Inwerken klaar={() => void api.zetVoorkeur("ingewerkt", true).catch(() => {})} />
        {windows && <Vensterknoppen />}
      </>
    );
  }

  const titel = SCHERMEN.find((s) => s.id === scherm)!.titel;
  const opVlam = scherm === "vlam";
  return (
    <NavigeerContext.Provider value={navigeer}>
      <div className="schil" data-platform={beeld.app.platform} data-scherm={scherm}>
        <Achtergrond fase={beeld.staat.phase} warmX={opVlam ? "var(--vlam-x, 50%)" : "30%"} warmY={opVlam ? "40%" : "12%"} kracht={opVlam ? 1 : 0.55} />
        <nav className="rail" aria-label="Schermen">
          <div className="rail-kop" data-sleepgebied="">
            {beeld.app.platform !== "macos" && <Flame weight="fill" className="merk" />}
          </div>
          {SCHERMEN.map((s) => {
            const I = ICONEN[s.id];
            const nu = s.id === scherm;
            return (
              <button key={s.id} type="button" className="rail-knop" data-scherm={s.id} aria-current={nu ? "page" : undefined} onClick={() => navigeer(s.id)}>
                <I weight={nu ? "fill" : "regular"} />
                <span>{s.label}</span>
                {s.id === "slot" && beeld.toestemmingNodig.length > 0 && <span className="rail-stip" role="img" aria-label="Vraagt je aandacht" />}
              </button>
            );
          })}
          <div className="schil-veer" data-sleepgebied="" />
        </nav>
        <div className="schil-kolom">
          <header className="balk" data-sleepgebied="">
            <h1>{titel}</h1>
            <div className="schil-veer" />
            {updateZichtbaar(beeld) && (
              <button type="button" className="chip accent update" title={`Versie ${beeld.bijwerken.nieuw ?? beeld.bijwerken.versie ?? ""} staat klaar`} onClick={() => navigeer("instellingen", "bijwerken")}>
                <ArrowCircleUp weight="bold" />
                Nieuwe versie
              </button>
            )}
          </header>
          <div className="inhoud" key={scherm}>
            <SchermInhoud scherm={scherm} actie={actie} klaar={klaar} />
          </div>
        </div>
        {viering && <VieringLaag key={viering.id} viering={viering.v} sluit={() => zetViering((v) => (v?.id === viering.id ? null : v))} />}
        {windows && <Vensterknoppen />}
      </div>
    </NavigeerContext.Provider>
  );
}
