// The sync service as it runs for real (torvel-dienst behind nginx, started by scripts/dienst.sh)
// and what its clients do, for the edge's tests and the flood bench: loopback only, where every
// address of 127.0.0.0/8 is this machine's own, so each client can come from an address of its own.
//
// The machine's own system users. Run as root, scripts/dienst.sh makes the users torvel-dienst and
// torvel-rand when they are missing, and some tests remove them or give them another shape; none of
// that may reach the machine's own, which a service running for real beside the tests, or a second
// run of them, uses. So, as root, each process that imports this file gets a mount namespace of its
// own, in which /etc and /run are overlays on a private tmpfs: what useradd, userdel, groupadd and
// dienst.sh's locks write there lands in the namespace's copies and goes with it, and the machine's
// files stay as they were. Everything else (/tmp, /proc, the network and its ports) is the
// machine's, so a test sees the folders, processes and ports of what it starts. The namespace lives
// as long as the process that holds it (it keeps it open) or anything started in it.
//
// A test gets the namespace by starting every process through this file: startScript and startDienst
// do, and execFileSync, spawnSync and spawn from here (node:child_process's calls, with the same
// arguments) run their command in it, in the working folder they are given. The service and nginx,
// started by dienst.sh, are its children and run in it too. Anything that reads or changes the users
// (id, getent, useradd, a chown to a name, setpriv --reuid, a mount dienst.sh must see) goes through
// them: a command started from node:child_process directly sees the machine's own users. As an
// ordinary user there is no namespace (dienst.sh then makes no users), and these calls are node's.

import assert from "node:assert/strict";
import { execFileSync as nodeExecFileSync, spawn as nodeSpawn, spawnSync as nodeSpawnSync } from "node:child_process";
import { chmodSync, mkdtempSync, openSync, rmSync, writeFileSync } from "node:fs";
import { Agent, request as httpVerzoek } from "node:http";
import { request as httpsVerzoek } from "node:https";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

// Made by a helper that overlays the folders and then ends; this process keeps the namespace open, and
// nsenter enters it by that descriptor (a process's namespace could be gone, or its pid another's).
async function eigenRuimte() {
  const opzet = `set -eu
kladblok=$(mktemp -d -t torvel-ruimte.XXXXXX)
trap 'umount -n -l "$kladblok" 2>/dev/null; rmdir "$kladblok"' EXIT
mount -n -t tmpfs -o mode=0700 torvel-ruimte "$kladblok"
for map in /etc /run; do
  deel=$kladblok/\${map#/}
  mkdir "$deel" "$deel.werk"
  mount -n -t overlay torvel-ruimte -o "lowerdir=$map,upperdir=$deel,workdir=$deel.werk" "$map"
done
# The overlays keep their own hold on the tmpfs; the machine's /tmp keeps no trace of it.
umount -n -l "$kladblok"
rmdir "$kladblok"
trap - EXIT
echo klaar
read -r _ || true`;
  const helper = nodeSpawn("unshare", ["--mount", "--propagation", "private", "--", "sh", "-c", opzet], { stdio: ["pipe", "pipe", "pipe"] });
  let fout = "";
  helper.stderr.on("data", (d) => (fout += d));
  const klaar = await new Promise((los) => {
    createInterface({ input: helper.stdout }).once("line", (r) => los(r === "klaar"));
    helper.once("error", (e) => {
      fout += e.message;
      los(false);
    });
    helper.once("exit", () => los(false));
  });
  if (!klaar) {
    throw new Error(`als root draaien de dienst-tests in een mount-naamruimte van hun eigen, zodat de gebruikers van deze machine blijven zoals ze zijn, maar die is hier niet te maken: ${fout.trim()}`);
  }
  const ruimte = openSync(`/proc/${helper.pid}/ns/mnt`, "r");
  helper.stdin.end();
  return `/proc/${process.pid}/fd/${ruimte}`;
}
const ruimte = process.getuid() === 0 ? await eigenRuimte() : null;

// `opdracht` with `argumenten` as run in this process's namespace, in the working folder `cwd`: the
// command and arguments to start instead (nsenter executes it in its own place, so its pid is the
// command's own).
export function inRuimte(opdracht, argumenten = [], { cwd } = {}) {
  if (!ruimte) return [opdracht, argumenten];
  return ["nsenter", [`--mount=${ruimte}`, `--wd=${resolve(cwd ?? process.cwd())}`, "--", opdracht, ...argumenten]];
}
const binnen = (starter) => (opdracht, argumenten, opties) => {
  if (!Array.isArray(argumenten)) [argumenten, opties] = [[], argumenten];
  return starter(...inRuimte(opdracht, argumenten, opties), opties);
};
export const execFileSync = binnen(nodeExecFileSync);
export const spawnSync = binnen(nodeSpawnSync);
export const spawn = binnen(nodeSpawn);

// Every process a test starts that lives on by itself ends with the test's process, however that
// ends (a SIGKILL to the run's process group included, which does not reach one in a group of its
// own): it runs with a parent-death signal, `signaal`, which the kernel sends it when this process
// goes. Its own children must end with it too: start them with `exec`, or give them the same. A
// change of user clears the signal: one run as another user gets it from the setpriv that changes it.
export const totHetEinde = (signaal, opdracht) => ["setpriv", "--pdeathsig", signaal, "--", ...opdracht];

// A command run as nobody, in the background until `stop` ends it with all it started (a process
// group of its own, so the test's own group is left alone), and in any case with this process.
export function alsNobody(args, opties = {}) {
  const proces = spawn("setpriv", ["--pdeathsig", "KILL", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", ...args],
    { ...opties, detached: true });
  const einde = new Promise((los) => proces.once("exit", los));
  proces.stop = async () => {
    try {
      process.kill(-proces.pid, "SIGKILL");
    } catch {}
    await einde;
  };
  return proces;
}

export const wortel = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// A user's or group's number, as the namespace knows it (`vlag` as for id: -u or -g).
export const idVan = (vlag, naam) => Number(execFileSync("id", [vlag, naam], { encoding: "utf8" }).trim());
// A folder for one test, named after `naam`, that the service's user and nobody can pass.
export function proefmap(naam) {
  const t = mkdtempSync(join(tmpdir(), `torvel-${naam}-`));
  chmodSync(t, 0o755);
  return t;
}
// Whether anything takes a connection on `poort`.
export const luistert = (poort) =>
  new Promise((los) => {
    const s = connect({ host: "127.0.0.1", port: poort });
    s.on("connect", () => {
      s.destroy();
      los(true);
    });
    s.on("error", () => los(false));
  });
export const bereik = (n, f) => Array.from({ length: n }, (_, i) => f(i));
export const slaap = (ms) => new Promise((r) => setTimeout(r, ms));
// The program gives up on a request after 20 s; a sync that takes longer has failed.
export const PROGRAMMA_GEDULD = 20_000;
const gastVan = (bron) => (bron.includes(":") ? "::1" : "127.0.0.1");

function vrijePoort() {
  return new Promise((los, weiger) => {
    const s = createServer();
    s.once("error", weiger);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => los(port));
    });
  });
}

// Runs scripts/dienst.sh (or `script`) with `argumenten` (in folder `cwd`, with environment `env`): its process, `einde` (its exit code or signal), `klaar`
// (true once it said "klaar op", false when it ended first) and its standard error so far (`log()`).
// With a certificate, the script is told what devices trust as the program is: TORVEL_SYNC_CA is
// `ca`, by default the certificate itself (the harness's own are self-signed); `ca: null` leaves
// them the system's authorities.
export function startScript(argumenten, { cwd, env: gegeven, ca, script = join(wortel, "scripts/dienst.sh") } = {}) {
  const env = { ...(gegeven ?? process.env) };
  const certificaat = argumenten[argumenten.indexOf("--certificaat") + 1];
  if (argumenten.includes("--certificaat")) {
    if (ca === null) delete env.TORVEL_SYNC_CA;
    else env.TORVEL_SYNC_CA = ca ?? certificaat;
  }
  // SIGTERM when this process goes: the script then ends the service and nginx and removes its folder.
  const [opdracht, ...rest] = totHetEinde("TERM", [script, ...argumenten]);
  const proces = spawn(opdracht, rest, { cwd, env, stdio: ["ignore", "pipe", "pipe"] });
  // The service logs a line per request; only the last are kept, for a failure's message.
  const regels = [];
  createInterface({ input: proces.stderr }).on("line", (r) => {
    regels.push(r);
    if (regels.length > 50) regels.shift();
  });
  const einde = new Promise((los) => proces.once("exit", (code, signaal) => los(code ?? signaal)));
  const klaar = new Promise((los) => {
    createInterface({ input: proces.stdout }).on("line", (r) => {
      if (r.startsWith("klaar op ")) los(true);
    });
    einde.then(() => los(false));
  });
  return { proces, einde, klaar, log: () => regels.join("\n") };
}

// Starts scripts/dienst.sh on a free port with a database in a folder of its own (or `database`,
// and the folder `map` for nginx). Returns the port, the script's process, its standard error so
// far (`log()`) and `stop()`, which ends it with SIGTERM and resolves with its exit code. A port
// taken between choosing and binding is tried again.
export async function startDienst({ programma, certificaat, sleutel, ca, database, map: nginxMap } = {}) {
  const map = mkdtempSync(join(tmpdir(), "torvel-rand-"));
  // Run as root, the service runs as a user of its own, who must reach its database's folder.
  chmodSync(map, 0o755);
  for (let poging = 1; ; poging++) {
    const poort = await vrijePoort();
    // The database in a folder the script makes, for the service alone.
    const argumenten = ["--poort", String(poort), "--database", database ?? join(map, "db", "d.db")];
    if (programma) argumenten.push("--programma", programma);
    if (certificaat) argumenten.push("--certificaat", certificaat, "--sleutel", sleutel);
    if (nginxMap) argumenten.push("--map", nginxMap);
    const { proces, einde, klaar, log } = startScript(argumenten, { ca });
    if (!(await klaar)) {
      if (poging < 5 && /Address already in use|luistert al iets anders/.test(log())) continue;
      rmSync(map, { recursive: true, force: true });
      throw new Error(`scripts/dienst.sh startte niet:\n${log()}`);
    }
    const stop = async () => {
      proces.kill("SIGTERM");
      const code = await einde;
      rmSync(map, { recursive: true, force: true });
      return code;
    };
    return { poort, proces, einde, map, stop, log };
  }
}

export { vrijePoort };

// A self-signed certificate for 127.0.0.1 in `map`: its two PEM files. With `van` and `tot` (as
// openssl's YYYYMMDDHHMMSSZ) it holds those dates instead of two days from now; with `gebruik`, that
// extended key usage; with `soort`, a key of that kind (openssl req's -newkey and its options)
// instead of EC on P-256.
export function maakCertificaat(map, { van, tot, gebruik, soort = ["ec", "-pkeyopt", "ec_paramgen_curve:P-256"] } = {}) {
  const certificaat = join(map, "cert.pem");
  const sleutel = join(map, "sleutel.pem");
  const sleutelEnNaam = ["-newkey", ...soort, "-nodes", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1", ...(gebruik ? ["-addext", `extendedKeyUsage=${gebruik}`] : []), "-keyout", sleutel];
  if (!van) {
    execFileSync("openssl", ["req", "-x509", ...sleutelEnNaam, "-days", "2", "-out", certificaat], { stdio: "ignore" });
    return { certificaat, sleutel };
  }
  // Only openssl's ca sets both dates; it keeps its books in a folder of their own.
  const ca = mkdtempSync(join(map, "ca-"));
  writeFileSync(join(ca, "index.txt"), "");
  writeFileSync(join(ca, "serial"), "01\n");
  writeFileSync(join(ca, "ca.cnf"), `[ca]\ndefault_ca = c\n[c]\ndatabase = ${ca}/index.txt\nnew_certs_dir = ${ca}\n` +
    `serial = ${ca}/serial\ndefault_md = sha256\npolicy = p\ncopy_extensions = copy\n[p]\ncommonName = supplied\n`);
  execFileSync("openssl", ["req", "-new", ...sleutelEnNaam, "-out", join(ca, "verzoek.csr")], { stdio: "ignore" });
  execFileSync("openssl", ["ca", "-batch", "-config", join(ca, "ca.cnf"), "-selfsign", "-keyfile", sleutel, "-in", join(ca, "verzoek.csr"),
    "-startdate", van, "-enddate", tot, "-notext", "-out", certificaat], { stdio: "ignore" });
  rmSync(ca, { recursive: true, force: true });
  return { certificaat, sleutel };
}

// An authority of its own in `map` (`root.pem`), an intermediate it signed, and two certificates for
// 127.0.0.1 with their keys: `viaTussen`, signed by the intermediate, and `direct`, signed by the root
// itself. Each certificate's file holds it alone; `tussen` is the intermediate's, to put behind it.
export function maakKeten(map) {
  const pad = (naam) => join(map, naam);
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"];
  const ext = (naam, tekst) => {
    writeFileSync(pad(naam), tekst);
    return pad(naam);
  };
  const autoriteit = ext("autoriteit.ext", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
  const server = ext("server.ext", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
  execFileSync("openssl", ["req", "-x509", ...ec, "-subj", "/CN=Proefwortel", "-days", "2", "-keyout", pad("root.key"),
    "-out", pad("root.pem"), "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"], { stdio: "ignore" });
  const onderteken = (naam, cn, door, extensies) => {
    execFileSync("openssl", ["req", "-new", ...ec, "-subj", `/CN=${cn}`, "-keyout", pad(`${naam}.key`), "-out", pad(`${naam}.csr`)], { stdio: "ignore" });
    execFileSync("openssl", ["x509", "-req", "-in", pad(`${naam}.csr`), "-CA", pad(`${door}.pem`), "-CAkey", pad(`${door}.key`),
      "-CAcreateserial", "-days", "2", "-extfile", extensies, "-out", pad(`${naam}.pem`)], { stdio: "ignore" });
    return { certificaat: pad(`${naam}.pem`), sleutel: pad(`${naam}.key`) };
  };
  const tussen = onderteken("tussen", "Proeftussen", "root", autoriteit).certificaat;
  return {
    root: pad("root.pem"),
    tussen,
    viaTussen: onderteken("blad", "127.0.0.1", "tussen", server),
    direct: onderteken("direct", "127.0.0.1", "root", server),
  };
}

// One POST on a fresh connection from `bron`; resolves with status and body, or null when no
// answer came within the program's 20 s. `kop`: more headers; `tls`: over https (any certificate).
export function post(poort, pad, lichaam, { token, bron = "127.0.0.1", kop = {}, tls = false, geduld = PROGRAMMA_GEDULD } = {}) {
  return new Promise((los) => {
    const tekst = typeof lichaam === "string" ? lichaam : JSON.stringify(lichaam);
    const koppen = { "content-type": "application/json", "content-length": Buffer.byteLength(tekst), ...kop };
    if (token) koppen.authorization = `Bearer ${token}`;
    const v = (tls ? httpsVerzoek : httpVerzoek)({
      host: gastVan(bron), port: poort, path: pad, method: "POST", headers: koppen, localAddress: bron, agent: false,
      rejectUnauthorized: false,
    });
    const klok = setTimeout(() => {
      v.destroy();
      los(null);
    }, geduld);
    v.on("response", (a) => {
      let body = "";
      a.on("data", (d) => (body += d));
      a.on("end", () => {
        clearTimeout(klok);
        los({ status: a.statusCode, body });
      });
      a.on("error", () => {
        clearTimeout(klok);
        los(null);
      });
    });
    v.on("error", () => {
      clearTimeout(klok);
      los(null);
    });
    v.end(tekst);
  });
}

export const legeSync = { versie: 0, tijdperk: 0 };

// A POST for building a load: one that got no answer is tried again a second later, up to five
// times; anything but 200 stops with an error.
export async function bouw(poort, pad, lichaam, bron, wat, opties = {}) {
  for (let poging = 1; ; poging++) {
    const a = await post(poort, pad, lichaam, { bron, ...opties });
    if (a?.status === 200) return JSON.parse(a.body);
    if (a || poging === 5) throw new Error(`${wat} uit ${bron}: ${a?.status ?? "geen antwoord"}`);
    await slaap(1000);
  }
}

// Tokens of `aantal` new groups made from `bron` (the service lets one address make 20 at once).
export async function groepen(poort, bron, aantal) {
  const tokens = [];
  for (let i = 0; i < aantal; i++) tokens.push((await bouw(poort, "/v1/vuur", { naam: "x", platform: "x" }, bron, `groep ${i + 1} van ${aantal}`)).token);
  return tokens;
}

// Tokens of `aantal` groups made from as many addresses as the creation limit needs (20 each),
// each in a /24 of its own: 127.`net`.x.1.
export async function veleGroepen(poort, net, aantal) {
  const delen = bereik(Math.ceil(aantal / 20), (i) => groepen(poort, `127.${net}.${i + 1}.1`, Math.min(20, aantal - 20 * i)));
  return (await Promise.all(delen)).flat();
}

// Fills the group of `token` to what a group keeps (kern/vuurgrenzen.h): every register at its size
// (as compact JSON) and a figure on every day from 1970-01-01 to a year after today, in requests
// of 1,000 facts. Resolves with the size of its full answer.
export async function vulTotDeGrenzen(poort, token, bron) {
  let versie = 0;
  const sync = async (lichaam, wat) => {
    let a;
    // A token asks at most a few a second (nginx's rate): past its burst, wait for the next turn.
    // On a busy machine the service may answer nginx too late (504) or not at all: asked again,
    // a register already written is refused as out of date and a fact already kept is known by its
    // id, so the group ends as full either way.
    for (let poging = 0; poging < 60; poging++) {
      a = await post(poort, "/v1/sync", { versie, tijdperk: 0, ...lichaam }, { token, bron, geduld: 120_000 });
      if (a !== null && a.status !== 429 && a.status !== 504) break;
      await slaap(1000);
    }
    if (a?.status !== 200) throw new Error(`${wat} uit ${bron}: ${a?.status ?? "geen antwoord"} ${a?.body ?? ""}`);
    versie = JSON.parse(a.body).versie;
    return a.body.length;
  };
  const registers = Object.fromEntries(
    [["bureaublad", 524_288], ["config", 65_536], ["rollen", 16_384], ["scroll", 16_384], ["sessie", 16_384], ["sleutel", 16_384], ["vangnet", 16_384]]
      .map(([naam, grootte]) => [naam, { w: { x: "a".repeat(grootte - 8) }, b: 0 }]),
  );
  await sync({ registers }, "registers");
  const dag = 86_400_000;
  const laatste = Math.floor(Date.now() / dag) + 365;
  for (let begin = 0; begin <= laatste; begin += 1000) {
    const feiten = bereik(Math.min(1000, laatste + 1 - begin), (i) => ({
      k: `grens:${begin + i}`,
      dag: new Date((begin + i) * dag).toISOString().slice(0, 10),
      r: 1, a: 2, f: 3, e: 4, s: 5, sl: 6,
    }));
    await sync({ feiten }, `dagen vanaf ${begin}`);
  }
  versie = 0;
  return sync({}, "volledige sync");
}

// Asks the full sync of `token` again and again on one kept-alive connection from `bron` (or, when
// `bron` is a function, on a fresh connection from the address it gives each time), reading each
// answer whole, until `stand.stoppen`; one that fails is asked again a second later. Counts the
// answers read in `stand.gelezen` and their size in `stand.bytes`.
export function leesVloed(poort, token, bron, stand) {
  const vast = typeof bron === "string";
  const agent = vast ? new Agent({ keepAlive: true, maxSockets: 1 }) : false;
  const lichaam = JSON.stringify(legeSync);
  const een = () =>
    new Promise((los) => {
      const van = vast ? bron : bron();
      const v = httpVerzoek({
        host: gastVan(van), port: poort, path: "/v1/sync", method: "POST", localAddress: van, agent,
        headers: { "content-type": "application/json", "content-length": lichaam.length, authorization: `Bearer ${token}` },
      });
      v.on("response", (a) => {
        let n = 0;
        a.on("data", (d) => (n += d.length));
        a.on("end", () => los(a.statusCode === 200 ? n : 0));
        a.on("error", () => los(0));
      });
      v.on("error", () => los(0));
      v.end(lichaam);
    });
  return (async () => {
    while (!stand.stoppen) {
      const n = await een();
      if (n > 0) {
        stand.gelezen++;
        stand.bytes = n;
      } else if (!stand.stoppen) {
        await slaap(1000);
      }
    }
    if (agent) agent.destroy();
  })();
}

// Keeps `aantal` connections open, the i-th from `bron(i)` (or all from `bron`), each reopened a
// second after it closes, until stop. `opening` (a text, or a function of the connection's number)
// is sent once connected; with `elke`, again every `elke` ms. Counts the connections whose first
// answer is a live socket's 101 (`live`), those the other side closed, and those ever up (`ooit`).
export function vloed(poort, aantal, opening, { bron = "127.0.0.2", elke = 0 } = {}) {
  let stoppen = false;
  const open = new Set();
  const ooit = new Set();
  const stand = { live: 0, gesloten: 0, aantal, get ooit() { return ooit.size; } };
  const houd = (i) => {
    if (stoppen) return;
    const van = typeof bron === "function" ? bron(i) : bron;
    const s = connect({ host: gastVan(van), port: poort, localAddress: van });
    open.add(s);
    const tekst = typeof opening === "function" ? opening(i) : opening;
    let live = false;
    let klok = null;
    s.on("connect", () => {
      ooit.add(i);
      if (tekst) s.write(tekst);
      if (elke) klok = setInterval(() => s.write(tekst), elke);
    });
    s.on("end", () => {
      if (!stoppen) stand.gesloten++;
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

// The opening handshake of a live socket with `token`.
export const handdruk = (token) =>
  "GET /v1/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
  `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer ${token}\r\n\r\n`;

// A live socket with `token` from `bron`: resolves once it is up (or null when the handshake is
// refused) with `stuur(tekst)` (a masked text frame), `volgende()` (the next text frame's text) and
// `sluit()`.
export function live(poort, token, { bron = "127.0.0.1", socket } = {}) {
  return new Promise((los) => {
    const s = socket ?? connect({ host: gastVan(bron), port: poort, localAddress: bron });
    let buf = Buffer.alloc(0);
    let op = false;
    const teksten = [];
    const wachters = [];
    const lees = () => {
      for (;;) {
        if (buf.length < 2) return;
        let lengte = buf[1] & 0x7f;
        let kop = 2;
        if (lengte === 126) {
          if (buf.length < 4) return;
          lengte = buf.readUInt16BE(2);
          kop = 4;
        } else if (lengte === 127) {
          if (buf.length < 10) return;
          lengte = Number(buf.readBigUInt64BE(2));
          kop = 10;
        }
        if (buf.length < kop + lengte) return;
        const tekst = buf.subarray(kop, kop + lengte).toString();
        buf = buf.subarray(kop + lengte);
        const w = wachters.shift();
        if (w) w(tekst);
        else teksten.push(tekst);
      }
    };
    const verbonden = () => s.write(handdruk(token));
    if (socket) verbonden();
    else s.on("connect", verbonden);
    s.on("data", (d) => {
      buf = Buffer.concat([buf, d]);
      if (!op) {
        const einde = buf.indexOf("\r\n\r\n");
        if (einde < 0) return;
        const ja = buf.subarray(0, 12).toString() === "HTTP/1.1 101";
        buf = buf.subarray(einde + 4);
        if (!ja) {
          s.destroy();
          return los(null);
        }
        op = true;
        los({
          stuur: (tekst) => {
            const data = Buffer.from(tekst);
            const masker = Buffer.from([1, 2, 3, 4]);
            s.write(Buffer.concat([Buffer.from([0x81, 0x80 | data.length]), masker, data.map((b, i) => b ^ masker[i % 4])]));
          },
          volgende: () => (teksten.length ? Promise.resolve(teksten.shift()) : new Promise((w) => wachters.push(w))),
          sluit: () => s.destroy(),
        });
      }
      lees();
    });
    s.on("error", () => los(null));
    s.on("close", () => los(null));
  });
}

// Inside a network namespace of its own (see naamruimte): brings loopback up and makes every
// address of `net48` (an IPv6 /48 such as "2001:db8:48") this machine's own, so clients can bind any
// of them.
export function zetNaamruimteOp(net48) {
  execFileSync("ip", ["link", "set", "lo", "up"]);
  execFileSync("ip", ["-6", "route", "add", "local", `${net48}::/48`, "dev", "lo"]);
  writeFileSync("/proc/sys/net/ipv6/ip_nonlocal_bind", "1");
}

// The command that runs a program in a network namespace of its own (as root, or in a user
// namespace where the kernel allows one), or null when neither can be made here.
export function naamruimte() {
  for (const vlaggen of [["-n"], ["-rn"]]) {
    try {
      execFileSync("unshare", [...vlaggen, "true"], { stdio: "ignore" });
      return ["unshare", ...vlaggen];
    } catch {}
  }
  return null;
}

// `aantal` groups made from `bron`, each filled to what a group keeps from an address of its own
// (127.`net`.0.x: what one address makes the service keep is bounded). Their tokens and the size of
// a full answer.
export async function groepenOpDeGrenzen(poort, aantal, { bron = "127.0.0.2", net = 3 } = {}) {
  const tokens = await groepen(poort, bron, aantal);
  const groottes = await Promise.all(tokens.map((token, i) => vulTotDeGrenzen(poort, token, `127.${net}.0.${i + 1}`)));
  return { tokens, grootte: groottes[0] };
}

// The read flood: `perGroep` readers of each token's full sync, from `bron` (an address, or a
// function giving each request's). Stopped by the function it returns; its `stand` counts.
export function leesVloeden(poort, tokens, bron, perGroep = 4) {
  const stand = { stoppen: false, gelezen: 0, bytes: 0 };
  const lopers = tokens.flatMap((token) => bereik(perGroep, () => leesVloed(poort, token, bron, stand)));
  const stop = async () => {
    stand.stoppen = true;
    await Promise.all(lopers);
  };
  stop.stand = stand;
  return stop;
}

// Addresses for a flood that never repeats one soon: the 250 of one /24 in turn, or a fresh /64
// of one /48 each time (up to 65,536; `net48` as in zetNaamruimteOp).
export function rondVan24(net24 = "127.0.50") {
  let n = 0;
  return () => `${net24}.${(n++ % 250) + 1}`;
}
export function versUit48(net48 = "2001:db8:48") {
  let n = 0;
  return () => `${net48}:${(n++ % 65_536).toString(16)}::1`;
}

// A device's `aantal` syncs, one after the other half a second apart, from `bron`: each one's time
// in ms, or Infinity when it failed (no 200 within the program's 20 s).
export async function apparaatSyncs(poort, token, aantal, bron = "127.0.0.1") {
  const tijden = [];
  for (let i = 0; i < aantal; i++) {
    const t0 = performance.now();
    const a = await post(poort, "/v1/sync", legeSync, { token, bron });
    tijden.push(a?.status === 200 ? performance.now() - t0 : Infinity);
    await slaap(500);
  }
  return tijden;
}

// A start of scripts/dienst.sh with `argumenten` that is refused: no "klaar", a failure, the line
// that says why (`melding`), and nothing listening on its port. Its standard error.
export async function geweigerd(argumenten, melding, opties) {
  const poort = await vrijePoort();
  const s = startScript(["--poort", String(poort), ...argumenten], opties);
  const klaar = await s.klaar;
  if (klaar) s.proces.kill("SIGTERM");
  assert.equal(klaar, false, s.log());
  assert.notEqual(await s.einde, 0);
  assert.match(s.log(), melding);
  assert.equal(await luistert(poort), false);
  return s.log();
}
