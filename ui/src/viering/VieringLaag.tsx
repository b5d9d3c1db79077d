// The celebration of a collected round: the ring fills, the flame flares and the lines appear
// one after another on a fixed timeline; then the overlay closes by itself.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Fire } from "@phosphor-icons/react";
import { useBeeld } from "../bron/Bron";
import { MINDER_BEWEGING, useMedia } from "../bron/klok";
import { Achtergrond } from "../kit/Achtergrond";
import { isBovenste, openLaag } from "../kit/lagen";
import { drukOp } from "../kit/toets";
import type { VieringGebeurtenis } from "../soorten/beeld";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";
import { maakTijdlijn, moment, momenten, SLUIT_VANAF, UITFADEN } from "./tijdlijn";
import { maakVonken, type Vonken } from "./vonken";

export function VieringLaag({ viering, sluit }: { viering: VieringGebeurtenis; sluit: () => void }) {
  const beeld = useBeeld();
  const minder = useMedia(MINDER_BEWEGING);
  // Fixed at opening: a snapshot arriving meanwhile changes neither the timeline nor the sizes.
  const [vast] = useState(() => {
    const e = Math.min(window.innerHeight, window.innerWidth * 1.25);
    const z = Math.round(Math.max(190, Math.min(320, 0.38 * e)));
    return { tijdlijn: maakTijdlijn(viering, beeld.staat.config.longBreakMinutes), z, h: Math.round(0.52 * z), s: beeld.vlamSchaal };
  });
  const { tijdlijn, z, h } = vast;
  const [c, zetC] = useState(0);
  const [weg, zetWeg] = useState(false);
  const geopend = useRef(Date.now());
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;
  const dicht = useRef(false);
  const verder = useRef<HTMLButtonElement>(null);
  const laag = useRef<HTMLDivElement>(null);
  const doos = useRef<HTMLDivElement>(null);
  const tegoedRegel = useRef<HTMLDivElement>(null);
  const doek = useRef<HTMLCanvasElement>(null);
  const vonken = useRef<Vonken | null>(null);

  useEffect(() => {
    if (!doek.current) return;
    const v = maakVonken(doek.current);
    vonken.current = v;
    window.addEventListener("resize", v.pasAan);
    return () => {
      window.removeEventListener("resize", v.pasAan);
      v.stop();
      vonken.current = null;
    };
  }, []);

  // The sparks of each moment, centred on the ring box.
  const vonkenOp = useRef<(t: number) => void>(() => {});
  vonkenOp.current = (t) => {
    const v = vonken.current;
    if (!v) return;
    const l = laag.current?.getBoundingClientRect();
    const r = doos.current?.getBoundingClientRect();
    const p = l && r && r.width > 0 ? { x: r.left - l.left + r.width / 2, y: r.top - l.top + r.height / 2 } : { x: window.innerWidth / 2, y: window.innerHeight * 0.4 };
    if (t === tijdlijn.ronde) {
      v.lichten(p.x, p.y, 9);
      v.knal(p.x, p.y + 0.12 * h, 110, 1.35 * z);
      v.stroom(p.x, p.y + 0.25 * h, 0.5 * z, 20);
    } else if (t === tijdlijn.tegoed) {
      const q = tegoedRegel.current?.getBoundingClientRect();
      if (l && q) v.fonkel(q.left - l.left + q.width / 2, q.top - l.top + q.height / 2, q.width);
    } else if (t === tijdlijn.doel) {
      v.lichten(p.x, p.y, 14, true);
      v.knal(p.x, p.y + 0.12 * h, 150, 1.8 * z, true);
      v.kroon(p.x, p.y, z / 2);
    } else if (t === tijdlijn.einde - 500) {
      v.stroom(0, 0, 0, 0);
    }
  };

  const sluiten = useRef<(vanGebruiker: boolean) => void>(() => {});
  sluiten.current = (vanGebruiker) => {
    if (dicht.current) return;
    if (vanGebruiker && Date.now() - geopend.current < SLUIT_VANAF) return;
    dicht.current = true;
    if (minder) sluitRef.current();
    else {
      zetWeg(true);
      setTimeout(() => sluitRef.current(), UITFADEN);
    }
  };

  useEffect(() => {
    const klokken = momenten(tijdlijn).map((t) =>
      setTimeout(() => {
        if (t === tijdlijn.einde) return sluiten.current(false);
        zetC(t);
        vonkenOp.current(t);
      }, t),
    );
    return () => klokken.forEach(clearTimeout);
  }, [tijdlijn]);

  // A layer over everything, a sheet included: the keys are the celebration's while it is on top.
  useLayoutEffect(() => {
    const l = laag.current!;
    const eerder = document.activeElement;
    const sluitLaag = openLaag(l);
    verder.current?.focus();
    const toets = (e: KeyboardEvent) => {
      if (!isBovenste(l)) return;
      e.stopPropagation();
      if (e.key === "Tab") e.preventDefault();
      else if ((e.key === "Enter" || e.key === " " || e.key === "Escape") && !e.repeat) {
        e.preventDefault();
        // As its button "Verder" would: nothing while the window's controls are disabled.
        drukOp(verder.current);
      }
    };
    window.addEventListener("keydown", toets, true);
    return () => {
      window.removeEventListener("keydown", toets, true);
      if (eerder instanceof HTMLElement && eerder.isConnected) eerder.focus({ preventScroll: true });
      sluitLaag();
    };
  }, []);

  const nu = moment(tijdlijn, viering, c, vast.s);
  return (
    <div
      ref={laag}
      className={weg ? "viering weg" : "viering"}
      role="dialog"
      aria-modal="true"
      aria-labelledby="viering-titel"
      aria-describedby="viering-tekst"
      onClick={() => sluiten.current(true)}
    >
      <Achtergrond fase="awaitingHearth" kracht={nu.goud ? 1.3 : 1.1} warmX="50%" warmY="41%" />
      {!minder && <canvas ref={doek} className="viering-vonken" aria-hidden="true" />}
      <div className="midden">
        <div ref={doos} className="viering-ringdoos" style={{ width: z, height: z }}>
          {nu.flits !== "geen" && <div key={nu.flits} className={`viering-flits ${nu.flits}`} />}
          <RingCanvas zijde={z} lijn={8} kop={false} voortgang={nu.voortgang} goud={nu.goud}>
            <div className="viering-vlam-masker">
              <VlamCanvas fase={nu.fase} schaal={nu.vlamSchaal} hoogte={h} />
            </div>
          </RingCanvas>
        </div>
        <div className="tekst" id="viering-tekst">
          <div id="viering-titel" className={nu.aan.ronde ? "viering-plus cta-tekst viering-aan" : "viering-plus cta-tekst"}>
            +1 ronde
          </div>
          {tijdlijn.tegoed !== null && <div ref={tegoedRegel} className={nu.aan.tegoed ? "viering-tegoed viering-aan" : "viering-tegoed"}>+{viering.verdiendeMinuten} min scroll-tegoed</div>}
          {tijdlijn.doel !== null && (
            <div className={nu.aan.doel ? "viering-doel viering-aan" : "viering-doel"}>
              <span className="chip goud">
                <Fire weight="fill" />
                Dagdoel gehaald · {viering.rondesVandaag}/{viering.doel}
              </span>
            </div>
          )}
          {tijdlijn.slotRegel !== null && <div className={nu.aan.slot ? "viering-slotregel viering-aan" : "viering-slotregel"}>{tijdlijn.slotRegel}</div>}
        </div>
      </div>
      <div className="viering-verder">
        <button ref={verder} type="button" className="knop tekst" onClick={() => sluiten.current(true)}>
          Verder
        </button>
      </div>
    </div>
  );
}
