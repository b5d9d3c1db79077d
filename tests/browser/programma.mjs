// The whole program for the browser tests: build/app/torvel under a temporary home, with only
// the given variables added to the environment. TORVEL_PROGRAMMA names another program.

import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const hier = dirname(fileURLToPath(import.meta.url));
const programmaPad = process.env.TORVEL_PROGRAMMA ?? resolve(hier, "../../build/app/torvel");

// Starts the program hidden; resolves once it announced its main window's address.
// { thuis, adres, programma, einde } where `einde` resolves with { code, signaal }.
export async function startProgramma(extra = {}, thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"))) {
  const run = join(thuis, "run");
  mkdirSync(run, { mode: 0o700, recursive: true });
  const omgeving = { ...process.env, HOME: thuis, XDG_RUNTIME_DIR: run, ...extra };
  delete omgeving.XDG_DATA_HOME;
  delete omgeving.XDG_STATE_HOME;
  delete omgeving.XDG_CONFIG_HOME;
  delete omgeving.DBUS_SESSION_BUS_ADDRESS;
  const programma = spawn(programmaPad, ["--verborgen"], { env: omgeving, stdio: ["ignore", "pipe", "inherit"] });
  const einde = new Promise((los) => programma.once("exit", (code, signaal) => los({ code, signaal })));
  const adres = await new Promise((los, weiger) => {
    programma.once("error", weiger);
    createInterface({ input: programma.stdout }).on("line", (regel) => {
      if (regel.startsWith("Torvel: ")) los(regel.slice("Torvel: ".length));
    });
  });
  return { thuis, adres, programma, einde };
}

// Stops a program that still runs (SIGTERM, SIGKILL after 30 s) and removes its home.
export async function ruimOp(gestart) {
  if (!gestart) return;
  const { programma, einde, thuis } = gestart;
  if (programma.exitCode === null && programma.signalCode === null) {
    programma.kill("SIGTERM");
    const klok = setTimeout(() => programma.kill("SIGKILL"), 30_000);
    await einde;
    clearTimeout(klok);
  }
  rmSync(thuis, { recursive: true, force: true });
}
