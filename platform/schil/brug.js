// The bridge between a page of Torvel and the program: one WebSocket to the page host, over
// which the page calls commands and receives events. The host puts this script first in the head
// of every page it serves; data-venster names the page's window.
//
// Inside the program the page finds window.__TORVEL_SCHIL__:
//   venster                       the label of the page's window
//   invoke(opdracht, args)        a promise of the reply, rejected with the refusal text
//   listen(gebeurtenis, handler)  a promise of a function that ends the subscription; the
//                                 handler gets {event, id, payload}
//   verbonden                     a promise: true once the host let the page in, false when
//                                 it refused the page's secret
//   opStatus(handler)             tells the handler the status below at once and on every
//                                 change; returns a function that ends it
//   maxBericht                    the most bytes one call may take, as the host told it (null
//                                 until it did): a call longer than that is refused here, with
//                                 a sentence that says so, and the channel stays open
// window.__TORVEL_BRUG__ = {status, venster} is always there. Its status is "verbinden",
// "verbonden", "geweigerd" (the host refused the page's secret), "verbroken" (the channel was
// lost and is being opened again) or "geen-sleutel": the page was opened without the run's
// secret. Then there is no __TORVEL_SCHIL__ and the front end runs on its development mock.
//
// A lost channel is opened again after a short pause that grows while it fails. Calls still
// waiting when it is lost, and calls made while it is down, are rejected with "Geen verbinding
// met Torvel."; calls made while it opens wait for it. Listeners stay: the new channel is told of
// them, and those of "beeld" get a fresh snapshot, since events sent meanwhile were lost.
//
// Drag regions: a press of the main button on an element with the attribute data-sleepgebied,
// not on a control inside it, moves the window; a double click maximises or restores it.
"use strict";
(() => {
  const script = document.currentScript;
  const venster = (script && script.dataset.venster) || "";
  const brug = { status: "verbinden", venster };
  window.__TORVEL_BRUG__ = brug;

  const OPSLAG = "torvel-sleutel";
  const GEEN_VERBINDING = "Geen verbinding met Torvel.";
  const WEIGERING = 1008; // the close code of a channel whose secret the host refused
  const teGroot = (max) =>
    `Dat is te veel in één keer: Torvel neemt per opdracht hoogstens ${maat(max)} aan. Stuur het in kleinere delen.`;
  // A lost channel is opened again after a pause that doubles up to the longest.
  const EERSTE_PAUZE = 100;
  const LANGSTE_PAUZE = 3000;

  // The secret comes in the fragment of the page's address, which the browser never sends to a
  // server. It then leaves the address bar, so that it is not copied along with the address; the
  // tab keeps it for a reload.
  function neemSleutel() {
    const delen = location.hash.slice(1).split("&");
    const deel = delen.find((d) => d.startsWith("sleutel="));
    if (deel) {
      const rest = delen.filter((d) => d !== deel && d !== "").join("&");
      history.replaceState(history.state, "", location.pathname + location.search + (rest ? `#${rest}` : ""));
      const sleutel = deel.slice("sleutel=".length);
      try {
        sessionStorage.setItem(OPSLAG, sleutel);
      } catch {
        // Without storage a reload of this page loses the channel; nothing else changes.
      }
      return sleutel;
    }
    try {
      return sessionStorage.getItem(OPSLAG);
    } catch {
      return null;
    }
  }

  function maat(bytes) {
    if (bytes < 1 << 20) return `${Math.floor(bytes / 1024)} kB`;
    return `${String(Math.floor((bytes / (1 << 20)) * 10) / 10).replace(".", ",")} MB`;
  }

  // The bytes a message takes on the channel (UTF-8); counted only when it could be too many.
  function pastNiet(bericht) {
    if (maxBericht === null || bericht.length * 3 <= maxBericht) return false;
    return bericht.length > maxBericht || new TextEncoder().encode(bericht).length > maxBericht;
  }

  const statusLuisteraars = new Set();
  function zetStatus(status) {
    if (brug.status === status) return;
    brug.status = status;
    for (const h of [...statusLuisteraars]) {
      try {
        h(status);
      } catch (fout) {
        setTimeout(() => {
          throw fout;
        });
      }
    }
  }

  function opStatus(handler) {
    statusLuisteraars.add(handler);
    handler(brug.status);
    return () => {
      statusLuisteraars.delete(handler);
    };
  }

  const sleutel = neemSleutel();
  if (!sleutel) {
    brug.status = "geen-sleutel";
    console.info("Torvel: niet verbonden met het programma; deze pagina kreeg geen sleutel.");
    return;
  }

  const wachtend = new Map(); // call id -> {los, weiger}
  // The page's listeners by their own number; `nr` is the host's number on the current channel.
  const luisteraars = new Map(); // number -> {gebeurtenis, handler, nr}
  const voorWelkom = []; // {id, bericht}: calls made while the channel opens, sent once the host let it in
  let maxBericht = null; // what the host takes in one message, once it said
  let volgendId = 1;
  let volgendeLuisteraar = 1;
  let kanaal = null; // the open or opening channel; none while waiting to open it again
  let binnen = false; // the host let the current channel in
  let ooitBinnen = false;
  let pauze = EERSTE_PAUZE;
  let beeldenGezien = 0; // "beeld" events received, so an older snapshot never follows a newer
  let meldVerbonden;
  const verbonden = new Promise((los) => {
    meldVerbonden = los;
  });

  const basis = new URL(script ? script.src : location.href);
  const kanaalAdres = `ws://${basis.host}/_torvel/kanaal/${encodeURIComponent(venster)}`;

  function deel(gebeurtenis, payload) {
    for (const [id, l] of luisteraars) {
      if (l.gebeurtenis !== gebeurtenis) continue;
      try {
        l.handler({ event: gebeurtenis, id, payload });
      } catch (fout) {
        // Reported like any uncaught error of the page, without stopping the other handlers.
        setTimeout(() => {
          throw fout;
        });
      }
    }
  }

  // Asks the host to send this listener's event on the current channel.
  function meldAan(nummer, l) {
    l.nr = null;
    return invoke("plugin:event|listen", { event: l.gebeurtenis }).then((nr) => {
      if (luisteraars.get(nummer) === l) l.nr = nr;
      else if (binnen) invoke("plugin:event|unlisten", { event: l.gebeurtenis, eventId: nr }).catch(() => {});
    });
  }

  function welkom(gegevens) {
    if (Number.isSafeInteger(gegevens.maxBericht) && gegevens.maxBericht > 0) maxBericht = gegevens.maxBericht;
    binnen = true;
    pauze = EERSTE_PAUZE;
    const terug = ooitBinnen;
    ooitBinnen = true;
    zetStatus("verbonden");
    meldVerbonden(true);
    // A new channel knows none of the page's listeners: they go first, before any call.
    for (const [nummer, l] of luisteraars) meldAan(nummer, l).catch(() => {});
    for (const { id, bericht } of voorWelkom) verstuur(id, bericht);
    voorWelkom.length = 0;
    // What happened while the channel was down is only in a fresh snapshot.
    if (terug && [...luisteraars.values()].some((l) => l.gebeurtenis === "beeld")) {
      const gezien = beeldenGezien;
      invoke("beeld", {}).then(
        (beeld) => {
          if (beeldenGezien === gezien) deel("beeld", beeld);
        },
        () => {},
      );
    }
  }

  function ontvang(data) {
    let bericht;
    try {
      bericht = JSON.parse(data);
    } catch {
      return;
    }
    if (bericht.welkom) {
      welkom(bericht.welkom);
    } else if (typeof bericht.id === "number") {
      const w = wachtend.get(bericht.id);
      if (!w) return;
      wachtend.delete(bericht.id);
      if ("fout" in bericht) w.weiger(bericht.fout);
      else w.los(bericht.ok);
    } else if (typeof bericht.gebeurtenis === "string") {
      if (bericht.gebeurtenis === "beeld") beeldenGezien++;
      deel(bericht.gebeurtenis, bericht.payload);
    }
  }

  function verloren(code) {
    kanaal = null;
    binnen = false;
    for (const w of wachtend.values()) w.weiger(GEEN_VERBINDING);
    wachtend.clear();
    voorWelkom.length = 0;
    // The host refused the secret: this page belongs to another run of the program.
    if (code === WEIGERING) {
      zetStatus("geweigerd");
      meldVerbonden(false);
      return;
    }
    zetStatus(ooitBinnen ? "verbroken" : "verbinden");
    setTimeout(verbind, pauze);
    pauze = Math.min(2 * pauze, LANGSTE_PAUZE);
  }

  function verbind() {
    const ws = new WebSocket(kanaalAdres);
    kanaal = ws;
    ws.addEventListener("open", () => ws.send(JSON.stringify({ sleutel })));
    ws.addEventListener("message", (e) => {
      if (ws === kanaal) ontvang(e.data);
    });
    ws.addEventListener("close", (e) => {
      if (ws === kanaal) verloren(e.code);
    });
  }

  function invoke(opdracht, args) {
    if (!kanaal) return Promise.reject(GEEN_VERBINDING);
    let bericht;
    const id = volgendId++;
    try {
      bericht = JSON.stringify({ id, opdracht: String(opdracht), args: JSON.stringify(args ?? {}) });
    } catch (fout) {
      return Promise.reject(fout);
    }
    return new Promise((los, weiger) => {
      wachtend.set(id, { los, weiger });
      if (binnen) verstuur(id, bericht);
      else voorWelkom.push({ id, bericht });
    });
  }

  // A message past the host's bound would close the channel, and every call waiting on it would
  // hear "Geen verbinding": this one is refused for what it is, and the rest go on.
  function verstuur(id, bericht) {
    if (!pastNiet(bericht)) {
      kanaal.send(bericht);
      return;
    }
    const w = wachtend.get(id);
    wachtend.delete(id);
    w?.weiger(teGroot(maxBericht));
  }

  // A listener lasts until the page ends it, across lost channels: each new channel is told of it.
  async function listen(gebeurtenis, handler) {
    const nummer = volgendeLuisteraar++;
    const l = { gebeurtenis, handler, nr: null };
    luisteraars.set(nummer, l);
    if (binnen) {
      try {
        await meldAan(nummer, l);
      } catch (fout) {
        // Refused by the host; a channel lost meanwhile tells the next one instead.
        if (binnen) {
          luisteraars.delete(nummer);
          throw fout;
        }
      }
    }
    return () => {
      if (!luisteraars.delete(nummer) || l.nr === null || !binnen) return Promise.resolve();
      return invoke("plugin:event|unlisten", { event: gebeurtenis, eventId: l.nr }).catch(() => {});
    };
  }

  verbind();

  const BEDIENING = "button, a, input, select, textarea, label, [contenteditable]";
  document.addEventListener("mousedown", (e) => {
    const doel = e.target instanceof Element ? e.target : null;
    if (e.button !== 0 || !doel || !doel.closest("[data-sleepgebied]") || doel.closest(BEDIENING)) {
      return;
    }
    const opdracht = e.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(opdracht).catch(() => {});
  });

  window.__TORVEL_SCHIL__ = Object.freeze({
    venster,
    invoke,
    listen,
    verbonden,
    opStatus,
    get maxBericht() {
      return maxBericht;
    },
  });
})();
