// The flame renderer: three tongues whose colours and size ease towards the phase's palette, with
// flicker, sway and rising sparks. The numbers are the flame's design; `VlamCanvas` only hosts it.
import type { Fase } from "../soorten/beeld";
import { ACCENT, GOUD, VLAM_PALET, minderBeweging, rgba, zetCanvas, type Rgb } from "./kleuren";

export interface VlamStand {
  fase: Fase;
  schaal: number;
}

export interface Renderer<T> {
  zet(stand: T): void;
  stop(): void;
}

type Kleur = [number, number, number];

// The eased values of one flame; pure so that the easing can be checked without a canvas.
export interface VlamToestand {
  top: Kleur;
  onder: Kleur;
  gloed: Kleur;
  k: number;
}

export function beginToestand(stand: VlamStand): VlamToestand {
  const p = VLAM_PALET[stand.fase];
  return { top: [...p.top], onder: [...p.onder], gloed: [...p.gloed], k: p.basis * stand.schaal };
}

export function versoepel(t: VlamToestand, stand: VlamStand, u: number): VlamToestand {
  const p = VLAM_PALET[stand.fase];
  const meng = (a: Kleur, b: Rgb): Kleur => [a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u];
  return { top: meng(t.top, p.top), onder: meng(t.onder, p.onder), gloed: meng(t.gloed, p.gloed), k: t.k + (p.basis * stand.schaal - t.k) * u };
}

export const VLAM_TIJD = 0.18;

function tong(ctx: CanvasRenderingContext2D, w: number, lengte: number, zwaai: number, a: number, boven: string, onder: string) {
  const o = 0.86 + 0.22 * a;
  const x0 = -w / 2 + zwaai;
  const top = -lengte;
  const y = (f: number) => top + lengte * f;
  const x = (f: number) => x0 + f * w;
  ctx.beginPath();
  ctx.moveTo(x(0.5), top);
  ctx.bezierCurveTo(x(0.5 + 0.58 * o), y(0.42), x(0.5 + 0.32 * o), y(0.92), x(0.5), 0);
  ctx.bezierCurveTo(x(0.5 - 0.32 * o), y(0.92), x(0.5 - 0.58 * o), y(0.42), x(0.5), top);
  ctx.closePath();
  const verloop = ctx.createLinearGradient(0, top, 0, 0);
  verloop.addColorStop(0, boven);
  verloop.addColorStop(1, onder);
  ctx.fillStyle = verloop;
  ctx.fill();
}

export function tekenVlam(ctx: CanvasRenderingContext2D, n: number, s: VlamToestand, fase: Fase, t: number, beweging: boolean) {
  const W = 1.7 * n;
  const H = 1.9 * n;
  const sin = Math.sin;
  const m = beweging ? 1 + 0.055 * sin(8.3 * t) + 0.022 * sin(21.7 * t) : 1;
  const h = beweging ? 1 + 0.075 * sin(11.1 * t + 1.7) + 0.03 * sin(17.3 * t) : 1;
  const g = beweging ? 1 + 0.1 * sin(14.7 * t + 3.1) : 1;
  const q = n / 150;
  const v = beweging ? 3.2 * q * sin(4.6 * t) : 0;
  const adem = beweging && fase === "awaitingHearth" ? 1 + 0.055 * sin(3.2 * t) : 1;
  const b = beweging ? 1 + 0.06 * sin(2.1 * t) : 1;
  const x = s.k * adem;
  const S = W / 2;
  const E = 1.5 * n;
  const T = E - 0.5 * n;
  const C = 0.68 * n;

  ctx.clearRect(0, 0, W, H);
  const gloed = (cy: number, r: number, a: number) => {
    const rg = ctx.createRadialGradient(S, cy, 0, S, cy, Math.max(r, 0.001));
    rg.addColorStop(0, rgba(s.gloed, a));
    rg.addColorStop(1, rgba(s.gloed, 0));
    ctx.fillStyle = rg;
    ctx.fillRect(0, 0, W, H);
  };
  gloed(T, 0.78 * n * b, 0.42);
  gloed(T + 0.16 * n, 0.42 * n * x, 0.5);

  if (beweging && (fase === "burning" || fase === "awaitingHearth")) {
    const kleur = fase === "awaitingHearth" ? GOUD : ACCENT;
    for (let i = 0; i < 18; i++) {
      const o = (t / (2.2 + ((0.41 * i) % 1.8)) + 0.617 * i) % 1;
      const px = S + sin(t * (0.8 + 0.13 * i) + 2.1 * i) * (10 + 2.4 * i) * q * o;
      const py = T + 0.432 * n - o * 1.053 * n;
      const a = o < 0.12 ? (o / 0.12) * 0.6 : (1 - o) * 0.6;
      ctx.fillStyle = rgba(kleur, a);
      ctx.beginPath();
      ctx.arc(px, py, ((1.5 + (i % 3)) * q) / 2, 0, Math.PI * 2);
      ctx.fill();
    }
  }

  ctx.save();
  ctx.translate(S, E);
  ctx.scale(x, x);
  ctx.save();
  ctx.beginPath();
  ctx.ellipse(0, -0.05 * C, 0.46 * C, 0.15 * C, 0, 0, Math.PI * 2);
  const bed = ctx.createRadialGradient(0, -0.05 * C, 0, 0, -0.05 * C, 0.42 * C);
  bed.addColorStop(0, rgba(GOUD, 0.75));
  bed.addColorStop(1, "rgba(242, 64, 20, 0)");
  ctx.fillStyle = bed;
  ctx.fill();
  ctx.restore();
  tong(ctx, C, 0.94 * n * m, v, 1, rgba(s.top), rgba(s.onder));
  tong(ctx, 0.62 * C, 0.62 * n * h, 0.62 * v, 0.72, rgba(GOUD), rgba(ACCENT));
  ctx.shadowBlur = 3;
  ctx.shadowColor = "rgb(255, 237, 173)";
  tong(ctx, 0.32 * C, 0.35 * n * g, 0.32 * v, 0.5, "rgb(255, 255, 255)", "rgb(255, 237, 173)");
  ctx.restore();
}

// Frames per second by phase: a burning or finished flame moves more than a resting one.
export function vlamInterval(fase: Fase): number {
  return fase === "burning" || fase === "awaitingHearth" ? 1000 / 30 : 1000 / 12;
}

export function maakVlam(canvas: HTMLCanvasElement, hoogte: number, ratio: number, begin: VlamStand): Renderer<VlamStand> {
  const ctx = zetCanvas(canvas, 1.7 * hoogte, 1.9 * hoogte, ratio);
  let stand = begin;
  let toestand = beginToestand(begin);
  let vorige = 0;
  let eerste = true;
  let lus = 0;
  const stil = minderBeweging();

  const frame = (ms: number) => {
    if (!ctx) return;
    const dt = eerste ? 0.016 : Math.min(0.25, (ms - vorige) / 1000);
    const u = eerste || stil ? 1 : 1 - Math.exp(-dt / VLAM_TIJD);
    toestand = versoepel(toestand, stand, u);
    eerste = false;
    vorige = ms;
    tekenVlam(ctx, hoogte, toestand, stand.fase, (Date.now() / 1000) % 100000, !stil);
  };
  const loop = (ms: number) => {
    lus = requestAnimationFrame(loop);
    if (!eerste && ms - vorige < vlamInterval(stand.fase) - 2) return;
    frame(ms);
  };
  if (stil) frame(performance.now());
  else lus = requestAnimationFrame(loop);

  return {
    zet(nieuw) {
      stand = nieuw;
      if (stil) frame(performance.now());
    },
    stop() {
      cancelAnimationFrame(lus);
    },
  };
}
