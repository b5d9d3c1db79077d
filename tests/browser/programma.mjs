// The whole program for the browser tests: build/app/torvel runs under a temporary home with a
// runtime folder of its own, and announces its windows' page addresses in its data folder. Only the given
// variables are added to the environment.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/).

import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const hier = dirname(fileURLToPath(import.meta.url));
const programmaPad = process.env.TORVEL_PROGRAMMA ?? resolve(hier, "../../build/app/torvel");

function leesOfLeeg(pad) {
  try {
    return readFileSync(pad, "utf8");
  } catch {
    return "";
  }
}

// Starts the program hidden; resolves once it printed the main window's address.
export async function startProgramma(extra = {}, thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"))) {
  const run = join(thuis, "run");
  // The log is kept across runs under one home: this run's port is the one announced after theirs.
  const dataMap = join(thuis, ".local/share/com.ovrand.torvel.desktop");
  const logPad = join(dataMap, "torvel.log");
  const aankondigingen = 1 + [...leesOfLeeg(logPad).matchAll(/slotpagina op poort/g)].length;
  mkdirSync(run, { mode: 0o700, recursive: true });
  const omgeving = { ...process.env, HOME: thuis, XDG_RUNTIME_DIR: run, ...extra };
  delete omgeving.XDG_DATA_HOME;
  delete omgeving.XDG_STATE_HOME;
  delete omgeving.XDG_CONFIG_HOME;
  delete omgeving.DBUS_SESSION_BUS_ADDRESS;
  const proces = spawn(programmaPad, ["--verborgen"], { env: omgeving, stdio: ["ignore", "pipe", "inherit"] });
  const einde = new Promise((los) => proces.once("exit", (code, signaal) => los({ code, signaal })));
  const adres = await new Promise((los, weiger) => {
    proces.once("error", weiger);
    createInterface({ input: proces.stdout }).on("line", (regel) => {
      if (regel.startsWith("Torvel: ")) los(regel.slice("Torvel: ".length));
    });
  });

  return {
    thuis,
    proces,
    einde,
    adres,
    // The address of each window's page, from the file the program writes beside its lock.
    adressen() {
      const regels = readFileSync(join(dataMap, "com.ovrand.torvel.desktop.paginas"), "utf8").trim().split("\n");
      return Object.fromEntries(regels.map((r) => r.split(" ")));
    },
    // The lock-page port this run logged; null before it did.
    slotpoort() {
      const poorten = [...leesOfLeeg(logPad).matchAll(/slotpagina op poort (\d+)/g)];
      return poorten.length >= aankondigingen ? Number(poorten[aankondigingen - 1][1]) : null;
    },
    // Stops the program if it still runs (SIGTERM, SIGKILL after 30 s) and removes its home.
    async stop() {
      if (proces.exitCode === null && proces.signalCode === null) {
        proces.kill("SIGTERM");
        const klok = setTimeout(() => proces.kill("SIGKILL"), 30_000);
        await einde;
        clearTimeout(klok);
      }
      rmSync(thuis, { recursive: true, force: true });
    },
  };
}

// Stops a program that may never have started.
export async function ruimOp(gestart) {
  await gestart?.stop();
}

// Starts the program on a simulated desktop filled from `bureau` (see platform/nep/beschrijving.h).
// Besides what startProgramma gives: `verslag()` reads the desktop's last report (null before the
// first), `wachtOpVerslag(klaar, ms)` looks until `klaar` holds for it (the last report when the
// time is up), `zie(waarom, klaar)` waits as long as a loaded machine may need and fails with
// `waarom` and the last report when `klaar` never holds, and `doe(daad)` plays the user at the desktop ({ klik: titel } or
// { ganaar: adres, venster: titel }) and resolves once the program took the act.
export async function startOpBureau(bureau, thuis = mkdtempSync(join(tmpdir(), "torvel-bureau-"))) {
  const verslagPad = join(thuis, "bureau-verslag.json");
  const besturing = join(thuis, "bureau-besturing.json");
  const beschrijving = join(thuis, "bureau.json");
  writeFileSync(beschrijving, JSON.stringify({ ...bureau, verslag: verslagPad, besturing }));
  // A report of an earlier run under this home says nothing about this one.
  rmSync(verslagPad, { force: true });
  const gestart = await startProgramma({ TORVEL_BUREAU: beschrijving }, thuis);
  const verslag = () => {
    try {
      return JSON.parse(readFileSync(verslagPad, "utf8"));
    } catch {
      return null;  // not written yet
    }
  };
  const wachtOpVerslag = async (klaar, ms) => {
    const tot = Date.now() + ms;
    for (;;) {
      const v = verslag();
      if ((v && klaar(v)) || Date.now() > tot) return v;
      await new Promise((los) => setTimeout(los, 50));
    }
  };
  const doe = async (daad) => {
    // Written beside it and renamed, so that the program never reads half an act.
    writeFileSync(`${besturing}.nieuw`, JSON.stringify(daad));
    renameSync(`${besturing}.nieuw`, besturing);
    for (let i = 0; i < 600; i++) {
      try {
        readFileSync(besturing);
      } catch {
        return;
      }
      await new Promise((los) => setTimeout(los, 50));
    }
    throw new Error(`the program did not take the act ${JSON.stringify(daad)}`);
  };
  const zie = async (waarom, klaar) => {
    const v = await wachtOpVerslag(klaar, 30_000);
    if (!v || !klaar(v)) throw new Error(`${waarom}: ${JSON.stringify(v)}`);
    return v;
  };
  return Object.assign(gestart, { verslag, wachtOpVerslag, zie, doe });
}

// Changes the state file of a stopped program under `thuis`: `wijzig` gets the file's JSON and
// changes it in place. This is how a test reaches a moment that lies ahead (a cooling-off that has
// run out, an opening time that has come) without waiting for it.
export function wijzigStaat(thuis, wijzig) {
  const pad = join(thuis, ".local/share/com.ovrand.torvel.desktop/torvel.json");
  const bestand = JSON.parse(readFileSync(pad, "utf8"));
  wijzig(bestand);
  writeFileSync(pad, JSON.stringify(bestand));
}

// Ends the program but keeps its home, so that the next start reads the same state file.
export async function herstart(programma) {
  if (programma.proces.exitCode === null && programma.proces.signalCode === null) programma.proces.kill("SIGTERM");
  await programma.einde;
  return startProgramma({}, programma.thuis);
}

// Swaps the data folder of a running program under `thuis` with a plain file in one step, so that
// the program cannot make the folder again in between and holds none; the next call swaps them
// back. Node has no call for renameat2 with RENAME_EXCHANGE, so Python's ctypes makes it.
export function wisselDatamap(thuis) {
  const data = join(thuis, ".local/share/com.ovrand.torvel.desktop");
  const opzij = join(thuis, "datamap-opzij");
  if (!existsSync(opzij)) writeFileSync(opzij, "geen map");
  const wissel = [
    "import ctypes, os, sys",
    "libc = ctypes.CDLL(None, use_errno=True)",
    "if libc.renameat2(-100, os.fsencode(sys.argv[1]), -100, os.fsencode(sys.argv[2]), 2) != 0:",
    "    sys.exit(os.strerror(ctypes.get_errno()))",
  ].join("\n");
  const uit = spawnSync("python3", ["-c", wissel, opzij, data], { encoding: "utf8" });
  if (uit.status !== 0) throw new Error(`the data folder could not be swapped: ${uit.error ?? uit.stderr}`);
}
