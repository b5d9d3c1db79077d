// The whole program in a real browser: build/app/torvel runs under a temporary home, and its main
// window's page is opened at the address the program prints. Commands travel through the page
// host, the permission gate and the dispatch into the shared state and back.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { startChromium } from "./chromium.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const programmaPad = process.env.TORVEL_PROGRAMMA ?? resolve(hier, "../../build/app/torvel");
const ruim = { timeout: 120_000 };

let thuis;
let programma;
let programmaEinde;
let adres;
let context;

function startProgramma() {
  thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"));
  const run = join(thuis, "run");
  mkdirSync(run, { mode: 0o700 });
  const omgeving = { ...process.env, HOME: thuis, XDG_RUNTIME_DIR: run };
  delete omgeving.XDG_DATA_HOME;
  delete omgeving.XDG_STATE_HOME;
  delete omgeving.XDG_CONFIG_HOME;
  delete omgeving.DBUS_SESSION_BUS_ADDRESS;
  programma = spawn(programmaPad, ["--verborgen"], { env: omgeving, stdio: ["ignore", "pipe", "inherit"] });
  programmaEinde = new Promise((los) => programma.once("exit", (code, signaal) => los({ code, signaal })));
  return new Promise((los, weiger) => {
    programma.once("error", weiger);
    createInterface({ input: programma.stdout }).on("line", (regel) => {
      if (regel.startsWith("Torvel: ")) los(regel.slice("Torvel: ".length));
    });
  });
}

before(async () => {
  adres = await startProgramma();
  context = await startChromium(mkdtempSync(join(thuis, "chromium-")));
});

after(async () => {
  await context?.close();
  if (programma && programma.exitCode === null) {
    programma.kill("SIGTERM");
    const klok = setTimeout(() => programma.kill("SIGKILL"), 30_000);
    await programmaEinde;
    clearTimeout(klok);
  }
  if (thuis) rmSync(thuis, { recursive: true, force: true });
});

test("lighting the flame sends the new snapshot before the reply", ruim, async () => {
  const tab = await context.newPage();
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");

  const volgorde = await tab.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    const gezien = [];
    await schil.listen("beeld", (e) => gezien.push(`beeld ${e.payload.staat.phase}`));
    const antwoord = await schil.invoke("start_ronde", {});
    gezien.push(`antwoord ${JSON.stringify(antwoord)}`);
    const tweede = await schil.invoke("start_ronde", {}).then(
      () => "geen weigering",
      (fout) => String(fout),
    );
    return { gezien, tweede };
  });
  const brandt = volgorde.gezien.indexOf("beeld burning");
  assert.ok(brandt >= 0, JSON.stringify(volgorde));
  assert.ok(brandt < volgorde.gezien.indexOf("antwoord null"), JSON.stringify(volgorde));
  // A second light while the flame burns is refused with the command's own sentence.
  assert.equal(volgorde.tweede, "Er loopt al een ronde.");

  // The snapshot command reads the same state.
  const beeld = await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("beeld", {}));
  assert.equal(beeld.staat.phase, "burning");
  assert.equal(beeld.statusRegel, "Focus · de vlam brandt");
});

test("the page host's warnings reach the program's log file", ruim, async () => {
  const tab = await context.newPage();
  await tab.goto(adres);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  // A channel of this page's own origin, with a wrong secret.
  const code = await tab.evaluate(
    () =>
      new Promise((los) => {
        const ws = new WebSocket(`ws://${location.host}/_torvel/kanaal/hoofd`);
        ws.onopen = () => ws.send(JSON.stringify({ sleutel: "0".repeat(64) }));
        ws.onclose = (e) => los(e.code);
      }),
  );
  assert.equal(code, 1008);
  const log = readFileSync(join(thuis, ".local/share/com.ovrand.torvel.desktop/torvel.log"), "utf8");
  assert.match(log, / WARN  een pagina van hoofd gaf geen of een verkeerde sleutel\n/);
  await tab.close();
});

test("the program ends cleanly when asked to stop", ruim, async () => {
  programma.kill("SIGTERM");
  const einde = await programmaEinde;
  assert.deepEqual(einde, { code: 0, signaal: null });
});
