// A test run stopped from outside, as CI's time limit stops one (a SIGKILL to its process group,
// which no process can catch), leaves nothing running: every process a test starts ends with it. And
// dienst.sh stopped while it prepares its folders leaves nothing of them behind.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { proefmap, slaap, spawn, startScript, totHetEinde, vrijePoort, wortel } from "./rand.mjs";

// The processes of a run in the folder `map`: its working folder, or a path in it on their command
// line, or the run's mark in their environment (nginx's workers, which rename themselves).
function processenVan(map) {
  const mark = `TORVEL_AFGEBROKEN=${map}`;
  const gevonden = [];
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const opdracht = readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ").trim();
      const hier = readlinkSync(`/proc/${pid}/cwd`);
      const omgeving = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      if (hier === map || hier.startsWith(`${map}/`) || opdracht.includes(map) || omgeving.includes(mark)) {
        gevonden.push({ pid: Number(pid), uid: statSync(`/proc/${pid}`).uid, opdracht });
      }
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return gevonden;
}

async function totDat(voorwaarde, seconden) {
  for (let i = 0; i < seconden * 10 && !voorwaarde(); i++) await slaap(100);
  return voorwaarde();
}

test("een testrun die met SIGKILL op zijn procesgroep gestopt wordt, laat geen proces van zich achter", async () => {
  const map = proefmap("afgebroken");
  // The run's own folder for what it makes (TMPDIR), and its working folder, so all it starts is known by it.
  const [opdracht, ...argumenten] = totHetEinde("KILL", [process.execPath, "--test", join(wortel, "tests/dienst/afgebroken.mjs")]);
  // A run of its own, not a file of this one's (node --test would then run nothing).
  const env = { ...process.env, TMPDIR: map, TORVEL_AFGEBROKEN: map };
  delete env.NODE_TEST_CONTEXT;
  const run = spawn(opdracht, argumenten, { cwd: map, env, detached: true, stdio: "ignore" });
  const einde = new Promise((los) => run.once("exit", los));
  try {
    let gestopt = false;
    einde.then(() => (gestopt = true));
    assert.ok(await totDat(() => gestopt || existsSync(join(map, "draait")), 300), "de run startte wat hij start");
    assert.equal(gestopt, false, "de run draait nog");
    const voor = processenVan(map);
    const namen = voor.map((p) => p.opdracht).join("\n");
    assert.match(namen, /scripts\/dienst\.sh/);
    assert.match(namen, /nginx: master process/);
    if (process.getuid() === 0) assert.ok(voor.some((p) => p.uid === 65534 && /wedloper/.test(p.opdracht)), `de wedloper van nobody draait:\n${namen}`);
    process.kill(-run.pid, "SIGKILL");
    await einde;
    // The service and nginx stop as they do at a SIGTERM, which takes a moment on a busy machine.
    await totDat(() => processenVan(map).length === 0, 30);
    const over = processenVan(map);
    assert.deepEqual(over.map((p) => `${p.pid} (uid ${p.uid}): ${p.opdracht}`), [], "niets van de run draait nog");
    // nor is anything left of the folder dienst.sh made for nginx in the run's TMPDIR.
    assert.deepEqual(readdirSync(map).filter((n) => n.startsWith("torvel-dienst.")), [], "geen map van dienst.sh in TMPDIR");
  } finally {
    for (const { pid } of processenVan(map)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    try {
      process.kill(-run.pid, "SIGKILL");
    } catch {}
    rmSync(map, { recursive: true, force: true, maxRetries: 50, retryDelay: 20 });
  }
});

// Stopped after the preparation made nginx's folder in TMPDIR but before the script read its answer,
// the script cannot know that folder: what takes it away is handed the answer too.
test("een stop terwijl de mappen voorbereid worden, laat niets achter in TMPDIR", async () => {
  const map = proefmap("afgebroken");
  const tmp = join(map, "tmp");
  mkdirSync(tmp, { mode: 0o755 });
  // A torvel-dienst whose preparation answers only once the test lets it, after the script was stopped.
  const echt = join(wortel, "build/dienst/torvel-dienst");
  const programma = join(map, "torvel-dienst");
  writeFileSync(programma, `#!/bin/bash
if [ "$1" = --voorbereiden ] && [ $# -gt 1 ]; then
  "${echt}" "$@" >"${map}/antwoord"
  code=$?
  : >"${map}/voorbereid"
  until [ -e "${map}/verder" ]; do sleep 0.05; done
  cat "${map}/antwoord"
  exit $code
fi
exec "${echt}" "$@"
`, { mode: 0o755 });
  const s = startScript(["--poort", String(await vrijePoort()), "--database", join(map, "db", "d.db"), "--programma", programma],
    { env: { ...process.env, TMPDIR: tmp } });
  try {
    assert.ok(await totDat(() => existsSync(join(map, "voorbereid")) || s.proces.exitCode !== null, 120), s.log());
    assert.equal(readdirSync(tmp).length, 1, "de voorbereiding maakte een map in TMPDIR");
    s.proces.kill("SIGTERM");
    assert.equal(await s.einde, 0, s.log());
    writeFileSync(join(map, "verder"), "");
    assert.ok(await totDat(() => readdirSync(tmp).length === 0, 30), `niets meer in TMPDIR, niet ${readdirSync(tmp)}`);
  } finally {
    writeFileSync(join(map, "verder"), "");
    s.proces.kill("SIGKILL");
    rmSync(map, { recursive: true, force: true, maxRetries: 50, retryDelay: 20 });
  }
});
