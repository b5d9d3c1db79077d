"use strict";
// The lock page's own script: it asks the program every second what to show, sends the user's
// choice, and draws the flame and the round's ring. Every text goes in as text, never as markup:
// the name and the return address come from the address bar, which anybody can write.
(() => {
  const GEHEIM = "__GEHEIM__";
  const vraag = new URLSearchParams(location.search);
  const soort = vraag.get("soort") === "vangnet" ? "vangnet" : "slot";
  const naam = vraag.get("naam") ?? "";
  const terugRuw = vraag.get("terug") ?? "";
  const h = vraag.get("h") ?? "";
  const terug = (() => {
    try {
      const adres = new URL(terugRuw);
      return adres.protocol === "https:" || adres.protocol === "http:" ? adres.href : null;
    } catch {
      return null;
    }
  })();

  let vertrouwd = false;
  let rust = false;
  let uit = false;
  let bezig = false;
  let laatst = "";
  const stand = { fase: "atHearth", schaal: 1, rondeStart: null, rondeEinde: null, verschil: 0 };

  const el = (id) => document.getElementById(id);
  const warm = el("warm");
  const actie = el("actie");
  const primair = el("primair");
  const fout = el("fout");

  function toon(t) {
    const json = JSON.stringify(t);
    if (json === laatst) return;
    laatst = json;
    el("titel").textContent = t.titel || "\u00a0";
    el("onder").textContent = t.ondertitel || "\u00a0";
    document.title = t.titel + " · Torvel";
    if (t.actie) {
      actie.textContent = t.actie.label;
      actie.dataset.soort = t.actie.soort;
      actie.hidden = false;
    } else {
      actie.hidden = true;
    }
    if (t.primair) {
      primair.textContent = t.primair;
      primair.hidden = false;
    } else {
      primair.hidden = true;
    }
  }

  function naarRust() {
    history.replaceState(null, "", "/rust");
    fout.hidden = true;
    toon({
      titel: "Goed bezig",
      ondertitel: "Sluit dit tabblad en ga verder met waar je mee bezig was.",
      primair: "",
      actie: null,
      open: false,
    });
    rust = true;
  }

  // Only an address this program signed is followed; anything else ends at rest.
  function verder() {
    if (vertrouwd && terug) {
      location.replace(terug);
    } else {
      naarRust();
    }
  }

  async function haal() {
    if (rust) {
      warm.style.opacity = "0.45";
      return;
    }
    const adres =
      "/api/slot?t=" + GEHEIM + "&soort=" + soort + "&naam=" + encodeURIComponent(naam) +
      "&terug=" + encodeURIComponent(terugRuw) + "&h=" + encodeURIComponent(h);
    try {
      const antwoord = await fetch(adres, { cache: "no-store" });
      if (!antwoord.ok) throw new Error(String(antwoord.status));
      const a = await antwoord.json();
      if (rust) return;
      uit = false;
      vertrouwd = a.vertrouwd === true;
      stand.verschil = a.nu - Date.now();
      stand.fase = a.brandt ? "burning" : "atHearth";
      stand.schaal = a.vlamSchaal || 1;
      stand.rondeStart = a.rondeStart;
      stand.rondeEinde = a.rondeEinde;
      warm.style.opacity = a.brandt ? "1" : "0.45";
      toon(a.tekst);
    } catch {
      if (rust) return;
      uit = true;
      vertrouwd = false;
      stand.fase = "atHearth";
      toon({
        titel: "Torvel staat uit",
        ondertitel: "Deze pagina hoort bij het slot van Torvel, maar de app draait nu niet.",
        primair: "",
        actie: { soort: "verder", label: "Ga verder" },
        open: true,
      });
    }
  }

  actie.addEventListener("click", async () => {
    if (actie.dataset.soort === "verder" || uit) {
      verder();
      return;
    }
    if (bezig) return;
    bezig = true;
    actie.disabled = true;
    fout.hidden = true;
    try {
      const antwoord = await fetch("/api/actie", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ t: GEHEIM, actie: actie.dataset.soort, soort, naam, h }),
        cache: "no-store",
      });
      const a = await antwoord.json();
      if (a.open === true) {
        verder();
        return;
      }
      // Why the program refused, as the shield and the tray say it; it stays until the next try.
      if (typeof a.fout === "string" && a.fout) {
        fout.textContent = a.fout;
        fout.hidden = false;
      }
    } catch {
      // The next poll shows what holds now.
    }
    bezig = false;
    actie.disabled = false;
    haal();
  });
  primair.addEventListener("click", naarRust);
  addEventListener("keydown", (e) => {
    if (e.key === "Tab") document.body.classList.add("toetsen");
  });
  addEventListener("pointerdown", () => document.body.classList.remove("toetsen"));

  // Drawing.
  const H = 132;
  const VLAM = 1.7 * H;
  const RING = 316;
  const stil = matchMedia("(prefers-reduced-motion: reduce)");
  const DOEL = {
    burning: { boven: [255, 158, 38], onder: [237, 51, 15], gloed: [255, 122, 36], schaal: 1 },
    atHearth: { boven: [255, 173, 77], onder: [204, 82, 26], gloed: [255, 148, 61], schaal: 0.76 },
  };
  const nu = { boven: [...DOEL.atHearth.boven], onder: [...DOEL.atHearth.onder], gloed: [...DOEL.atHearth.gloed], schaal: 0.76 };
  let voortgang = 0;
  let vorige = 0;

  function canvas(c, maat) {
    const dpr = Math.min(window.devicePixelRatio || 1, 3);
    c.width = Math.round(maat * dpr);
    c.height = Math.round(maat * dpr);
    c.style.width = maat + "px";
    c.style.height = maat + "px";
    const ctx = c.getContext("2d");
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    return ctx;
  }
  const vlam = canvas(el("vlam"), VLAM);
  const ring = canvas(el("ring"), RING);

  const rgba = (k, a) => `rgba(${Math.round(k[0])},${Math.round(k[1])},${Math.round(k[2])},${a})`;
  const naar = (a, b, f) => a + (b - a) * f;

  // One flame layer: from the tip down to the base at (cx, voet), one cubic curve a side.
  function vorm(ctx, cx, voet, w, hoogte, breedte) {
    const b = 0.86 + 0.22 * breedte;
    const links = cx - w / 2;
    const top = voet - hoogte;
    ctx.beginPath();
    ctx.moveTo(cx, top);
    ctx.bezierCurveTo(links + (0.5 + 0.58 * b) * w, top + 0.42 * hoogte, links + (0.5 + 0.32 * b) * w, top + 0.92 * hoogte, cx, voet);
    ctx.bezierCurveTo(links + (0.5 - 0.32 * b) * w, top + 0.92 * hoogte, links + (0.5 - 0.58 * b) * w, top + 0.42 * hoogte, cx, top);
    ctx.closePath();
  }

  function tekenVlam(t, dt) {
    const doel = DOEL[stand.fase];
    const f = stil.matches ? 1 : 1 - Math.exp(-dt / 0.18);
    for (const k of ["boven", "onder", "gloed"]) {
      for (let i = 0; i < 3; i++) nu[k][i] = naar(nu[k][i], doel[k][i], f);
    }
    nu.schaal = naar(nu.schaal, doel.schaal * stand.schaal, f);
    const beweegt = !stil.matches;
    const f1 = beweegt ? 1 + 0.055 * Math.sin(8.3 * t) + 0.022 * Math.sin(21.7 * t) : 1;
    const f2 = beweegt ? 1 + 0.075 * Math.sin(11.1 * t + 1.7) + 0.03 * Math.sin(17.3 * t) : 1;
    const f3 = beweegt ? 1 + 0.1 * Math.sin(14.7 * t + 3.1) : 1;
    const zwaai = beweegt ? ((3.2 * H) / 150) * Math.sin(4.6 * t) : 0;
    const puls = beweegt ? 1 + 0.06 * Math.sin(2.1 * t) : 1;
    const cx = VLAM / 2;
    const ctx = vlam;
    ctx.clearRect(0, 0, VLAM, VLAM);

    let g = ctx.createRadialGradient(cx, H, 0, cx, H, 0.78 * H * puls);
    g.addColorStop(0, rgba(nu.gloed, 0.42));
    g.addColorStop(1, rgba(nu.gloed, 0));
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, VLAM, VLAM);
    g = ctx.createRadialGradient(cx, 1.16 * H, 0, cx, 1.16 * H, 0.42 * H * nu.schaal);
    g.addColorStop(0, rgba(nu.gloed, 0.5));
    g.addColorStop(1, rgba(nu.gloed, 0));
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, VLAM, VLAM);

    if (stand.fase === "burning" && beweegt) {
      for (let i = 0; i < 18; i++) {
        const leven = 2.2 + ((0.41 * i) % 1.8);
        const p = (t / leven + 0.617 * i) % 1;
        const y = VLAM / 2 + 0.432 * H - p * 1.053 * H;
        const x = cx + Math.sin(t * (0.8 + 0.13 * i) + 2.1 * i) * (10 + 2.4 * i) * (H / 150) * p;
        const a = p < 0.12 ? (0.6 * p) / 0.12 : 0.6 * (1 - p);
        ctx.fillStyle = `rgba(255,138,61,${a})`;
        ctx.beginPath();
        ctx.arc(x, y, (1.5 + (i % 3)) * (H / 300), 0, Math.PI * 2);
        ctx.fill();
      }
    }

    const voet = 1.5 * H;
    const w = 0.68 * H;
    ctx.save();
    ctx.translate(cx, voet);
    ctx.scale(nu.schaal, nu.schaal);
    ctx.translate(-cx, -voet);
    g = ctx.createRadialGradient(cx, voet, 0, cx, voet, 0.46 * w);
    g.addColorStop(0, rgba(nu.gloed, 0.55));
    g.addColorStop(1, rgba(nu.gloed, 0));
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.ellipse(cx, voet, 0.46 * w, 0.15 * w, 0, 0, Math.PI * 2);
    ctx.fill();

    const lagen = [
      { w: w, h: 0.94 * H * f1, zwaai: zwaai, breedte: 1, boven: nu.boven, onder: nu.onder },
      { w: 0.62 * w, h: 0.62 * H * f2, zwaai: 0.62 * zwaai, breedte: 0.72, boven: [255, 194, 71], onder: [255, 138, 61] },
      { w: 0.32 * w, h: 0.35 * H * f3, zwaai: 0.32 * zwaai, breedte: 0.5, boven: [255, 255, 255], onder: [255, 237, 173], zacht: true },
    ];
    for (const laag of lagen) {
      const x = cx + laag.zwaai;
      g = ctx.createLinearGradient(0, voet - laag.h, 0, voet);
      g.addColorStop(0, rgba(laag.boven, 1));
      g.addColorStop(1, rgba(laag.onder, 1));
      ctx.fillStyle = g;
      if (laag.zacht) {
        ctx.shadowColor = rgba(laag.onder, 0.9);
        ctx.shadowBlur = 8;
      }
      vorm(ctx, x, voet, laag.w, laag.h, laag.breedte);
      ctx.fill();
      ctx.shadowBlur = 0;
    }
    ctx.restore();
  }

  function tekenRing(dt) {
    const ctx = ring;
    ctx.clearRect(0, 0, RING, RING);
    const bekend = stand.fase === "burning" && stand.rondeStart != null && stand.rondeEinde != null;
    if (!bekend) {
      voortgang = 0;
      return;
    }
    const doel = Math.min(1, Math.max(0, (Date.now() + stand.verschil - stand.rondeStart) / Math.max(1, stand.rondeEinde - stand.rondeStart)));
    voortgang = stil.matches ? doel : naar(voortgang, doel, 1 - Math.exp(-dt / 0.25));
    const c = RING / 2;
    ctx.lineCap = "round";
    for (let i = 0; i < 60; i++) {
      const hoek = (i / 60) * Math.PI * 2 - Math.PI / 2;
      const lang = i % 5 === 0;
      const l = lang ? 7 : 4;
      ctx.strokeStyle = `rgba(255,255,255,${lang ? 0.16 : 0.07})`;
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(c + Math.cos(hoek) * 145, c + Math.sin(hoek) * 145);
      ctx.lineTo(c + Math.cos(hoek) * (145 - l), c + Math.sin(hoek) * (145 - l));
      ctx.stroke();
    }
    const r = 129.5;
    const dik = 9;
    ctx.strokeStyle = "rgba(255,255,255,0.07)";
    ctx.lineWidth = dik;
    ctx.beginPath();
    ctx.arc(c, c, r, 0, Math.PI * 2);
    ctx.stroke();
    if (voortgang <= 0.001) return;
    const begin = -Math.PI / 2;
    const einde = begin + voortgang * Math.PI * 2;
    for (const [factor, a] of [[2.6, 0.07], [1.7, 0.13]]) {
      ctx.strokeStyle = `rgba(255,138,61,${a})`;
      ctx.lineWidth = dik * factor;
      ctx.beginPath();
      ctx.arc(c, c, r, begin, einde);
      ctx.stroke();
    }
    const kleur = ctx.createConicGradient(begin, c, c);
    kleur.addColorStop(0, "#ffc247");
    kleur.addColorStop(0.35, "#ff8a3d");
    kleur.addColorStop(0.7, "#f24014");
    kleur.addColorStop(1, "#ffc247");
    ctx.strokeStyle = kleur;
    ctx.lineWidth = dik;
    ctx.beginPath();
    ctx.arc(c, c, r, begin, einde);
    ctx.stroke();
    if (voortgang < 0.999) {
      const x = c + Math.cos(einde) * r;
      const y = c + Math.sin(einde) * r;
      const g = ctx.createRadialGradient(x, y, 0, x, y, 1.5 * dik);
      g.addColorStop(0, "rgba(255,194,71,0.9)");
      g.addColorStop(1, "rgba(255,138,61,0)");
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(x, y, 1.5 * dik, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillStyle = "#fff";
      ctx.beginPath();
      ctx.arc(x, y, 0.31 * dik, 0, Math.PI * 2);
      ctx.fill();
    }
  }

  function beeld(ms) {
    const interval = stand.fase === "atHearth" ? 1000 / 12 : 1000 / 30;
    if (ms - vorige >= interval - 2) {
      const dt = vorige === 0 ? 0.25 : Math.min(0.25, (ms - vorige) / 1000);
      vorige = ms;
      const t = (Date.now() / 1000) % 100000;
      tekenVlam(t, dt);
      tekenRing(dt);
    }
    requestAnimationFrame(beeld);
  }
  requestAnimationFrame(beeld);

  if (location.pathname === "/rust") naarRust();
  haal();
  setInterval(() => {
    if (document.visibilityState === "visible") haal();
  }, 1000);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") haal();
  });
})();
