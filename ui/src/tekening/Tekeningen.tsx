// The components that host the flame, the ring and the pairing code.
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import qrcode from "qrcode-generator";
import { usePixelRatio } from "../bron/klok";
import type { Fase } from "../soorten/beeld";
import { maakRing, type RingBron } from "./ring";
import { maakVlam, type Renderer, type VlamStand } from "./vlam";

export function VlamCanvas({ fase = "atHearth", schaal = 1, hoogte = 150 }: { fase?: Fase; schaal?: number; hoogte?: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const renderer = useRef<Renderer<VlamStand> | null>(null);
  const ratio = usePixelRatio();
  const stand = useRef<VlamStand>({ fase, schaal });
  stand.current = { fase, schaal };

  useEffect(() => {
    if (!canvas.current) return;
    const r = maakVlam(canvas.current, hoogte, ratio, stand.current);
    renderer.current = r;
    return () => {
      r.stop();
      renderer.current = null;
    };
  }, [hoogte, ratio]);
  useEffect(() => renderer.current?.zet({ fase, schaal }), [fase, schaal]);

  return (
    <div className="vlam-tekening" aria-hidden="true" style={{ width: 1.55 * hoogte, height: 1.2 * hoogte }}>
      <canvas
        ref={canvas}
        style={{
          width: 1.7 * hoogte,
          height: 1.9 * hoogte,
          position: "absolute",
          left: "50%",
          // The glow's centre sits on the box's middle; the flame's foot near its bottom.
          top: `calc(50% - ${hoogte}px)`,
          transform: "translateX(-50%)",
        }}
      />
    </div>
  );
}

interface RingProps {
  voortgang?: number;
  start?: number;
  einde?: number;
  goud?: boolean;
  zijde?: number;
  lijn?: number;
  tikjes?: boolean;
  kop?: boolean;
  children?: ReactNode;
}

export function RingCanvas({ voortgang = 0, start, einde, goud = false, zijde = 268, lijn = 9, tikjes = true, kop = true, children }: RingProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const renderer = useRef<Renderer<RingBron> | null>(null);
  const ratio = usePixelRatio();
  const bron = useRef<RingBron>({ voortgang, start, einde, goud });
  bron.current = { voortgang, start, einde, goud };

  useEffect(() => {
    if (!canvas.current) return;
    const r = maakRing(canvas.current, { zijde, lijn, tikjes, kop }, ratio, bron.current);
    renderer.current = r;
    return () => {
      r.stop();
      renderer.current = null;
    };
  }, [zijde, lijn, tikjes, kop, ratio]);
  useEffect(() => renderer.current?.zet({ voortgang, start, einde, goud }), [voortgang, start, einde, goud]);

  const O = zijde + 48;
  return (
    <div className="ring" style={{ width: zijde, height: zijde }}>
      <canvas ref={canvas} aria-hidden="true" style={{ width: O, height: O, position: "absolute", left: -24, top: -24 }} />
      <div className="binnen">{children}</div>
    </div>
  );
}

// Dark modules of a row joined into runs, one rectangle per run, behind a quiet zone of four.
export function qrPad(inhoud: string): { pad: string; modules: number } {
  const qr = qrcode(0, "M");
  qr.addData(inhoud);
  qr.make();
  const n = qr.getModuleCount();
  let pad = "";
  for (let y = 0; y < n; y++) {
    let x = 0;
    while (x < n) {
      if (!qr.isDark(y, x)) {
        x++;
        continue;
      }
      const begin = x;
      while (x < n && qr.isDark(y, x)) x++;
      pad += `M${begin + 4} ${y + 4}h${x - begin}v1h-${x - begin}z`;
    }
  }
  return { pad, modules: n };
}

export function KoppelQr({ inhoud, blokje = 7, label }: { inhoud: string; blokje?: number; label: string }) {
  const { pad, modules } = useMemo(() => qrPad(inhoud), [inhoud]);
  const zijde = modules + 8;
  return (
    <svg className="ap-qr" role="img" aria-label={label} width={zijde * blokje} height={zijde * blokje} viewBox={`0 0 ${zijde} ${zijde}`} shapeRendering="crispEdges">
      <rect className="ap-grond" width={zijde} height={zijde} />
      <path className="ap-blokjes" d={pad} />
    </svg>
  );
}
