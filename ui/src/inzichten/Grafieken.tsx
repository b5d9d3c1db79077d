// The insights' bar chart and heat-map calendar: they draw what inzicht.ts computed and let the
// pointer or the arrow keys walk the bars and days.
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { Fire } from "@phosphor-icons/react";
import { duurTekst } from "../bron/tekstvormen";
import { dagDatumTekst, dagenTekst, datumTekst, somOver, kalender, kalenderPas, kalenderWeken, plaatsLabels, rondesTekst, schaal, type DagBoek, type PeriodeData, type Som } from "./inzicht";

export function useBreedte<T extends HTMLElement>(): [React.RefObject<T | null>, number | null] {
  const ref = useRef<T>(null);
  const [breedte, zetBreedte] = useState<number | null>(null);
  useLayoutEffect(() => {
    const e = ref.current;
    if (!e) return;
    const meet = () => zetBreedte(e.clientWidth || null);
    meet();
    if (typeof ResizeObserver !== "function") return;
    const w = new ResizeObserver(meet);
    w.observe(e);
    return () => w.disconnect();
  }, []);
  return [ref, breedte];
}

function pijlen(e: KeyboardEvent, aantal: number, nu: number | null, zet: (i: number) => void, stap = 1, rij = 0) {
  const i = nu ?? aantal - 1;
  const naar: Record<string, number> = { ArrowLeft: i - stap, ArrowRight: i + stap, ArrowUp: i - rij, ArrowDown: i + rij, Home: 0, End: aantal - 1 };
  if (!(e.key in naar) || (rij === 0 && (e.key === "ArrowUp" || e.key === "ArrowDown"))) return;
  e.preventDefault();
  zet(Math.max(0, Math.min(aantal - 1, naar[e.key]!)));
}

export function ZweefInhoud({ titel, vandaag, gehaald, som, gemiddeld, verdienen }: { titel: string; vandaag: boolean; gehaald: boolean; som: Som; gemiddeld: boolean; verdienen: boolean }) {
  return (
    <>
      <div className="inz-kop">
        <strong>{titel}</strong>
        {vandaag && <span className="inz-merk">vandaag</span>}
        {gehaald && som.rondes > 0 && <Fire weight="fill" className="goud" aria-label="Dagdoel gehaald" />}
      </div>
      <div>{som.rondes === 0 ? (vandaag ? "Nog geen ronde vandaag" : "Geen rondes") : `${rondesTekst(som.rondes)} · ${duurTekst(som.focus)} focus`}</div>
      {gemiddeld && som.rondes > 0 && <div>Gemiddeld {duurTekst(som.focus / Math.max(1, som.dagen))} per dag</div>}
      {verdienen
        ? (som.verdiend > 0 || som.gescrold > 0) && <div>{duurTekst(som.verdiend)} verdiend · {duurTekst(som.gescrold)} gescrold</div>
        : som.sleutels > 0 && <div>{som.sleutels === 1 ? "1 sleutel" : `${som.sleutels} sleutels`}</div>}
      {som.gedoofd > 0 && <div className="rood">{som.gedoofd} gedoofd</div>}
    </>
  );
}

const MARGE = { links: 50, rechts: 40, boven: 16, onder: 28 };
const HOOGTE = 236;

function staafPad(x: number, y: number, b: number, h: number): string {
  const r = Math.min(5, b / 2, h / 2);
  return `M${x} ${y + h}V${y + r}Q${x} ${y} ${x + r} ${y}H${x + b - r}Q${x + b} ${y} ${x + b} ${y + r}V${y + h}Z`;
}

export function Staafdiagram({ data, doel, focusMinuten, label, verdienen }: { data: PeriodeData; doel: number; focusMinuten: number; label: string; verdienen: boolean }) {
  const [ref, gemeten] = useBreedte<HTMLDivElement>();
  const [wijs, zetWijs] = useState<number | null>(null);
  const breedte = gemeten ?? 600;
  const { staven } = data;
  const k = staven.length;
  const plot = breedte - MARGE.links - MARGE.rechts;
  const hoog = HOOGTE - MARGE.boven - MARGE.onder;
  const w = plot / k;
  const doelLijn = doel * focusMinuten;
  const { stap, lijnen, top } = schaal(Math.max(0, ...staven.map((s) => s.waarde)), doelLijn);
  const yVan = (v: number) => MARGE.boven + hoog - (v / top) * hoog;
  const basis = MARGE.boven + hoog;
  const getekend = Math.max(2, Math.min(52, w * (k <= 7 ? 0.55 : 0.7)));
  const labels = staven.map((s, i) => ({ x: MARGE.links + w * (i + 0.5), tekst: s.as ?? "" }));
  const toon = plaatsLabels(labels);
  const leeg = staven.every((s) => s.waarde === 0);
  const gekozen = wijs === null ? null : staven[wijs];
  const sleutel = `${data.korrel}-${k}-${staven[0]?.van}`;
  const zweefX = wijs === null ? 0 : MARGE.links + w * (wijs + 0.5);
  const links = zweefX < breedte / 2;
  return (
    <div
      ref={ref}
      className="inz-grafiek"
      role="group"
      tabIndex={0}
      aria-label={`${label}. Met de pijltjestoetsen loop je de staven langs.`}
      onKeyDown={(e) => pijlen(e, k, wijs, zetWijs)}
      // Only visible focus (the Tab key) points at a bar; a click's focus leaves the chart as it is.
      onFocus={() => document.documentElement.classList.contains("toetsen") && zetWijs((i) => i ?? k - 1)}
      onBlur={() => zetWijs(null)}
      onPointerMove={(e) => {
        const x = e.clientX - e.currentTarget.getBoundingClientRect().left - MARGE.links;
        zetWijs(x < 0 || x > plot ? null : Math.min(k - 1, Math.floor(x / w)));
      }}
      onPointerLeave={() => zetWijs(null)}
    >
      <svg role="img" aria-label={label} width={breedte} height={HOOGTE} viewBox={`0 0 ${breedte} ${HOOGTE}`}>
        <defs>
          <linearGradient id="inz-staaf" x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor="var(--accent)" stopOpacity="0.75" />
            <stop offset="1" stopColor="var(--accent-diep)" stopOpacity="0.35" />
          </linearGradient>
          <linearGradient id="inz-staaf-goud" x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor="var(--goud)" />
            <stop offset="0.52" stopColor="var(--accent)" />
            <stop offset="1" stopColor="var(--accent-diep)" />
          </linearGradient>
        </defs>
        {Array.from({ length: lijnen + 1 }, (_, i) => (
          <g key={i} className="inz-raster">
            <line x1={MARGE.links} x2={breedte - MARGE.rechts} y1={yVan(i * stap)} y2={yVan(i * stap)} />
            <text x={MARGE.links - 8} y={yVan(i * stap) + 4} textAnchor="end">
              {duurTekst(i * stap)}
            </text>
          </g>
        ))}
        <g key={sleutel} className="staven">
          {staven.map((s, i) => {
            const x = MARGE.links + w * i;
            const h = (s.waarde / top) * hoog;
            const bx = x + (w - getekend) / 2;
            return (
              <g key={s.van} data-staaf={i}>
                {s.vandaag && <rect className="inz-band vandaag" x={x} y={MARGE.boven} width={w} height={hoog} />}
                {wijs === i && <rect className="inz-band" x={x} y={MARGE.boven} width={w} height={hoog} />}
                {s.waarde > 0 ? (
                  <path
                    className={wijs === i ? "inz-grafiek-staaf helder" : "inz-grafiek-staaf"}
                    style={{ animationDelay: `${Math.min(26, 320 / k) * i}ms` }}
                    d={staafPad(bx, Math.min(basis - h, basis - 3), getekend, Math.max(h, 3))}
                    fill={s.gehaald ? "url(#inz-staaf-goud)" : "url(#inz-staaf)"}
                  />
                ) : (
                  w >= 7 && <rect className="inz-stompje" x={bx} y={basis - 2} width={getekend} height={2} rx={1} />
                )}
                {k <= 7 && s.som.rondes > 0 && (
                  <text className="inz-rondes" x={x + w / 2} y={Math.min(basis - h, basis - 3) - 6} textAnchor="middle">
                    {s.som.rondes}
                  </text>
                )}
              </g>
            );
          })}
        </g>
        {doelLijn > 0 && doelLijn <= top && (
          <g className="inz-doel">
            <line x1={MARGE.links} x2={breedte - MARGE.rechts} y1={yVan(doelLijn)} y2={yVan(doelLijn)} strokeDasharray="4 4" />
            <text x={breedte - MARGE.rechts + 4} y={yVan(doelLijn) + 4}>
              doel
            </text>
          </g>
        )}
        {labels.map((l, i) =>
          toon[i] ? (
            <text key={i} className={staven[i]!.vandaag ? "inz-as nu" : "inz-as"} x={l.x} y={HOOGTE - 8} textAnchor="middle">
              {l.tekst}
            </text>
          ) : null,
        )}
        {leeg && (
          <text className="inz-leeg" x={MARGE.links + plot / 2} y={MARGE.boven + hoog / 2} textAnchor="middle">
            Nog geen rondes in deze periode
          </text>
        )}
      </svg>
      {gekozen && (
        <div className="inz-zweef" style={links ? { left: Math.min(zweefX + getekend / 2 + 8, breedte - 200) } : { right: Math.min(breedte - zweefX + getekend / 2 + 8, breedte - 200) }}>
          {/* The current week or month holds today, but only today's own bar is "vandaag". */}
          <ZweefInhoud titel={gekozen.titel} vandaag={gekozen.vandaag && data.korrel === "dag"} gehaald={gekozen.gehaald} som={gekozen.som} gemiddeld={data.korrel !== "dag"} verdienen={verdienen} />
        </div>
      )}
    </div>
  );
}

const RIJEN = ["M", "", "W", "", "V", "", "Z"];

export function KalenderKaart({ boek, doel, verdienen, kop }: { boek: DagBoek; doel: number; verdienen: boolean; kop: (titel: string) => ReactNode }) {
  const [ref, breedte] = useBreedte<HTMLDivElement>();
  const [wijs, zetWijs] = useState<number | null>(null);
  const weken = breedte === null ? null : kalenderWeken(breedte);
  const pas = breedte === null ? 15 : kalenderPas(breedte);
  const k = weken === null ? null : kalender(boek, weken, doel);
  const cellen = k ? k.weken.flat() : [];
  const vandaagIndex = cellen.findIndex((c) => c.vandaag);
  const gekozen = wijs === null ? null : cellen[wijs];
  const zet = (i: number) => zetWijs(cellen[i]?.toekomst ? vandaagIndex : i);
  const zweefX = wijs === null ? 0 : 22 + Math.floor(wijs / 7) * pas + pas / 2;
  // The tooltip stands above the day; where the calendar has no room for it above (the top rows),
  // it stands below, and where it has room on neither (a narrow window: short rows, a tall tooltip)
  // beside the day, so that it never covers the card's heading or the legend, nor leaves the card.
  const zweef = useRef<HTMLDivElement>(null);
  const [plek, zetPlek] = useState<{ zijde: "boven" | "onder" | "links" | "rechts"; breed: number }>({ zijde: "boven", breed: 0 });
  const [naastTop, zetNaastTop] = useState(0);
  const dagBoven = 18 + ((wijs ?? 0) % 7) * pas;
  useLayoutEffect(() => {
    const z = zweef.current;
    if (!z || breedte === null) return;
    const rechts = breedte - (zweefX + pas / 2 + 4);
    const links = zweefX - pas / 2 - 4;
    if (z.offsetHeight + 4 <= dagBoven) zetPlek({ zijde: "boven", breed: 0 });
    else if (dagBoven + pas + z.offsetHeight <= z.parentElement!.clientHeight) zetPlek({ zijde: "onder", breed: 0 });
    else if (Math.max(rechts, links) >= 150) zetPlek({ zijde: rechts >= links ? "rechts" : "links", breed: Math.min(220, Math.max(rechts, links)) });
    else zetPlek({ zijde: "onder", breed: 0 });
  }, [wijs, dagBoven, pas, zweefX, breedte]);
  // Beside the day it stands as high as the day's middle, kept inside the calendar.
  useLayoutEffect(() => {
    const z = zweef.current;
    if (z && (plek.zijde === "links" || plek.zijde === "rechts")) zetNaastTop(Math.max(0, Math.min(dagBoven + (pas - 4) / 2 - z.offsetHeight / 2, z.parentElement!.clientHeight - z.offsetHeight)));
  }, [plek, dagBoven, pas, wijs]);
  const hoogte = plek.zijde === "boven" ? { bottom: `calc(100% - ${dagBoven - 4}px)` } : plek.zijde === "onder" ? { top: dagBoven + pas } : { top: naastTop, maxWidth: plek.breed, whiteSpace: "normal" as const };
  const zijde =
    plek.zijde === "rechts"
      ? { left: zweefX + pas / 2 + 4 }
      : plek.zijde === "links"
        ? { right: (breedte ?? 0) - zweefX + pas / 2 + 4 }
        : zweefX < 130
          ? { left: Math.max(0, zweefX - 20) }
          : breedte !== null && zweefX > breedte - 130
            ? { right: Math.max(0, breedte - zweefX - 20) }
            : { left: zweefX, transform: "translateX(-50%)" };
  return (
    <div className="kaart inz-kalender">
      {kop(weken === null ? "Laatste weken" : `Laatste ${weken} weken`)}
      <div ref={ref} className="inz-raam">
        {k && (
          <div
            role="group"
            tabIndex={0}
            className="inz-rooster"
            aria-label={`Kalender van de laatste ${weken} weken: op ${k.gefocust} dagen gefocust. Met de pijltjestoetsen loop je de dagen langs.`}
            style={{ "--pas": `${pas}px` } as React.CSSProperties}
            onKeyDown={(e) => {
              if (e.key === "End") {
                e.preventDefault();
                zetWijs(vandaagIndex);
              } else pijlen(e, cellen.length, wijs ?? vandaagIndex, zet, 7, 1);
            }}
            onBlur={() => zetWijs(null)}
            onPointerLeave={() => zetWijs(null)}
          >
            <div className="inz-maanden">
              {k.maanden.map((m) => (
                <span key={m.week} style={{ left: 22 + m.week * pas }}>
                  {m.tekst}
                </span>
              ))}
            </div>
            <div className="inz-rijen">
              {RIJEN.map((r, i) => (
                <span key={i}>{r}</span>
              ))}
            </div>
            {k.weken.map((kolom, w) => (
              <div key={w} className="inz-week">
                {kolom.map((c, r) => (
                  <span
                    key={c.d}
                    className="inz-cel"
                    data-niveau={c.niveau}
                    data-toekomst={c.toekomst || undefined}
                    data-voor={c.voorEerste || undefined}
                    data-vandaag={c.vandaag || undefined}
                    data-reeks={c.reeks || undefined}
                    data-wijs={wijs === w * 7 + r || undefined}
                    onPointerEnter={() => !c.toekomst && zetWijs(w * 7 + r)}
                  />
                ))}
              </div>
            ))}
            {gekozen && (
              <div ref={zweef} className="inz-zweef boven" style={{ ...zijde, ...hoogte }}>
                <ZweefInhoud
                  titel={dagDatumTekst(gekozen.d, boek.vandaag)}
                  vandaag={gekozen.vandaag}
                  gehaald={gekozen.niveau >= 3}
                  som={somOver(boek, gekozen.d, gekozen.d, doel)}
                  gemiddeld={false}
                  verdienen={verdienen}
                />
              </div>
            )}
          </div>
        )}
      </div>
      {k && (
        <div className="inz-legenda">
          <span>minder</span>
          {[0, 1, 2, 3, 4].map((n) => (
            <span key={n} className="inz-cel" data-niveau={n} />
          ))}
          <span>meer</span>
          <span className="inz-veer" />
          <span>
            {dagenTekst(k.gefocust)} gefocust
            {k.sindsEerste && boek.eerste !== null ? ` sinds ${datumTekst(boek.eerste, boek.vandaag)}` : ""}
          </span>
        </div>
      )}
    </div>
  );
}
