// The flame screen: the ring and flame with the round's timer, goal and one action of the moment
// on the stage; credit or key, the lock, the week and the device group beside it.
import { useEffect, useState, type CSSProperties } from "react";
import { CheckCircle, Coffee, DeviceMobile, Devices, Fire, Flame, Gift, Hourglass, Key, Lock, LockKey, LockOpen, ShieldWarning, X } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld, useSites } from "../bron/Bron";
import { MINDER_BEWEGING, useKlok, useMedia } from "../bron/klok";
import { aftelTekst, duurTekst, geledenTekst, tijdTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { GroteKnop, Kaart, Knop, PilKeuze, Regel, SectieKop, StatTegel, TekstKnop, WeekStrip } from "../kit/knoppen";
import type { Beeld } from "../soorten/beeld";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";
import { useNavigeer, type SchermProps } from "../vensters/navigatie";
import { KLUIS_ZIN, slotZin } from "../slot/sites";
import { SleutelBlad } from "./SleutelBlad";
import { VerzilverBlad } from "./VerzilverBlad";
import { actieVoorFase, doelStippen, middenVoorFase, ringVoorFase, rondesVandaagTekst, slotTelling, toneelSchaal, verdientHier } from "./vlamStand";

type Dialoog = "verzilver" | "sleutel" | "doof" | null;

function Toneel({ beeld, open }: { beeld: Beeld; open: (d: Dialoog) => void }) {
  const actie = useActie();
  const breed = useMedia("(min-width: 1560px) and (min-height: 960px)");
  const groot = useMedia("(min-width: 1280px) and (min-height: 840px)");
  const s = toneelSchaal(breed, groot);
  const staat = beeld.staat;
  const midden = middenVoorFase(beeld);
  const knop = actieVoorFase(beeld);
  const ring = ringVoorFase(beeld);
  const nu = useKlok(midden.soort === "timer" || midden.soort === "pauze");
  const stippen = doelStippen(beeld.vandaag.rounds, staat.config.dailyGoal);
  const focusOnder = `${staat.config.focusMinutes} minuten focus`;

  return (
    <section className="vlam-toneel" style={{ "--toneel": s } as CSSProperties}>
      <div className="vlam-ringvlam">
        <RingCanvas zijde={Math.round(288 * s)} lijn={9 * s} {...(ring.soort === "live" ? { start: ring.start, einde: ring.einde } : { voortgang: ring.voortgang, goud: ring.goud })}>
          <VlamCanvas fase={staat.phase} schaal={beeld.vlamSchaal} hoogte={Math.round(160 * s)} />
        </RingCanvas>
      </div>
      <p className="vlam-status">{beeld.statusRegel}</p>
      <div className="midden">
        {midden.soort === "timer" && (
          <div className="vlam-timer cijfers" role="timer" aria-label="Resterende tijd" style={{ fontSize: 58 * (1 + (s - 1) * 0.6) }}>
            {aftelTekst(midden.einde, nu)}
          </div>
        )}
        {midden.soort === "wacht" && (
          <span className="chip goud">
            <Gift weight="fill" />
            {midden.tekst}
          </span>
        )}
        {midden.soort === "pauze" && (
          <div className="vlam-pauze cijfers">
            <Coffee weight="fill" />
            {aftelTekst(midden.einde, nu)}
          </div>
        )}
        {midden.soort === "duur" && (
          <div className="vlam-duur">
            <span className="vlam-label">Focusduur</span>
            <PilKeuze
              naam="Focusduur"
              opties={midden.keuzes}
              waarde={staat.config.focusMinutes}
              label={(m) => `${m}m`}
              op={(m) => void api.wijzigConfig({ ...staat.config, focusMinutes: m }).catch(() => {})}
            />
          </div>
        )}
      </div>
      <div className="vlam-stippen" role="img" aria-label={stippen.label}>
        {Array.from({ length: stippen.balken }, (_, i) => (
          <span key={i} className={i < stippen.gevuld ? "vlam-stip vol" : "vlam-stip"} />
        ))}
        {stippen.tekst && <span className={stippen.goud ? "vlam-meer goud" : "vlam-meer"}>{stippen.tekst}</span>}
      </div>
      <div className="vlam-actie">
        {knop.soort === "doof" && <GroteKnop titel="Doof de vlam" soort="gevaar" icoon={<X weight="bold" />} op={() => open("doof")} />}
        {knop.soort === "chip" && (
          <div className="vlam-hint">
            <DeviceMobile weight="bold" />
            <span>{knop.tekst}</span>
          </div>
        )}
        {knop.soort === "haalBinnen" && <GroteKnop titel="Haal je beloning op" icoon={<CheckCircle weight="fill" />} focus op={() => void actie(api.haalBinnen())} />}
        {knop.soort === "start" && (
          <>
            <GroteKnop titel="Start de ronde" onder={focusOnder} icoon={<Flame weight="fill" />} focus op={() => void actie(api.startRonde())} />
            <TekstKnop op={() => void api.legTerug().catch(() => {})}>Leg de vlam terug</TekstKnop>
          </>
        )}
        {knop.soort === "volgende" && (
          <GroteKnop
            titel="Start volgende ronde"
            soort="glas"
            icoon={<Flame weight="regular" />}
            op={() => void actie(api.slaPauzeOver()).then((gelukt) => gelukt && actie(api.startRonde()))}
          />
        )}
        {knop.soort === "ontsteek" && <GroteKnop titel="Ontsteek de vlam" onder={focusOnder} icoon={<Flame weight="fill" />} focus op={() => void actie(api.startRonde())} />}
      </div>
    </section>
  );
}

function TegoedOfSleutel({ beeld, open }: { beeld: Beeld; open: (d: Dialoog) => void }) {
  const verdienen = verdientHier(beeld);
  const nu = useKlok(beeld.scrollActief);
  const slot = beeld.slot;
  if (beeld.scrollActief && beeld.staat.scrollEndsAt !== null) {
    return (
      <Kaart gloed="goud">
        <Regel icoon={verdienen ? <LockOpen weight="fill" /> : <Key weight="fill" />} titel={verdienen ? "Scroll-sessie loopt" : "Sleutel · het slot is open"} onder={verdienen ? "Stoppen kan altijd; de resttijd gaat terug in je tegoed." : "Stoppen kan altijd; dan gaat alles meteen weer op slot."}>
          <span className="vlam-aftel cijfers">{aftelTekst(beeld.staat.scrollEndsAt, nu)}</span>
        </Regel>
        <Knop kleur="goud" op={() => void api.stopScroll().catch(() => {})}>Stop nu</Knop>
      </Kaart>
    );
  }
  if (verdienen) {
    if (beeld.tegoedMinuten >= 1) {
      return (
        <Kaart gloed="goud" op={() => open("verzilver")} className="tegoed">
          <Regel icoon={<Hourglass weight="fill" />} titel={<span className="groot cijfers">{duurTekst(beeld.tegoedMinuten)}</span>} onder="scroll-tegoed verdiend">
            <span className="vlam-pil">Verzilver</span>
          </Regel>
        </Kaart>
      );
    }
    return (
      <Kaart>
        <Regel icoon={<Hourglass />} kleur="stil" titel="Nog geen scroll-tegoed" onder={`Je afleiding staat op slot. Eén gehaalde ronde = ${beeld.staat.config.earnMinutes} minuten scroll-tijd.`} />
      </Kaart>
    );
  }
  if (slot.reden === null) {
    return (
      <Kaart>
        <Regel icoon={<LockOpen weight="fill" />} titel="Het slot is open" onder={slot.lopendTijdvakEinde !== null ? `Openingstijd tot ${tijdTekst(slot.lopendTijdvakEinde)}.` : "Geen openingstijd actief."} />
      </Kaart>
    );
  }
  if (slot.reden.soort === "ronde") {
    return (
      <Kaart>
        <Regel icoon={<Flame weight="fill" />} titel="Op slot zolang de vlam brandt" onder="Tijdens een ronde is er geen sleutel." />
      </Kaart>
    );
  }
  // The opening of the lock as it binds here, which may be a group's vault rather than this device's settings.
  const opent = slot.reden.soort === "gesloten" ? slot.reden.open : null;
  const n = opent !== null ? `Open om ${tijdTekst(opent)}.` : "Nog geen openingstijd ingesteld.";
  const blokkade = slot.sleutelBlokkade;
  if (blokkade?.soort === "kluis") {
    return (
      <Kaart>
        <Regel icoon={<Lock weight="fill" />} titel="Kluis dicht" onder={`${n} Geen sleutel, dat was de afspraak.`} />
      </Kaart>
    );
  }
  if (blokkade?.soort === "wachten") {
    return (
      <Kaart>
        <Regel icoon={<Hourglass weight="fill" />} titel="Op slot" onder={`${n} Volgende sleutel vanaf ${tijdTekst(blokkade.tot)}.`} />
      </Kaart>
    );
  }
  return (
    <Kaart gloed="goud" op={() => open("sleutel")}>
      <Regel icoon={<Key weight="fill" />} titel="Op slot" onder={n}>
        <span className="vlam-pil">Sleutel · {slot.sommenVoorSleutel} sommen</span>
      </Regel>
    </Kaart>
  );
}

function SlotKaart({ beeld }: { beeld: Beeld }) {
  const navigeer = useNavigeer();
  const verdienen = verdientHier(beeld);
  const l = slotTelling(useSites().verdeling.aantal, beeld.apps.length);
  const dicht = beeld.slot.kluisDicht;
  return (
    <>
      {beeld.toestemmingNodig.length > 0 && (
        <Kaart gloed="accent" op={() => navigeer("slot", "browsers")}>
          <Regel icoon={<ShieldWarning weight="fill" />} kleur="accent" titel={`Torvel mag nog niet meekijken in ${beeld.toestemmingNodig.join(" en ")}`} onder="Zonder toestemming gaat de hele browser dicht zolang er websites op slot staan.">
            <span className="vlam-pil">Regel het</span>
          </Regel>
        </Kaart>
      )}
      {l === "" ? (
        <Kaart>
          <Regel icoon={<LockKey weight="fill" />} kleur="accent" titel="Zet afleiding op slot" onder={verdienen ? "Kies welke websites en apps dichtgaan. Alleen verdiende scroll-tijd opent ze." : "Kies welke websites en apps dichtgaan buiten je openingstijden."}>
            <Knop op={() => navigeer("slot")}>Kies</Knop>
          </Regel>
        </Kaart>
      ) : (
        <Kaart op={() => navigeer("slot")}>
          <Regel icoon={beeld.slot.hier ? <LockKey weight="fill" /> : <LockOpen weight="fill" />} kleur={dicht ? "goud" : "accent"} titel={`Slot · ${l}`} onder={dicht ? KLUIS_ZIN : slotZin(beeld)}>
            {!dicht && <span className="vlam-pil">Wijzig</span>}
          </Regel>
        </Kaart>
      )}
    </>
  );
}

function vuurRegel(b: Beeld): string {
  const anderen = b.sync.apparaten.filter((a) => !a.ik);
  const o = anderen.length === 0 ? "Nog alleen deze computer." : anderen.length === 1 ? `Samen met ${anderen[0]!.naam}.` : `Samen met ${anderen.length} andere apparaten.`;
  switch (b.sync.status) {
    case "live":
      return `Live. ${o}`;
    case "bij":
      return `Bijgewerkt${b.sync.laatsteSync !== null ? ` ${geledenTekst(b.sync.laatsteSync)}` : ""}. ${o}`;
    case "bezig":
      return "Verbinden met je vuur.";
    case "offline":
      return b.sync.wachtend > 0 ? "Geen verbinding. Je wijzigingen gaan mee zodra het weer kan." : "Geen verbinding. Hier loopt alles gewoon door.";
    default:
      return o;
  }
}

function VuurKaart({ beeld }: { beeld: Beeld }) {
  const navigeer = useNavigeer();
  if (beeld.sync.verzoek) {
    return (
      <Kaart gloed="accent" op={() => navigeer("apparaten")}>
        <Regel icoon={<Devices weight="fill" />} kleur="accent" titel="Wacht op goedkeuring" onder="Keur deze computer goed op een apparaat dat al in je vuur zit.">
          <span className="vlam-pil">Bekijk</span>
        </Regel>
      </Kaart>
    );
  }
  if (!beeld.sync.gekoppeld) {
    return (
      <Kaart>
        <Regel icoon={<Devices weight="fill" />} titel="Eén vlam op al je apparaten" onder="Koppel je iPhone: ontsteek daar de vlam en hier gaat het slot mee dicht.">
          <Knop op={() => navigeer("apparaten", "koppel")}>Koppel</Knop>
        </Regel>
      </Kaart>
    );
  }
  return (
    <Kaart op={() => navigeer("apparaten")}>
      <Regel icoon={<Devices weight="fill" />} kleur={beeld.sync.status === "offline" ? "stil" : "goud"} titel="Je vuur" onder={vuurRegel(beeld)} />
    </Kaart>
  );
}

function Zij({ beeld, open }: { beeld: Beeld; open: (d: Dialoog) => void }) {
  const navigeer = useNavigeer();
  const verdienen = verdientHier(beeld);
  const reeks = beeld.dagReeks;
  return (
    <aside className="vlam-zij">
      <div className="vlam-kop-rij">
        {reeks >= 2 ? (
          <span className="chip goud" aria-label={`Dagreeks: ${reeks} dagen op rij`}>
            <Fire weight="fill" />
            {reeks} dagen op rij
          </span>
        ) : (
          <span className="stil">{rondesVandaagTekst(beeld.vandaag.rounds)}</span>
        )}
        {verdienen && (
          <button type="button" className="chip accent" aria-label={`Scroll-tegoed: ${beeld.tegoedMinuten} minuten. Klik om te verzilveren.`} onClick={() => open("verzilver")}>
            <Hourglass weight="fill" />
            {beeld.tegoedMinuten} min
          </button>
        )}
      </div>
      <TegoedOfSleutel beeld={beeld} open={open} />
      <SlotKaart beeld={beeld} />
      <Kaart>
        <SectieKop tekst="Deze week" actie={{ label: "Alles", op: () => navigeer("inzichten") }} />
        <WeekStrip dagen={beeld.week} doel={beeld.staat.config.dailyGoal} />
        <div className="scheiding" />
        <div className="vlam-stats">
          <StatTegel waarde={beeld.vandaag.rounds} titel="Rondes" />
          <StatTegel waarde={duurTekst(beeld.vandaag.focusMinutes)} titel="Focus" />
          <StatTegel waarde={beeld.staat.streak} titel="Reeks" goud />
          <StatTegel waarde={beeld.dagReeks} titel="Dagen" />
        </div>
      </Kaart>
      <VuurKaart beeld={beeld} />
      {beeld.app.proef && (
        <Kaart>
          <SectieKop tekst="Proefknoppen" />
          <div className="vlam-proef">
            <Knop stil op={() => void api.proef("rondAf").catch(() => {})}>Ronde klaar</Knop>
            <Knop stil op={() => void api.proef("bijnaKlaar").catch(() => {})}>Bijna klaar</Knop>
            <Knop stil op={() => void api.proef("tegoed").catch(() => {})}>+10 min tegoed</Knop>
          </div>
        </Kaart>
      )}
    </aside>
  );
}

export function VlamScherm({ actie, klaar }: SchermProps) {
  const beeld = useBeeld();
  const [dialoog, zetDialoog] = useState<Dialoog>(null);
  const minder = useMedia(MINDER_BEWEGING);

  useEffect(() => {
    if (actie !== "sleutel") return;
    if (!verdientHier(beeld) && beeld.slot.sleutelBlokkade === null) zetDialoog("sleutel");
    klaar();
    // Runs once per action; the snapshot of that moment decides, later ones do not re-run it.
  }, [actie]);

  const sluit = () => zetDialoog(null);
  return (
    <div className={minder ? "vlam-scherm minder" : "vlam-scherm"}>
      <Toneel beeld={beeld} open={zetDialoog} />
      <Zij beeld={beeld} open={zetDialoog} />
      {dialoog === "doof" && (
        <Bevestiging titel="De vlam doven?" uitleg="De ronde telt dan niet mee en je reeks begint opnieuw." doe="Doof de vlam" laat="Blijf branden" op={() => void api.doof().catch(() => {})} sluit={sluit} />
      )}
      {dialoog === "sleutel" && <SleutelBlad sluit={sluit} />}
      {dialoog === "verzilver" && <VerzilverBlad sluit={sluit} />}
    </div>
  );
}
