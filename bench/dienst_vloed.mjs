// The sync service under a flood, on loopback only: what it costs in CPU and how long a real
// device's sync takes meanwhile.
//
//   node bench/dienst_vloed.mjs [service program] [seconds]
//
// (default build/dienst/torvel-dienst, 5 s per measurement). The service runs with 128 file
// descriptors (prlimit), with a database of its own. Each load gets a fresh service:
// - rust: no load;
// - stil: 200 connections that send nothing, from 127.0.0.2;
// - live: 118 live sockets on one token that a stranger got from POST /v1/vuur, from 127.0.0.2.
// The flood keeps its connections open: one that closes is opened again a second later. The
// device syncs from 127.0.0.1 on a fresh connection every half second. Printed per load: the
// service's CPU share over the measured time, and the device's sync times (median and longest;
// a sync that takes over 20 s, the program's own time-out, counts as failed).

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const hier = dirname(fileURLToPath(import.meta.url));
const programma = resolve(process.argv[2] ?? join(hier, "../build/dienst/torvel-dienst"));
const seconden = Number(process.argv[3] ?? 5);
const TIKKEN = 100; // clock ticks per second of /proc/<pid>/stat on Linux
const slaap = (ms) => new Promise((r) => setTimeout(r, ms));

async function startDienst(map) {
  const proces = spawn("prlimit", ["--nofile=128:128", programma, "--poort", "0", "--database", join(map, "d.db")], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  const poort = await new Promise((los, weiger) => {
    proces.once("exit", (c) => weiger(new Error(`de dienst stopte (${c})`)));
    createInterface({ input: proces.stderr }).on("line", (regel) => {
      const m = /luistert op 127\.0\.0\.1:(\d+)/.exec(regel);
      if (m) los(Number(m[1]));
    });
  });
  return { proces, poort };
}

function cpuTikken(pid) {
  const velden = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(velden[11]) + Number(velden[12]);
}

// One POST on a fresh connection from `bron`; resolves with status and body, or null after 20 s.
function post(poort, pad, lichaam, { token, bron = "127.0.0.1" } = {}) {
  return new Promise((los) => {
    const tekst = JSON.stringify(lichaam);
    const kop = { "content-type": "application/json", "content-length": Buffer.byteLength(tekst) };
    if (token) kop.authorization = `Bearer ${token}`;
    const v = request({ host: "127.0.0.1", port: poort, path: pad, method: "POST", headers: kop, localAddress: bron, agent: false });
    const klok = setTimeout(() => {
      v.destroy();
      los(null);
    }, 20_000);
    v.on("response", (a) => {
      let body = "";
      a.on("data", (d) => (body += d));
      a.on("end", () => {
        clearTimeout(klok);
        los({ status: a.statusCode, body });
      });
    });
    v.on("error", () => {
      clearTimeout(klok);
      los(null);
    });
    v.end(tekst);
  });
}

// Keeps `aantal` connections from 127.0.0.2 open, each reopened a second after it closes, until stop.
function vloed(poort, aantal, opening) {
  let stoppen = false;
  const open = new Set();
  const houd = () => {
    if (stoppen) return;
    const s = connect({ host: "127.0.0.1", port: poort, localAddress: "127.0.0.2" });
    open.add(s);
    s.on("connect", () => opening && s.write(opening));
    s.on("data", () => {});
    s.on("error", () => {});
    s.on("close", () => {
      open.delete(s);
      if (!stoppen) setTimeout(houd, 1000);
    });
  };
  for (let i = 0; i < aantal; i++) houd();
  return () => {
    stoppen = true;
    for (const s of open) s.destroy();
  };
}

async function meet(naam, maakVloed) {
  const map = mkdtempSync(join(tmpdir(), "torvel-vloed-"));
  const { proces, poort } = await startDienst(map);
  try {
    const apparaat = JSON.parse((await post(poort, "/v1/vuur", { naam: "Laptop", platform: "windows" })).body);
    const stop = await maakVloed(poort);
    await slaap(2000);
    const tijden = [];
    const voor = cpuTikken(proces.pid);
    const begin = Date.now();
    while (Date.now() - begin < seconden * 1000) {
      const t0 = performance.now();
      const a = await post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token: apparaat.token });
      tijden.push(a?.status === 200 ? performance.now() - t0 : Infinity);
      await slaap(500);
    }
    const cpu = ((cpuTikken(proces.pid) - voor) / TIKKEN / ((Date.now() - begin) / 1000)) * 100;
    stop();
    tijden.sort((x, y) => x - y);
    const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(0)} ms` : "mislukt");
    console.log(
      `${naam.padEnd(5)}  cpu ${cpu.toFixed(0).padStart(3)} %  sync mediaan ${ms(tijden[tijden.length >> 1])}, langste ${ms(tijden.at(-1))}` +
        `  (${tijden.length} syncs, ${tijden.filter((t) => !Number.isFinite(t)).length} mislukt)`,
    );
  } finally {
    proces.kill("SIGKILL");
    rmSync(map, { recursive: true, force: true });
  }
}

console.log(`${programma}, 128 descriptors, ${seconden} s per meting`);
await meet("rust", async () => () => {});
await meet("stil", async (poort) => vloed(poort, 200, null));
await meet("live", async (poort) => {
  const vreemd = JSON.parse((await post(poort, "/v1/vuur", { naam: "x", platform: "x" }, { bron: "127.0.0.2" })).body);
  const handdruk =
    "GET /v1/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
    `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer ${vreemd.token}\r\n\r\n`;
  return vloed(poort, 118, handdruk);
});
