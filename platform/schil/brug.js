// The bridge between a page of Torvel and the program: one WebSocket to the page host, over
// which the page calls commands and receives events. The host puts this script first in the head
// of every page it serves; data-venster names the page's window.
//
// Inside the program the page finds window.__TORVEL_SCHIL__:
//   venster                       the label of the page's window
//   invoke(opdracht, args)        a promise of the reply, rejected with the refusal text
//   listen(gebeurtenis, handler)  a promise of a function that ends the subscription; the
//                                 handler gets {event, id, payload}
//   verbonden                     a promise: true once the host let the page in, else false
// window.__TORVEL_BRUG__ = {status, venster} is always there. Its status is "verbinden",
// "verbonden", "geweigerd" (the host refused the page), "verbroken" (the channel closed later)
// or "geen-sleutel": the page was opened without the run's secret. Then there is no
// __TORVEL_SCHIL__ and the front end runs on its development mock.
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

  const sleutel = neemSleutel();
  if (!sleutel) {
    brug.status = "geen-sleutel";
    console.info("Torvel: niet verbonden met het programma; deze pagina kreeg geen sleutel.");
    return;
  }

  const wachtend = new Map(); // call id -> {los, weiger}
  const luisteraars = new Map(); // listener number -> {gebeurtenis, handler}
  const voorWelkom = []; // calls made before the host let the page in
  let volgendId = 1;
  let binnen = false;
  let dicht = false;
  let meldVerbonden;
  const verbonden = new Promise((los) => {
    meldVerbonden = los;
  });

  const basis = new URL(script ? script.src : location.href);
  const kanaal = new WebSocket(`ws://${basis.host}/_torvel/kanaal/${encodeURIComponent(venster)}`);

  kanaal.addEventListener("open", () => kanaal.send(JSON.stringify({ sleutel })));

  kanaal.addEventListener("message", (e) => {
    let bericht;
    try {
      bericht = JSON.parse(e.data);
    } catch {
      return;
    }
    if (bericht.welkom) {
      binnen = true;
      brug.status = "verbonden";
      meldVerbonden(true);
      for (const b of voorWelkom) kanaal.send(b);
      voorWelkom.length = 0;
    } else if (typeof bericht.id === "number") {
      const w = wachtend.get(bericht.id);
      if (!w) return;
      wachtend.delete(bericht.id);
      if ("fout" in bericht) w.weiger(bericht.fout);
      else w.los(bericht.ok);
    } else if (typeof bericht.gebeurtenis === "string") {
      for (const [id, l] of luisteraars) {
        if (l.gebeurtenis !== bericht.gebeurtenis) continue;
        try {
          l.handler({ event: bericht.gebeurtenis, id, payload: bericht.payload });
        } catch (fout) {
          // Reported like any uncaught error of the page, without stopping the other handlers.
          setTimeout(() => {
            throw fout;
          });
        }
      }
    }
  });

  kanaal.addEventListener("close", () => {
    dicht = true;
    brug.status = binnen ? "verbroken" : "geweigerd";
    meldVerbonden(false);
    for (const w of wachtend.values()) w.weiger(GEEN_VERBINDING);
    wachtend.clear();
    voorWelkom.length = 0;
  });

  function invoke(opdracht, args) {
    if (dicht) return Promise.reject(GEEN_VERBINDING);
    let bericht;
    const id = volgendId++;
    try {
      bericht = JSON.stringify({ id, opdracht: String(opdracht), args: JSON.stringify(args ?? {}) });
    } catch (fout) {
      return Promise.reject(fout);
    }
    return new Promise((los, weiger) => {
      wachtend.set(id, { los, weiger });
      if (binnen) kanaal.send(bericht);
      else voorWelkom.push(bericht);
    });
  }

  async function listen(gebeurtenis, handler) {
    const id = await invoke("plugin:event|listen", { event: gebeurtenis });
    luisteraars.set(id, { gebeurtenis, handler });
    return () => {
      if (!luisteraars.delete(id)) return Promise.resolve();
      return invoke("plugin:event|unlisten", { event: gebeurtenis, eventId: id }).catch(() => {});
    };
  }

  const BEDIENING = "button, a, input, select, textarea, label, [contenteditable]";
  document.addEventListener("mousedown", (e) => {
    const doel = e.target instanceof Element ? e.target : null;
    if (e.button !== 0 || !doel || !doel.closest("[data-sleepgebied]") || doel.closest(BEDIENING)) {
      return;
    }
    const opdracht = e.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(opdracht).catch(() => {});
  });

  window.__TORVEL_SCHIL__ = Object.freeze({ venster, invoke, listen, verbonden });
})();
