// The whole program for the browser tests: build/app/torvel runs under a temporary home with a
// runtime folder of its own, and announces its windows' page addresses there. Only the given
// variables are added to the environment.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/).

import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const hier = dirname(fileURLToPath(import.meta.url));
const programmaPad = process.env.TORVEL_PROGRAMMA ?? resolve(hier, "../../build/app/torvel");

// Starts the program hidden; resolves once it printed the main window's address.
export async function startProgramma(extra = {}, thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"))) {
  const run = join(thuis, "run");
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
      const bestand = readdirSync(run).find((n) => n.endsWith(".paginas"));
      const regels = readFileSync(join(run, bestand), "utf8").trim().split("\n");
      return Object.fromEntries(regels.map((r) => r.split(" ")));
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

// Ends the program but keeps its home, so that the next start reads the same state file.
export async function herstart(programma) {
  if (programma.proces.exitCode === null && programma.proces.signalCode === null) programma.proces.kill("SIGTERM");
  await programma.einde;
  return startProgramma({}, programma.thuis);
}
