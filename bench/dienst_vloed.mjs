// The sync service under a flood, as it runs for real (torvel-dienst behind nginx, started by
// scripts/dienst.sh), on loopback only: what it costs in CPU and how long a real device's sync takes
// meanwhile.
//
//   node bench/dienst_vloed.mjs [service program] [seconds] [loads]
//
// (default build/dienst/torvel-dienst, 5 s per measurement, every load; `loads` is a comma list
// of names). Each load runs on a fresh service with a database of its own. Every address of
// 127.0.0.0/8 is this machine's own, so each flood client comes from the address the load names and
// nginx counts it there. Run as root, the bench runs itself in a network namespace of its own (so
// it also has an IPv6 /48, 2001:db8:48::/48, to send from); elsewhere the load net48 is left out.
// The service limits new groups and join requests per address and per /24 network, so a load that
// needs many of them makes them from addresses in /24s of their own (127.N.M.1); a load that cannot
// get what it needs stops the bench with an error. The loads:
// - rust: no load;
// - stil: 200 connections that send nothing, from 127.0.0.2;
// - live: 118 live sockets on one token that a stranger got from POST /v1/vuur, from 127.0.0.2;
// - rommel: 32 sources (127.0.2.x) × 32 kept-alive connections, each a POST to an unknown route
//   every 5 s;
// - stil63: 63 sources (127.0.4.x) × 40 connections that send nothing;
// - wegwerp: 63 sources (127.5.x.1) each make the groups the creation limit allows (20) and hold a
//   live socket on each: 1,260;
// - bron1100: 1,100 connections that send nothing from one source (127.0.0.2);
// - kantoor: 500 devices, each in a group of its own (made from 25 other addresses, within the
//   creation limit), hold a live socket from 127.0.0.1, the real device's address, and each
//   syncs once in the measured time;
// - traag: one address (127.0.0.2) makes a group and keeps 4,200 connections each sending
//   POST /v1/sync with that group's token, "Content-Length: 100000" and one byte of body;
// - traag16: the same, 4,200 connections from 16 addresses (127.6.x.1), each with its own group;
// - keuren: 25 addresses (127.7.x.1) each make a group and keep 20 admissions (/v1/verzoek/keur)
//   going, each of a fresh join request whose device never picks up, the next one a second
//   after the answer; the join requests come from 50 more addresses (127.8.x.1);
// - golf80: every second, 80 devices behind the real device's address (each in its own group)
//   sync at the same instant; printed: the syncs answered;
// - golf500: 500 admissions from one address (127.0.0.2) sent at the same instant, once;
//   printed: those answered;
// - golf250: 250 live sockets opened at the same instant from the real device's address, each
//   of its own group; printed: those up at the end and those the service closed.
// - ongelezen: one address (127.0.0.2) makes 20 groups, gives each a state of about 640 KB (near
//   the most a group keeps) and keeps 4 connections per group's token, 80 in all, each sending the
//   full sync and never reading the answer, on sockets with a 4 KB receive buffer and 536-byte
//   segments, as a slow link has (python3 holds them: node cannot set those); one the service
//   closes is opened again a second later, as with the other floods;
// - volsync: one address (127.0.0.2) makes a group with a state of about 640 KB (near the most a
//   group keeps) and keeps 32 connections asking that group's full sync, each reset 0.2 s after its
//   request and opened again at once; printed: the syncs asked, and how long after the flood
//   stopped (halfway through the measured time) the device's first sync succeeded.
// - grenzen: one address (127.0.0.2) makes 20 groups, fills each to what a group keeps (every
//   register at its size, a figure on every day from 1970 to a year ahead; some 1.7 MB of full
//   answer; each from an address of its own, 127.0.3.x, as one address may make the service keep
//   only so much) and asks their full syncs on 4 kept-alive connections per group, 80 in all, reading every
//   answer and asking again at once; printed: the answers read, and their size;
// - net24: the same 20 groups' full syncs, 80 at a time, each request from the next of the 250
//   addresses of one /24 (127.0.50.x);
// - net48: the same, each request from a fresh /64 of one /48 (20,000 addresses in turn);
// - stil100: 100 addresses (127.0.61.x) each hold one connection that sends nothing, and a device
//   of a group of about 700 KB (127.0.60.1) asks its full sync and stops reading for 3 s after the
//   answer's header; printed: whether its answer came whole, of 3 tries.
// The flood keeps its connections open: one that closes is opened again a second later. The
// device syncs from 127.0.0.1 on a fresh connection every half second. Printed per load: the
// service's and nginx's CPU share over the measured time, and the device's sync times (median and longest;
// a sync that takes over 20 s, the program's own time-out, counts as failed); for kantoor also
// the office's live sockets up at the end and its syncs that succeeded.

import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import {
  bereik, bouw, groepen, groepenOpDeGrenzen, handdruk, leesVloeden, naamruimte, post, rondVan24, slaap, startDienst, veleGroepen,
  versUit48, vloed, zetNaamruimteOp,
} from "../tests/dienst/rand.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const programma = resolve(process.argv[2] ?? join(hier, "../build/dienst/torvel-dienst"));
const seconden = Number(process.argv[3] ?? 5);
const gekozen = process.argv[4]?.split(",");
const TIKKEN = 100; // clock ticks per second of /proc/<pid>/stat on Linux
const NET48 = "2001:db8:48";

// As root (or where the kernel gives an ordinary user one), the bench runs itself in a network
// namespace of its own: loopback there is its own, and holds the /48 the net48 load sends from.
if (!process.env.TORVEL_NET48) {
  const ruimte = naamruimte();
  if (ruimte) {
    const kind = spawn(ruimte[0], [...ruimte.slice(1), process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)], {
      stdio: "inherit", env: { ...process.env, TORVEL_NET48: NET48 },
    });
    kind.on("exit", (code) => process.exit(code ?? 1));
    await new Promise(() => {});
  }
} else {
  zetNaamruimteOp(process.env.TORVEL_NET48);
}

// The CPU ticks of a process and of its children (nginx's workers below its master).
function cpuTikken(pid) {
  const eigen = (p) => {
    const velden = readFileSync(`/proc/${p}/stat`, "utf8").split(") ")[1].split(" ");
    return Number(velden[11]) + Number(velden[12]);
  };
  let kinderen = [];
  try {
    kinderen = execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {}
  return kinderen.reduce((n, k) => n + eigen(k), eigen(pid));
}
const kindVan = (pid, naam) =>
  execFileSync("pgrep", ["-P", String(pid), "-x", naam], { encoding: "utf8" }).split("\n").filter(Boolean).map(Number)[0];

const rommel = 'POST /v1/onbekend HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}';

// Several floods stopped as one.
function samen(stops) {
  const stop = () => stops.forEach((s) => s());
  const som = (veld) => stops.reduce((n, s) => n + s.stand[veld], 0);
  stop.stand = {
    get live() { return som("live"); },
    get gesloten() { return som("gesloten"); },
    get aantal() { return som("aantal"); },
    get ooit() { return som("ooit"); },
  };
  return stop;
}

// Codes of `aantal` join requests, from addresses (60 each) in /24s of their own: 127.`net`.x.1.
async function codes(poort, net, aantal) {
  const delen = bereik(Math.ceil(aantal / 60), async (i) => {
    const uit = [];
    const bron = `127.${net}.${i + 1}.1`;
    for (let j = 0; j < Math.min(60, aantal - 60 * i); j++) {
      uit.push((await bouw(poort, "/v1/verzoek", { naam: `Nieuw ${i}.${j}`, platform: "windows" }, bron, `verzoek ${j + 1}`)).code);
    }
    return uit;
  });
  return (await Promise.all(delen)).flat();
}

const traagVerzoek = (token) =>
  `POST /v1/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${token}\r\nContent-Type: application/json\r\n` +
  "Content-Length: 100000\r\n\r\n{";

async function meet(naam, maakVloed) {
  const d = await startDienst({ programma });
  const { poort } = d;
  try {
    const dienst = kindVan(d.proces.pid, "torvel-dienst");
    const nginx = kindVan(d.proces.pid, "nginx");
    const apparaat = JSON.parse((await post(poort, "/v1/vuur", { naam: "Laptop", platform: "windows" })).body);
    const stop = await maakVloed(poort);
    // A flood whose connections did not all come up is not the load this line names.
    for (let i = 0; stop.stand?.aantal !== undefined && stop.stand.ooit < stop.stand.aantal; i++) {
      if (i === 100) throw new Error(`${naam}: ${stop.stand.ooit} van ${stop.stand.aantal} verbindingen kwamen op`);
      await slaap(100);
    }
    await slaap(2000);
    const tijden = [];
    const voor = [cpuTikken(dienst), cpuTikken(nginx)];
    const begin = Date.now();
    const extra = stop.tijdens?.(seconden * 1000);
    while (Date.now() - begin < seconden * 1000) {
      const t0 = performance.now();
      const a = await post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token: apparaat.token });
      tijden.push(a?.status === 200 ? performance.now() - t0 : Infinity);
      await slaap(500);
    }
    const duur = (Date.now() - begin) / 1000;
    const [cpu, cpuNginx] = [dienst, nginx].map((pid, i) => ((cpuTikken(pid) - voor[i]) / TIKKEN / duur) * 100);
    const meer = extra ? `  ${await extra}` : "";
    const live = stop.stand && ["live", "wegwerp", "kantoor", "golf250"].includes(naam) ? `  live ${stop.stand.live}` : "";
    await stop();
    tijden.sort((x, y) => x - y);
    const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(0)} ms` : "mislukt");
    console.log(
      `${naam.padEnd(8)}  cpu ${cpu.toFixed(0).padStart(3)} % (nginx ${cpuNginx.toFixed(0).padStart(3)} %)  sync mediaan ${ms(tijden[tijden.length >> 1])}, langste ${ms(tijden.at(-1))}` +
        `  (${tijden.length} syncs, ${tijden.filter((t) => !Number.isFinite(t)).length} mislukt)${live}${meer}`,
    );
  } finally {
    await d.stop();
  }
}

// Holds `verzoeken.length` connections from `bron`, each sending its request once and never reading,
// with a 4 KB receive buffer and 536-byte segments; one that the service closes (as far as this
// side can tell while it reads nothing) is opened again a second later. Runs in python3, since
// node sets neither option on a TCP socket.
const trageLezers = `
import json, select, socket, sys, threading, time
c = json.load(sys.stdin)
def houd(tekst):
    eerst = True
    while True:
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 536)
        s.bind((c["bron"], 0))
        try:
            s.connect(("127.0.0.1", c["poort"]))
            s.sendall(tekst.encode())
            if eerst:
                print("op", flush=True)
                eerst = False
            # Until the service closes it (what it sent stays unread).
            p = select.poll()
            p.register(s, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
            p.poll()
        except OSError:
            pass
        s.close()
        time.sleep(1)
for t in c["verzoeken"]:
    threading.Thread(target=houd, args=(t,), daemon=True).start()
while True:
    time.sleep(3600)
`;
function trageLezersVloed(poort, bron, verzoeken) {
  const proces = spawn("python3", ["-c", trageLezers], { stdio: ["pipe", "pipe", "inherit"] });
  proces.on("error", (e) => {
    throw new Error(`python3 start niet: ${e.message}`);
  });
  const stand = { live: 0, gesloten: 0, aantal: verzoeken.length, ooit: 0 };
  createInterface({ input: proces.stdout }).on("line", () => stand.ooit++);
  proces.stdin.end(JSON.stringify({ poort, bron, verzoeken }));
  const stop = () => proces.kill("SIGKILL");
  stop.stand = stand;
  return stop;
}

const volledigeSync = (token) => {
  const lichaam = JSON.stringify({ versie: 0, tijdperk: 0 });
  return `POST /v1/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${token}\r\nContent-Type: application/json\r\n` +
    `Content-Length: ${lichaam.length}\r\n\r\n${lichaam}`;
};

// Gives the group of `token` a state of about 640 KB, near the most a group keeps (kern/vuurgrenzen.h):
// the block lists of 510 KB, the settings of 60 KB and the program's four small registers of 15 KB.
async function vulGroep(poort, token, bron) {
  const registers = Object.fromEntries(
    [["config", 60_000], ["bureaublad", 510_000], ["vangnet", 15_000], ["sessie", 15_000], ["scroll", 15_000], ["sleutel", 15_000]]
      .map(([naam, grootte]) => [naam, { w: "x".repeat(grootte), b: 0 }]),
  );
  const a = await post(poort, "/v1/sync", { versie: 0, tijdperk: 0, registers }, { token, bron });
  if (a?.status !== 200) throw new Error(`staat van de groep uit ${bron}: ${a?.status ?? "geen antwoord"}`);
}

// The reading floods: 20 groups at their bounds, made by one address, their full syncs read by 80
// readers at a time from `bron` (an address, or a function giving each request's).
async function leesLading(poort, naam, bron) {
  const { tokens, grootte } = await groepenOpDeGrenzen(poort, 20);
  const stop = leesVloeden(poort, tokens, bron);
  stop.tijdens = async (ms) => {
    const voor = stop.stand.gelezen;
    await slaap(ms);
    return `${naam}: ${stop.stand.gelezen - voor} antwoorden van ${(grootte / 1e6).toFixed(2)} MB gelezen`;
  };
  return stop;
}

// A device's full sync from `bron`, whose reader stops for `stil` ms after the answer's header:
// whether the answer then came whole.
function stilLezer(poort, token, bron, stil) {
  const lichaam = JSON.stringify({ versie: 0, tijdperk: 0 });
  return new Promise((los) => {
    const v = request({
      host: "127.0.0.1", port: poort, path: "/v1/sync", method: "POST", localAddress: bron, agent: false,
      headers: { "content-type": "application/json", "content-length": lichaam.length, authorization: `Bearer ${token}` },
    });
    v.setTimeout(60_000, () => v.destroy());
    v.on("response", (a) => {
      a.pause();
      let n = 0;
      setTimeout(() => {
        a.on("data", (b) => (n += b.length));
        a.on("end", () => los(a.statusCode === 200 && n === Number(a.headers["content-length"])));
        a.on("error", () => los(false));
        a.resume();
      }, stil);
    });
    v.on("error", () => los(false));
    v.end(lichaam);
  });
}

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
    const bronnen = bereik(63, (i) => `127.5.${i + 1}.1`);
    const tokens = await Promise.all(bronnen.map((bron) => groepen(poort, bron, 20)));
    return samen(bronnen.map((bron, i) => vloed(poort, 20, (j) => handdruk(tokens[i][j]), { bron })));
  },
  bron1100: async (poort) => vloed(poort, 1100, null),
  kantoor: async (poort) => {
    const tokens = await veleGroepen(poort, 3, 500);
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
  traag: async (poort) => {
    const [token] = await groepen(poort, "127.0.0.2", 1);
    return vloed(poort, 4200, traagVerzoek(token));
  },
  traag16: async (poort) =>
    samen(
      await Promise.all(
        bereik(16, async (i) => {
          const bron = `127.6.${i + 1}.1`;
          const [token] = await groepen(poort, bron, 1);
          return vloed(poort, 4200 / 16 + (i < 4200 % 16 ? 1 : 0), traagVerzoek(token), { bron });
        }),
      ),
    ),
  keuren: async (poort) => {
    const voorraad = await codes(poort, 8, 3000);
    const tokens = await Promise.all(bereik(25, async (i) => (await groepen(poort, `127.7.${i + 1}.1`, 1))[0]));
    let stoppen = false;
    let op = false;
    const stand = { beantwoord: 0 };
    const houd = async (bron, token) => {
      while (!stoppen) {
        const code = voorraad.pop();
        if (code === undefined) {
          op = true;
          return;
        }
        const a = await post(poort, "/v1/verzoek/keur", { code }, { token, bron });
        if (a?.status === 200) stand.beantwoord++;
        if (!a) voorraad.unshift(code); // refused before it was read: the code is still unused
        await slaap(1000);
      }
    };
    tokens.forEach((token, i) => bereik(20, () => houd(`127.7.${i + 1}.1`, token)));
    const stop = () => {
      stoppen = true;
    };
    stop.tijdens = async (ms) => {
      await slaap(ms);
      if (op) throw new Error("keuren: de verzoeken waren op voor het einde van de meting");
      return `keuren: ${stand.beantwoord} beantwoord met 200`;
    };
    return stop;
  },
  golf80: async (poort) => {
    const tokens = await veleGroepen(poort, 9, 80);
    const stop = () => {};
    stop.tijdens = async (ms) => {
      let beantwoord = 0;
      let gestuurd = 0;
      for (const begin = Date.now(); Date.now() - begin < ms; ) {
        const golf = Promise.all(tokens.map((token) => post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token })));
        gestuurd += tokens.length;
        const [uitkomsten] = await Promise.all([golf, slaap(1000)]);
        beantwoord += uitkomsten.filter((a) => a?.status === 200).length;
      }
      return `golf: ${beantwoord}/${gestuurd} syncs beantwoord`;
    };
    return stop;
  },
  golf500: async (poort) => {
    const voorraad = await codes(poort, 10, 500);
    const [token] = await groepen(poort, "127.0.0.2", 1);
    const stop = () => {};
    stop.tijdens = async () => {
      const t0 = performance.now();
      const uitkomsten = await Promise.all(voorraad.map((code) => post(poort, "/v1/verzoek/keur", { code }, { token, bron: "127.0.0.2" })));
      const s = ((performance.now() - t0) / 1000).toFixed(1);
      return `golf: ${uitkomsten.filter((a) => a?.status === 200).length}/500 toelatingen beantwoord (laatste na ${s} s)`;
    };
    return stop;
  },
  golf250: async (poort) => {
    const tokens = await veleGroepen(poort, 11, 250);
    const stop = vloed(poort, tokens.length, (j) => handdruk(tokens[j]), { bron: "127.0.0.1" });
    stop.tijdens = async (ms) => {
      await slaap(ms);
      return `golf: ${stop.stand.gesloten} door de dienst gesloten`;
    };
    return stop;
  },
  ongelezen: async (poort) => {
    const tokens = await groepen(poort, "127.0.0.2", 20);
    for (const token of tokens) await vulGroep(poort, token, "127.0.0.2");
    return trageLezersVloed(poort, "127.0.0.2", tokens.flatMap((token) => bereik(4, () => volledigeSync(token))));
  },
  grenzen: async (poort) => leesLading(poort, "grenzen", "127.0.0.2"),
  net24: async (poort) => leesLading(poort, "net24", rondVan24()),
  net48: async (poort) => leesLading(poort, "net48", versUit48(NET48)),
  stil100: async (poort) => {
    const [token] = await groepen(poort, "127.0.60.1", 1);
    await vulGroep(poort, token, "127.0.60.1");
    const stop = vloed(poort, 100, null, { bron: (i) => `127.0.61.${i + 1}` });
    stop.tijdens = async () => {
      let heel = 0;
      for (let i = 0; i < 3; i++) heel += (await stilLezer(poort, token, "127.0.60.1", 3000)) ? 1 : 0;
      return `stil100: ${heel}/3 antwoorden heel na 3 s stilstaan`;
    };
    return stop;
  },
  volsync: async (poort) => {
    const [token] = await groepen(poort, "127.0.0.2", 1);
    await vulGroep(poort, token, "127.0.0.2");
    const [ander] = await groepen(poort, "127.0.0.3", 1);
    let stoppen = false;
    let gevraagd = 0;
    const open = new Set();
    const houd = () => {
      if (stoppen) return;
      const s = connect({ host: "127.0.0.1", port: poort, localAddress: "127.0.0.2" });
      open.add(s);
      s.on("connect", () => {
        s.write(volledigeSync(token));
        gevraagd++;
        setTimeout(() => s.resetAndDestroy(), 200);
      });
      s.on("data", () => {});
      s.on("error", () => {});
      s.on("close", () => {
        open.delete(s);
        houd();
      });
    };
    bereik(32, houd);
    const stop = () => {
      stoppen = true;
      for (const s of open) s.destroy();
    };
    // The device's syncs in the second half of the measured time come after the flood.
    stop.tijdens = async (ms) => {
      await slaap(ms / 2);
      stop();
      const t0 = performance.now();
      for (;;) {
        const a = await post(poort, "/v1/sync", { versie: 0, tijdperk: 0 }, { token: ander, bron: "127.0.0.3" });
        if (a?.status === 200) break;
        if (performance.now() - t0 > 120_000) return `volsync: ${gevraagd} gevraagd; na de vloed binnen 120 s geen sync`;
      }
      return `volsync: ${gevraagd} gevraagd; eerste sync na de vloed na ${((performance.now() - t0) / 1000).toFixed(1)} s`;
    };
    return stop;
  },
};

console.log(`${programma} achter nginx (scripts/dienst.sh), ${seconden} s per meting`);
for (const [naam, lading] of Object.entries(ladingen)) {
  if (gekozen && !gekozen.includes(naam)) continue;
  if (naam === "net48" && !process.env.TORVEL_NET48) {
    console.log("net48     overgeslagen: hier kan geen netwerknaamruimte gemaakt worden");
    continue;
  }
  await meet(naam, lading);
}
