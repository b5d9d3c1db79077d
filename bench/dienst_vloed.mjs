// The sync service under a flood, on loopback only: what it costs in CPU and how long a real
// device's sync takes meanwhile.
//
//   node bench/dienst_vloed.mjs [service program] [seconds] [loads]
//
// (default build/dienst/torvel-dienst, 5 s per measurement, every load; `loads` is a comma list
// of names). Each load runs twice, each time on a fresh service with a database of its own: with
// the descriptor limit this shell gives (which the service raises to the hard limit), and with 128
// file descriptors (prlimit). The loads:
// - rust: no load;
// - stil: 200 connections that send nothing, from 127.0.0.2;
// - live: 118 live sockets on one token that a stranger got from POST /v1/vuur, from 127.0.0.2;
// - rommel: 32 sources (127.0.2.x) × 32 kept-alive connections, each a POST to an unknown route
//   every 5 s;
// - stil63: 63 sources (127.0.4.x) × 40 connections that send nothing;
// - wegwerp: 63 sources (127.0.5.x) each make the groups the creation limit allows (20) and hold a
//   live socket on each;
// - bron1100: 1,100 connections that send nothing from one source (127.0.0.2; loopback has no
//   IPv6 networks to stand for a /64, the service's tests cover that case);
// - kantoor: 500 devices, each in a group of its own (made from 25 other addresses, within the
//   creation limit), hold a live socket from 127.0.0.1, the real device's address, and each
//   syncs once in the measured time.
// The flood keeps its connections open: one that closes is opened again a second later. The
// device syncs from 127.0.0.1 on a fresh connection every half second. Printed per load: the
// service's CPU share over the measured time, and the device's sync times (median and longest;
// a sync that takes over 20 s, the program's own time-out, counts as failed); for kantoor also
// the office's live sockets up at the end and its syncs that succeeded.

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
const gekozen = process.argv[4]?.split(",");
const TIKKEN = 100; // clock ticks per second of /proc/<pid>/stat on Linux
const slaap = (ms) => new Promise((r) => setTimeout(r, ms));

async function startDienst(map, descriptors) {
  const argumenten = [programma, "--poort", "0", "--database", join(map, "d.db")];
  const proces = spawn(descriptors ? "prlimit" : argumenten[0], descriptors ? [`--nofile=${descriptors}:${descriptors}`, ...argumenten] : argumenten.slice(1), {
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

const handdruk = (token) =>
  "GET /v1/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
  `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer ${token}\r\n\r\n`;
const rommel = 'POST /v1/onbekend HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}';

// Keeps `aantal` connections from `bron` open, each reopened a second after it closes, until stop.
// `opening` (a text, or a function of the connection's number) is sent once connected; with
// `elke`, again every `elke` ms. Counts the connections whose first answer is a live socket's 101.
function vloed(poort, aantal, opening, { bron = "127.0.0.2", elke = 0 } = {}) {
  let stoppen = false;
  const open = new Set();
  const stand = { live: 0 };
  const houd = (i) => {
    if (stoppen) return;
    const s = connect({ host: "127.0.0.1", port: poort, localAddress: bron });
    open.add(s);
    const tekst = typeof opening === "function" ? opening(i) : opening;
    let klok = null;
    let live = false;
    s.on("connect", () => {
      if (tekst) s.write(tekst);
      if (elke) klok = setInterval(() => s.write(tekst), elke);
    });
    s.once("data", (d) => {
      live = d.toString("latin1").startsWith("HTTP/1.1 101");
      if (live) stand.live++;
    });
    s.on("data", () => {});
    s.on("error", () => {});
    s.on("close", () => {
      clearInterval(klok);
      if (live) stand.live--;
      open.delete(s);
      if (!stoppen) setTimeout(() => houd(i), 1000);
    });
  };
  for (let i = 0; i < aantal; i++) houd(i);
  const stop = () => {
    stoppen = true;
    for (const s of open) s.destroy();
  };
  stop.stand = stand;
  return stop;
}

// Several floods stopped as one.
function samen(stops) {
  const stop = () => stops.forEach((s) => s());
  stop.stand = { get live() { return stops.reduce((n, s) => n + s.stand.live, 0); } };
  return stop;
}

// Tokens of new groups made from `bron`, as many as the service lets it make up to `aantal`.
async function groepen(poort, bron, aantal) {
  const tokens = [];
  for (let i = 0; i < aantal; i++) {
    const a = await post(poort, "/v1/vuur", { naam: "x", platform: "x" }, { bron });
    if (a?.status !== 200) break;
    tokens.push(JSON.parse(a.body).token);
  }
  return tokens;
}

async function meet(naam, descriptors, maakVloed) {
  const map = mkdtempSync(join(tmpdir(), "torvel-vloed-"));
  const { proces, poort } = await startDienst(map, descriptors);
  try {
    const apparaat = JSON.parse((await post(poort, "/v1/vuur", { naam: "Laptop", platform: "windows" })).body);
    const stop = await maakVloed(poort);
    await slaap(2000);
    const tijden = [];
    const voor = cpuTikken(proces.pid);
    const begin = Date.now();
    const extra = stop.tijdens?.(seconden * 1000);
    while (Date.now() - begin < seconden * 1000) {
      const t0 = performance.now();
      const a = await post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token: apparaat.token });
      tijden.push(a?.status === 200 ? performance.now() - t0 : Infinity);
      await slaap(500);
    }
    const cpu = ((cpuTikken(proces.pid) - voor) / TIKKEN / ((Date.now() - begin) / 1000)) * 100;
    const meer = extra ? `  ${await extra}` : "";
    const live = stop.stand && naam !== "stil" && naam !== "stil63" && naam !== "bron1100" && naam !== "rommel" ? `  live ${stop.stand.live}` : "";
    stop();
    tijden.sort((x, y) => x - y);
    const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(0)} ms` : "mislukt");
    console.log(
      `${naam.padEnd(8)} ${String(descriptors ?? "std").padStart(4)}  cpu ${cpu.toFixed(0).padStart(3)} %  sync mediaan ${ms(tijden[tijden.length >> 1])}, langste ${ms(tijden.at(-1))}` +
        `  (${tijden.length} syncs, ${tijden.filter((t) => !Number.isFinite(t)).length} mislukt)${live}${meer}`,
    );
  } finally {
    proces.kill("SIGKILL");
    rmSync(map, { recursive: true, force: true });
  }
}

const bereik = (n, f) => Array.from({ length: n }, (_, i) => f(i));
const ladingen = {
  rust: async () => () => {},
  stil: async (poort) => vloed(poort, 200, null),
  live: async (poort) => {
    const [token] = await groepen(poort, "127.0.0.2", 1);
    return vloed(poort, 118, handdruk(token));
  },
  rommel: async (poort) => samen(bereik(32, (i) => vloed(poort, 32, rommel, { bron: `127.0.2.${i + 1}`, elke: 5000 }))),
  stil63: async (poort) => samen(bereik(63, (i) => vloed(poort, 40, null, { bron: `127.0.4.${i + 1}` }))),
  wegwerp: async (poort) => {
    const stops = [];
    for (let i = 0; i < 63; i++) {
      const bron = `127.0.5.${i + 1}`;
      const tokens = await groepen(poort, bron, 20);
      stops.push(vloed(poort, tokens.length, (j) => handdruk(tokens[j]), { bron }));
    }
    return samen(stops);
  },
  bron1100: async (poort) => vloed(poort, 1100, null),
  kantoor: async (poort) => {
    const tokens = [];
    for (let i = 0; tokens.length < 500 && i < 50; i++) tokens.push(...(await groepen(poort, `127.0.3.${i + 1}`, Math.min(20, 500 - tokens.length))));
    const stop = vloed(poort, tokens.length, (j) => handdruk(tokens[j]), { bron: "127.0.0.1" });
    // Each office device syncs once, spread over the measured time, from the same address.
    stop.tijdens = async (ms) => {
      const uitkomsten = await Promise.all(
        tokens.map(async (token, j) => {
          await slaap((ms * j) / tokens.length);
          return (await post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token }))?.status === 200;
        }),
      );
      return `kantoor: ${uitkomsten.filter(Boolean).length}/${tokens.length} syncs gelukt`;
    };
    return stop;
  },
};

console.log(`${programma}, ${seconden} s per meting; descriptors: std (of deze shell, ${readFileSync("/proc/self/limits", "utf8").match(/Max open files\s+(\S+)/)[1]}) en 128`);
for (const [naam, lading] of Object.entries(ladingen)) {
  if (gekozen && !gekozen.includes(naam)) continue;
  for (const descriptors of [null, 128]) await meet(naam, descriptors, lading);
}
