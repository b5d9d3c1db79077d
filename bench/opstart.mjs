// How long Torvel takes from its start to the first page it serves: the program is started under a
// fresh temporary home (optionally with the state of a long-time user), and the main window's page
// is asked for until it answers 200. Prints the median and the slowest of the runs, from the start
// to the announcement of the addresses and to the first page, and the run time the program's
// threads had spent by then (less dependent on the machine's load).
//
// Usage: node bench/opstart.mjs [runs [days sites [apps]]] (default 10 runs of a new install).
// BOUWMAP picks the build folder (default build).

import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { looptijd } from "./looptijd.mjs";

const [aantal = "10", dagen, sites = "0", apps] = process.argv.slice(2);
const wortel = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const map = resolve(wortel, process.env.BOUWMAP ?? "build");
const programma = join(map, "app/torvel");

const wacht = (ms) => new Promise((los) => setTimeout(los, ms));

async function eenStart() {
  const thuis = mkdtempSync(join(tmpdir(), "torvel-opstart-"));
  const run = join(thuis, "run");
  mkdirSync(run, { mode: 0o700, recursive: true });
  if (dagen) {
    execFileSync(join(map, "bench/torvel_grote_staat"), [
      join(thuis, ".local/share/com.ovrand.torvel.desktop"),
      join(thuis, ".local/state/com.ovrand.torvel.desktop"),
      dagen,
      sites,
      ...(apps ? [apps] : []),
    ]);
  }
  const omgeving = { ...process.env, HOME: thuis, XDG_RUNTIME_DIR: run };
  for (const naam of ["XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"]) {
    delete omgeving[naam];
  }
  const begin = performance.now();
  const proces = spawn(programma, ["--verborgen"], { env: omgeving, stdio: ["ignore", "pipe", "ignore"] });
  const einde = new Promise((los) => proces.once("exit", los));
  try {
    await new Promise((los, weiger) => {
      proces.once("error", weiger);
      proces.once("exit", () => weiger(new Error("het programma stopte voor het zijn adressen meldde")));
      createInterface({ input: proces.stdout }).on("line", (regel) => {
        if (regel.startsWith("Torvel: ")) los();
      });
    });
    const gemeld = performance.now() - begin;
    const paginas = join(thuis, ".local/share/com.ovrand.torvel.desktop/com.ovrand.torvel.desktop.paginas");
    const regels = readFileSync(paginas, "utf8").trim().split("\n");
    const hoofd = Object.fromEntries(regels.map((r) => r.split(" "))).hoofd;
    for (;;) {
      try {
        const antwoord = await fetch(hoofd);
        await antwoord.arrayBuffer();
        if (antwoord.status === 200) break;
      } catch {
        // not listening yet
      }
      await wacht(1);
    }
    return { gemeld, pagina: performance.now() - begin, cpu: looptijd(proces.pid) / 1e6 };
  } finally {
    proces.kill("SIGTERM");
    await einde;
    rmSync(thuis, { recursive: true, force: true });
  }
}

const uitslagen = [];
for (let i = 0; i < Number(aantal); ++i) uitslagen.push(await eenStart());
const mediaan = (sleutel) => {
  const rij = uitslagen.map((u) => u[sleutel]).sort((a, b) => a - b);
  return { mediaan: rij[Math.floor(rij.length / 2)].toFixed(1), max: rij.at(-1).toFixed(1) };
};
const [g, p, c] = [mediaan("gemeld"), mediaan("pagina"), mediaan("cpu")];
console.log(
  `start tot eerste pagina${dagen ? ` met ${dagen} dagen, ${sites} sites${apps ? `, ${apps} apps` : ""}` : ""} ` +
    `(${uitslagen.length} keer): adressen gemeld na ${g.mediaan} ms (max ${g.max}), ` +
    `hoofdpagina 200 na ${p.mediaan} ms (max ${p.max}); de draden rekenden ${c.mediaan} ms (max ${c.max})`,
);
