// The progress ring: sixty ticks, a faint track and a gradient arc with a glowing head. The shown
// value eases towards its target; a live ring follows the application clock.
import { klokNu } from "../bron/klok";
import { ACCENT, ACCENT_DIEP, GOUD, minderBeweging, rgba, zetCanvas } from "./kleuren";
import type { Renderer } from "./vlam";

export interface RingBron {
  voortgang: number;
  start?: number | undefined;
  einde?: number | undefined;
  goud: boolean;
}

export interface RingMaat {
  zijde: number;
  lijn: number;
  tikjes: boolean;
  kop: boolean;
}

export const RING_RAND = 24;
export const RING_TIJD = 0.22;

export function isLive(b: RingBron): boolean {
  return b.start !== undefined && b.einde !== undefined && b.einde > b.start;
}

export function ringDoel(b: RingBron, nu: number): number {
  const p = isLive(b) ? (nu - b.start!) / (b.einde! - b.start!) : b.voortgang;
  return Math.min(1, Math.max(0, Number.isFinite(p) ? p : 0));
}

// One easing step; within 0.0004 of the target the value snaps to it.
export function ringStap(f: number, doel: number, dt: number): number {
  const nieuw = f + (doel - f) * (1 - Math.exp(-dt / RING_TIJD));
  return Math.abs(doel - nieuw) < 0.0004 ? doel : nieuw;
}

export function tekenRing(ctx: CanvasRenderingContext2D, maat: RingMaat, p: number, goud: boolean) {
  const Z = maat.zijde;
  const w = maat.lijn;
  const O = Z + 2 * RING_RAND;
  const c = O / 2;
  const r = Z / 2 - w / 2;
  ctx.clearRect(0, 0, O, O);
  if (maat.tikjes) {
    ctx.lineWidth = 1.4;
    for (let i = 0; i < 60; i++) {
      const lang = i % 5 === 0;
      const l = lang ? 7 : 4;
      const hoek = (i / 60) * Math.PI * 2 - Math.PI / 2;
      const mid = Z / 2 + 11;
      ctx.strokeStyle = `rgba(255, 255, 255, ${lang ? 0.16 : 0.07})`;
      ctx.beginPath();
      ctx.moveTo(c + Math.cos(hoek) * (mid - l / 2), c + Math.sin(hoek) * (mid - l / 2));
      ctx.lineTo(c + Math.cos(hoek) * (mid + l / 2), c + Math.sin(hoek) * (mid + l / 2));
      ctx.stroke();
    }
  }
  ctx.lineCap = "round";
  ctx.lineWidth = w;
  const spoor = ctx.createLinearGradient(0, RING_RAND, 0, RING_RAND + Z);
  spoor.addColorStop(0, "rgba(255, 255, 255, 0.13)");
  spoor.addColorStop(1, "rgba(255, 255, 255, 0.04)");
  ctx.strokeStyle = spoor;
  ctx.beginPath();
  ctx.arc(c, c, r, 0, Math.PI * 2);
  ctx.stroke();
  if (p <= 0.001) return;

  const begin = -Math.PI / 2;
  const eind = begin + Math.min(p, 1) * Math.PI * 2;
  const kleuren = goud ? [GOUD, GOUD, ACCENT, GOUD] : [GOUD, ACCENT, ACCENT_DIEP, GOUD];
  const gloed = goud ? GOUD : ACCENT;
  const boog = () => {
    ctx.beginPath();
    ctx.arc(c, c, r, begin, eind);
    ctx.stroke();
  };
  for (const [breed, a] of [[2.6, 0.07], [1.7, 0.13]] as const) {
    ctx.lineWidth = breed * w;
    ctx.strokeStyle = rgba(gloed, a);
    boog();
  }
  ctx.lineWidth = w;
  if (typeof ctx.createConicGradient === "function") {
    const kegel = ctx.createConicGradient(begin, c, c);
    kleuren.forEach((k, i) => kegel.addColorStop(i / 3, rgba(k)));
    ctx.strokeStyle = kegel;
  } else {
    const lijn = ctx.createLinearGradient(0, 0, O, O);
    kleuren.slice(0, 3).forEach((k, i) => lijn.addColorStop(i / 2, rgba(k)));
    ctx.strokeStyle = lijn;
  }
  boog();

  if (maat.kop && p < 0.999) {
    const kx = c + Math.cos(eind) * r;
    const ky = c + Math.sin(eind) * r;
    const kg = ctx.createRadialGradient(kx, ky, 0, kx, ky, 1.5 * w);
    kg.addColorStop(0, rgba(GOUD, 0.85));
    kg.addColorStop(1, rgba(GOUD, 0));
    ctx.fillStyle = kg;
    ctx.beginPath();
    ctx.arc(kx, ky, 1.5 * w, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = "#fff";
    ctx.beginPath();
    ctx.arc(kx, ky, 0.31 * w, 0, Math.PI * 2);
    ctx.fill();
  }
}

export function maakRing(canvas: HTMLCanvasElement, maat: RingMaat, ratio: number, begin: RingBron): Renderer<RingBron> {
  const O = maat.zijde + 2 * RING_RAND;
  const ctx = zetCanvas(canvas, O, O, ratio);
  const stil = minderBeweging();
  let bron = begin;
  let f = 0;
  let eerste = true;
  let vorige = 0;
  let lus = 0;

  const loop = (ms: number) => {
    lus = 0;
    const live = isLive(bron);
    if (live && !eerste && ms - vorige < 64) {
      lus = requestAnimationFrame(loop);
      return;
    }
    const doel = ringDoel(bron, klokNu());
    f = eerste || stil ? doel : ringStap(f, doel, Math.min(0.25, (ms - vorige) / 1000));
    eerste = false;
    vorige = ms;
    if (ctx) tekenRing(ctx, maat, f, bron.goud);
    if (live || f !== doel) lus = requestAnimationFrame(loop);
  };
  lus = requestAnimationFrame(loop);

  return {
    zet(nieuw) {
      bron = nieuw;
      vorige = performance.now();
      if (!lus) lus = requestAnimationFrame(loop);
    },
    stop() {
      if (lus) cancelAnimationFrame(lus);
      lus = 0;
    },
  };
}
