// The drawings' colours and the canvas set-up that the flame and the ring share.
import type { Fase } from "../soorten/beeld";

export type Rgb = readonly [number, number, number];

export const GOUD: Rgb = [255, 194, 71];
export const ACCENT: Rgb = [255, 138, 61];
export const ACCENT_DIEP: Rgb = [242, 64, 20];

export interface VlamPalet {
  top: Rgb;
  onder: Rgb;
  gloed: Rgb;
  basis: number;
}

const RUST: VlamPalet = { top: [255, 173, 77], onder: [204, 82, 26], gloed: [255, 148, 61], basis: 0.76 };

export const VLAM_PALET: Record<Fase, VlamPalet> = {
  burning: { top: [255, 158, 38], onder: [237, 51, 15], gloed: [255, 122, 36], basis: 1 },
  awaitingHearth: { top: [255, 204, 71], onder: [250, 107, 20], gloed: GOUD, basis: 1 },
  atHearth: RUST,
  carried: { ...RUST, basis: 0.58 },
};

export function rgba([r, g, b]: Rgb, a = 1): string {
  return `rgba(${Math.round(r)}, ${Math.round(g)}, ${Math.round(b)}, ${a})`;
}

// The backing store follows the device pixel ratio, at most 3, so lines stay sharp.
export function zetCanvas(canvas: HTMLCanvasElement, breedte: number, hoogte: number, ratio: number) {
  const r = Math.min(ratio > 0 ? ratio : 1, 3);
  canvas.width = Math.round(breedte * r);
  canvas.height = Math.round(hoogte * r);
  const ctx = canvas.getContext("2d");
  ctx?.setTransform(r, 0, 0, r, 0, 0);
  return ctx;
}

export function minderBeweging(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
