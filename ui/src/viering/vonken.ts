// The celebration's particle engine: embers, sparks, glitter and soft lights on one canvas. The
// simulation (`Zwerm`) is plain data and arithmetic; `maakVonken` draws it on animation frames.

export type Soort = "sintel" | "vonk" | "glinster" | "licht";

export interface Deeltje {
  soort: Soort;
  x: number;
  y: number;
  vx: number;
  vy: number;
  rem: number;
  val: number;
  wieg: number;
  straal: number;
  leven: number;
  oud: number;
  tint: number;
  fase: number;
}

export interface Kring {
  x: number;
  y: number;
  straal: number;
  bereik: number;
  leven: number;
  oud: number;
}

export interface Stroom {
  x: number;
  y: number;
  breedte: number;
  tempo: number;
  rest: number;
}

export const PALET: readonly [number, number, number][] = [
  [255, 194, 71],
  [255, 138, 61],
  [242, 64, 20],
  [255, 237, 173],
];
const GOUD = 0;
const ACCENT = 1;
const DIEP = 2;
const LICHT = 3;

export type Kans = () => number;

export class Zwerm {
  deeltjes: Deeltje[] = [];
  kringen: Kring[] = [];
  stroom: Stroom | null = null;
  d = 0;
  constructor(
    private readonly kans: Kans = Math.random,
    public hoogte = 1000,
    public breedte = 1000,
  ) {}

  private u(a: number, b: number): number {
    return a + (b - a) * this.kans();
  }

  get leeg(): boolean {
    return this.deeltjes.length === 0 && this.kringen.length === 0 && this.stroom === null;
  }

  private voeg(d: Omit<Deeltje, "fase">, vertraging: number): void {
    this.deeltjes.push({ ...d, oud: d.oud - vertraging, fase: this.u(0, 6.28) });
  }

  knal(x: number, y: number, n: number, b: number, goud = false, oud = 0): void {
    for (let i = 0; i < n; i++) {
      const vonk = this.kans() < 0.4;
      const hoek = this.u(0, 2 * Math.PI);
      const rem = vonk ? this.u(2, 2.6) : this.u(2.4, 3.3);
      const snel = vonk ? b * this.u(0.5, 1.25) : b * (0.14 + 0.86 * this.kans() ** 0.8);
      const tint = goud ? (this.kans() < 0.72 ? GOUD : LICHT) : this.kans() < 0.5 ? ACCENT : this.kans() < 0.62 ? GOUD : DIEP;
      this.voeg(
        {
          soort: vonk ? "vonk" : "sintel",
          x: x + Math.cos(hoek) * 8,
          y: y + Math.sin(hoek) * 8,
          vx: Math.cos(hoek) * snel * rem,
          vy: Math.sin(hoek) * snel * rem * 0.9 - 0.4 * b,
          rem,
          val: vonk ? this.u(140, 260) : this.u(16, 84),
          wieg: vonk ? 0 : this.u(0, 16),
          straal: vonk ? this.u(0.9, 1.5) : this.u(1.3, 3.4),
          leven: vonk ? this.u(0.55, 1.1) : this.u(1.1, 2.3),
          oud,
          tint,
        },
        this.u(0, 0.05),
      );
    }
  }

  kroon(x: number, y: number, r: number, oud = 0): void {
    this.kringen.push({ x, y, straal: r, bereik: 1.9 * r, leven: 0.95, oud });
    this.kringen.push({ x, y, straal: r, bereik: 3.2 * r, leven: 1.4, oud: oud - 0.16 });
    for (let i = 0; i < 90; i++) {
      const hoek = this.u(0, 2 * Math.PI);
      const rem = this.u(3, 3.8);
      const snel = r * this.u(1.25, 2.9);
      this.voeg(
        {
          soort: "glinster",
          x: x + Math.cos(hoek) * 0.5 * r,
          y: y + Math.sin(hoek) * 0.5 * r,
          vx: Math.cos(hoek) * snel * rem,
          vy: Math.sin(hoek) * snel * rem * 0.86 - 70,
          rem,
          val: this.u(26, 60),
          wieg: this.u(4, 16),
          straal: this.u(0.9, 2),
          leven: this.u(1.8, 3),
          oud,
          tint: this.kans() < 0.82 ? GOUD : LICHT,
        },
        this.u(0, 0.12),
      );
    }
  }

  fonkel(x: number, y: number, w: number, oud = 0): void {
    for (let i = 0; i < 14; i++) {
      const kant = i % 2 === 0 ? -1 : 1;
      this.voeg(
        {
          soort: "glinster",
          x: x + kant * (w / 2 + this.u(8, 46)),
          y: y + this.u(-16, 14),
          vx: kant * this.u(4, 22),
          vy: -this.u(8, 30),
          rem: 0.6,
          val: -6,
          wieg: this.u(2, 8),
          straal: this.u(0.9, 1.9),
          leven: this.u(0.8, 1.5),
          oud,
          tint: GOUD,
        },
        this.u(0, 0.25),
      );
    }
  }

  lichten(x: number, y: number, n: number, goud = false, oud = 0): void {
    for (let i = 0; i < n; i++) {
      this.voeg(
        {
          soort: "licht",
          x: x + this.u(-0.48, 0.48) * this.breedte,
          y: y + this.u(-0.42, 0.5) * this.hoogte,
          vx: this.u(-8, 8),
          vy: -this.u(8, 26),
          rem: 0,
          val: 0,
          wieg: this.u(3, 9),
          straal: this.u(22, 64),
          leven: this.u(2.4, 4.2),
          oud,
          tint: goud ? GOUD : this.kans() < 0.55 ? ACCENT : GOUD,
        },
        this.u(0, 0.7),
      );
    }
  }

  zetStroom(x: number, y: number, breedte: number, tempo: number): void {
    this.stroom = tempo > 0 ? { x, y, breedte, tempo, rest: 0 } : null;
  }

  stap(dt: number): void {
    this.d += dt;
    const s = this.stroom;
    if (s) {
      s.rest += s.tempo * dt;
      while (s.rest >= 1) {
        s.rest -= 1;
        this.deeltjes.push({
          soort: "sintel",
          x: s.x + this.u(-0.5, 0.5) * s.breedte,
          y: s.y + this.u(-8, 8),
          vx: this.u(-16, 16),
          vy: -this.u(50, 135),
          rem: 0.12,
          val: -this.u(4, 20),
          wieg: this.u(10, 34),
          straal: this.u(0.9, 2.5),
          leven: this.u(1.9, 3.6),
          oud: 0,
          tint: this.kans() < 0.6 ? GOUD : ACCENT,
          fase: this.u(0, 6.28),
        });
      }
    }
    for (const k of this.kringen) k.oud += dt;
    this.kringen = this.kringen.filter((k) => k.oud < k.leven);
    const blijft: Deeltje[] = [];
    for (const p of this.deeltjes) {
      p.oud += dt;
      if (p.oud < 0) {
        blijft.push(p);
        continue;
      }
      if (p.oud >= p.leven || p.y < -80 || p.y > this.hoogte + 80) continue;
      const k = Math.exp(-p.rem * dt);
      p.vx *= k;
      p.vy = p.vy * k + p.val * dt;
      p.x += (p.vx + Math.sin(2.3 * this.d + p.fase) * p.wieg) * dt;
      p.y += p.vy * dt;
      blijft.push(p);
    }
    this.deeltjes = blijft;
  }
}

export function omhulling(t: number): number {
  return t < 0.06 ? t / 0.06 : Math.max(0, 1 - (t - 0.06) / 0.94) ** 1.25;
}

function sprite(tint: number, scherp: boolean): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = c.height = 96;
  const g = c.getContext("2d");
  if (!g) return c;
  const [r, gr, b] = PALET[tint]!;
  const v = g.createRadialGradient(48, 48, 0, 48, 48, 48);
  const kleur = (a: number) => `rgba(${r},${gr},${b},${a})`;
  if (scherp) {
    v.addColorStop(0, kleur(0.95));
    v.addColorStop(0.2, kleur(0.5));
  } else {
    v.addColorStop(0, kleur(0.55));
    v.addColorStop(0.62, kleur(0.42));
  }
  v.addColorStop(1, kleur(0));
  g.fillStyle = v;
  g.fillRect(0, 0, 96, 96);
  return c;
}

export interface Vonken {
  knal(x: number, y: number, n: number, b: number, goud?: boolean): void;
  kroon(x: number, y: number, r: number): void;
  fonkel(x: number, y: number, w: number): void;
  lichten(x: number, y: number, n: number, goud?: boolean): void;
  stroom(x: number, y: number, breedte: number, tempo: number): void;
  pasAan(): void;
  stop(): void;
}

export function maakVonken(canvas: HTMLCanvasElement): Vonken {
  const ctx = canvas.getContext("2d");
  const zwerm = new Zwerm();
  let ratio = 1;
  const pasAan = () => {
    ratio = Math.min(window.devicePixelRatio || 1, 2);
    canvas.width = Math.round(canvas.clientWidth * ratio);
    canvas.height = Math.round(canvas.clientHeight * ratio);
    zwerm.breedte = canvas.clientWidth;
    zwerm.hoogte = canvas.clientHeight;
  };
  pasAan();
  const sprites = PALET.map((_, i) => ({ scherp: sprite(i, true), zacht: sprite(i, false) }));
  let frame = 0;
  let vorige = 0;
  let gestopt = false;

  const teken = () => {
    if (!ctx) return;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, canvas.clientWidth, canvas.clientHeight);
    ctx.globalCompositeOperation = "lighter";
    ctx.lineCap = "round";
    const d = zwerm.d;
    const bol = (beeld: HTMLCanvasElement, x: number, y: number, r: number, a: number) => {
      if (a <= 0) return;
      ctx.globalAlpha = Math.min(1, a);
      ctx.drawImage(beeld, x - r, y - r, 2 * r, 2 * r);
    };
    for (const p of zwerm.deeltjes) {
      if (p.soort !== "licht" || p.oud < 0) continue;
      const t = p.oud / p.leven;
      bol(sprites[p.tint]!.zacht, p.x, p.y, p.straal, 0.2 * Math.min(1, t / 0.25, (1 - t) / 0.45) * (0.82 + 0.18 * Math.sin(1.7 * d + p.fase)));
    }
    for (const k of zwerm.kringen) {
      if (k.oud < 0) continue;
      const t = k.oud / k.leven;
      const r = k.straal + k.bereik * t * (2 - t);
      const vervaag = (1 - t) ** 2;
      for (const [breed, a] of [[18, 0.07], [6, 0.16], [1.8, 0.62]] as const) {
        ctx.globalAlpha = a * vervaag;
        ctx.strokeStyle = "rgb(255,194,71)";
        ctx.lineWidth = breed * (1 - 0.5 * t);
        ctx.beginPath();
        ctx.arc(k.x, k.y, r, 0, 2 * Math.PI);
        ctx.stroke();
      }
    }
    for (const p of zwerm.deeltjes) {
      if (p.soort === "licht" || p.oud < 0) continue;
      const e = omhulling(p.oud / p.leven);
      const [r, g, b] = PALET[p.tint]!;
      if (p.soort === "vonk") {
        const snel = Math.hypot(p.vx, p.vy) || 1;
        const lengte = Math.max(2, Math.min(46, snel * 0.055));
        ctx.globalAlpha = 0.9 * e;
        ctx.strokeStyle = `rgb(${r},${g},${b})`;
        ctx.lineWidth = 1.6 * p.straal;
        ctx.beginPath();
        ctx.moveTo(p.x, p.y);
        ctx.lineTo(p.x - (p.vx / snel) * lengte, p.y - (p.vy / snel) * lengte);
        ctx.stroke();
        bol(sprites[p.tint]!.scherp, p.x, p.y, 10 * p.straal, 0.6 * e);
      } else {
        const f = p.soort === "glinster" ? e * (0.2 + 0.8 * Math.max(0, Math.sin(8.5 * d + p.fase)) ** 2) : e * (0.76 + 0.24 * Math.sin(17 * d + p.fase));
        bol(sprites[p.tint]!.scherp, p.x, p.y, (p.soort === "glinster" ? 7.5 : 6.5) * p.straal, 0.85 * f);
        bol(sprites[LICHT]!.scherp, p.x, p.y, 0.6 * p.straal, f);
      }
    }
    ctx.globalAlpha = 1;
  };

  const lus = (nu: number) => {
    frame = 0;
    if (gestopt) return;
    if (nu - vorige < 1000 / 62) {
      frame = requestAnimationFrame(lus);
      return;
    }
    let verstreken = Math.min(4, (nu - vorige) / 1000);
    vorige = nu;
    while (verstreken > 0) {
      const dt = Math.min(1 / 30, verstreken);
      zwerm.stap(dt);
      verstreken -= dt;
    }
    teken();
    if (!zwerm.leeg) frame = requestAnimationFrame(lus);
  };
  // Particles added between frames start as old as the time since the last frame.
  const sindsFrame = () => (frame ? Math.max(0, (performance.now() - vorige) / 1000) : 0);
  const wek = () => {
    if (gestopt || frame) return;
    vorige = performance.now();
    frame = requestAnimationFrame(lus);
  };

  return {
    knal: (x, y, n, b, goud) => (zwerm.knal(x, y, n, b, goud, -sindsFrame()), wek()),
    kroon: (x, y, r) => (zwerm.kroon(x, y, r, -sindsFrame()), wek()),
    fonkel: (x, y, w) => (zwerm.fonkel(x, y, w, -sindsFrame()), wek()),
    lichten: (x, y, n, goud) => (zwerm.lichten(x, y, n, goud, -sindsFrame()), wek()),
    stroom: (x, y, breedte, tempo) => (zwerm.zetStroom(x, y, breedte, tempo), wek()),
    pasAan,
    stop: () => {
      gestopt = true;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
    },
  };
}
