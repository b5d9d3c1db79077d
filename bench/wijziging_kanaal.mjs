// What one saved change costs the program with the state of a long-time user: the real program,
// its main page in headless Chromium, and the command `zet_voorkeur` switching the notifications
// on and off, one call after the other through the page's own connection. Every call changes the
// state: a new snapshot event to the page and a new state file. Prints the run time the
// program's threads spent per change (less dependent on the machine's load than the clock), and
// the median time the page waited for the reply.
//
// Usage: node bench/wijziging_kanaal.mjs [days [sites [changes]]] (default 3650 days, 2000 sites,
// 100 changes). BOUWMAP picks the build folder (default build). Needs `npm ci` in tests/browser once.

import { looptijd } from "./looptijd.mjs";
import { metPagina } from "./paginaproef.mjs";

const [dagen = "3650", sites = "2000", aantal = "100"] = process.argv.slice(2);

await metPagina(dagen, sites, async (tab, pid) => {
  const wissel = async (n, begin) =>
    tab.evaluate(
      async ([n, begin]) => {
        const schil = window.__TORVEL_SCHIL__;
        const tijden = [];
        for (let i = begin; i < begin + n; ++i) {
          const start = performance.now();
          await schil.invoke("zet_voorkeur", { naam: "meldingen", waarde: i % 2 === 1 });
          tijden.push(performance.now() - start);
        }
        return tijden;
      },
      [n, begin],
    );
  await wissel(10, 0);  // warm up both sides
  const begin = looptijd(pid);
  const tijden = await wissel(Number(aantal), 10);
  const perWijziging = (looptijd(pid) - begin) / 1e6 / tijden.length;
  tijden.sort((a, b) => a - b);
  console.log(
    `een bewaarde wijziging met ${dagen} dagen en ${sites} sites (${tijden.length} keer): ` +
      `het programma rekende ${perWijziging.toFixed(2)} ms per wijziging; ` +
      `antwoord na p50 ${tijden[Math.floor(tijden.length / 2)].toFixed(2)} ms`,
  );
});
