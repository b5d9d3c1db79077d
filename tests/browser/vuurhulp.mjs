// What the device-group browser test files share: a real sync service on loopback and two whole
// programs pointed at it with TORVEL_SYNC_ADRES, each under a home of its own, and one browser.
//
// TORVEL_DIENST names the service program (default: the one in build/).

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { startChromium } from "./chromium.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const dienstPad = process.env.TORVEL_DIENST ?? resolve(hier, "../../build/dienst/torvel-dienst");

// The service on a free loopback port with a database of its own; resolves with its address.
async function startDienst(map) {
  const proces = spawn(dienstPad, ["--poort", "0", "--database", join(map, "dienst.db")], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  const adres = await new Promise((los, weiger) => {
    proces.once("error", weiger);
    proces.once("exit", (code) => weiger(new Error(`de dienst stopte (${code})`)));
    createInterface({ input: proces.stderr }).on("line", (regel) => {
      const gevonden = /luistert op (127\.0\.0\.1:\d+) \(http\)/.exec(regel);
      if (gevonden) los(`http://${gevonden[1]}`);
    });
  });
  return { proces, adres };
}

// The service, programs `a` and `b` and the browser `context` of this file, set once `before` has run.
export function tweeProgrammasPerBestand() {
  const stand = { map: null, dienst: null, a: null, b: null, context: null };
  before(async () => {
    stand.map = mkdtempSync(join(tmpdir(), "torvel-vuur-"));
    stand.dienst = await startDienst(stand.map);
    stand.a = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    stand.b = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    stand.context = await startChromium(mkdtempSync(join(stand.map, "chromium-")));
  });
  after(async () => {
    await stand.context?.close();
    await ruimOp(stand.a);
    await ruimOp(stand.b);
    stand.dienst?.proces.kill("SIGTERM");
    rmSync(stand.map, { recursive: true, force: true });
  });
  return stand;
}

// On a tab of a program's page: `roep` invokes a command there, `wacht` polls the snapshot until
// `klopt` holds and resolves with it.
export function bedien(tab) {
  const roep = (naam, args = {}) =>
    tab.evaluate(([n, x]) => window.__TORVEL_SCHIL__.invoke(n, x), [naam, args]);
  const wacht = async (klopt, ms = 30_000) => {
    const einde = Date.now() + ms;
    for (;;) {
      const beeld = await roep("beeld");
      if (klopt(beeld)) return beeld;
      if (Date.now() > einde) throw new Error(`wachten duurde te lang: ${JSON.stringify(beeld.sync)}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  return { roep, wacht };
}
