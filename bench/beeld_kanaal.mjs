// How long the command `beeld` takes over the page channel, as the main window's page sees it:
// the real program with the state of a long-time user, its page in headless Chromium, and the
// calls one after the other through the page's own connection, timed in the page from the call
// to the parsed reply. Prints the median, the 90th and 99th percentile and the slowest, and the
// run time the program's threads spent per call (less dependent on the machine's load, which
// mostly lengthens the waits between the threads a call passes).
//
// Usage: node bench/beeld_kanaal.mjs [days [sites [calls]]] (default 365 days, 100 sites, 500
// calls). BOUWMAP picks the build folder (default build). Needs `npm ci` in tests/browser once.

import { looptijd } from "./looptijd.mjs";
import { metPagina } from "./paginaproef.mjs";

const [dagen = "365", sites = "100", aantal = "500"] = process.argv.slice(2);

await metPagina(dagen, sites, async (tab, pid) => {
  await tab.evaluate(async () => {
    for (let i = 0; i < 20; ++i) await window.__TORVEL_SCHIL__.invoke("beeld");  // warm up both sides
  });
  const begin = looptijd(pid);
  const { tijden, bytes } = await tab.evaluate(async (n) => {
    const schil = window.__TORVEL_SCHIL__;
    const tijden = [];
    let beeld;
    for (let i = 0; i < n; ++i) {
      const begin = performance.now();
      beeld = await schil.invoke("beeld");
      tijden.push(performance.now() - begin);
    }
    return { tijden, bytes: JSON.stringify(beeld).length };
  }, Number(aantal));
  const perOproep = (looptijd(pid) - begin) / 1e6 / tijden.length;
  tijden.sort((a, b) => a - b);
  const deel = (p) => tijden[Math.min(tijden.length - 1, Math.floor((p / 100) * tijden.length))].toFixed(2);
  console.log(
    `beeld over het kanaal met ${dagen} dagen en ${sites} sites (${bytes} bytes, ${tijden.length} keer): ` +
      `p50 ${deel(50)} ms, p90 ${deel(90)} ms, p99 ${deel(99)} ms, max ${tijden.at(-1).toFixed(2)} ms; ` +
      `het programma rekende ${perOproep.toFixed(2)} ms per oproep`,
  );
});
