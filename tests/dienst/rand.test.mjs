// The sync service's edge as it runs for real: scripts/dienst.sh with nginx in front of the
// service. What the script promises (both up, both down, never one alone), what nginx passes on
// (TLS, the live socket, the client's own address and no other), and that its limits stop a
// source or a network at its bound while the rightful crowd behind one address gets in.

import assert from "node:assert/strict";
import {
  chmodSync, chownSync, existsSync, lchownSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync,
  symlinkSync, writeFileSync,
} from "node:fs";
import { connect } from "node:net";
import { connect as tlsConnect } from "node:tls";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { describe, test } from "node:test";

// Every command runs in this file's own mount namespace (see rand.mjs), with its own system users.
import {
  alsNobody, bereik, execFileSync, geweigerd, groepen, idVan, legeSync, live, luistert, maakCertificaat, post, proefmap, slaap, spawnSync, startDienst,
  startScript, veleGroepen, vrijePoort,
} from "./rand.mjs";

const kinderen = (pid) => {
  try {
    return execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const leeft = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};
// Alive and not a zombie that nobody reaped yet.
const leeftEcht = (pid) => {
  try {
    return !/^State:\s+Z/m.test(readFileSync(`/proc/${pid}/status`, "utf8"));
  } catch {
    return false;
  }
};
async function tot(voorwaarde, wat) {
  for (let i = 0; i < 600; i++) {
    if (await voorwaarde()) return;
    await slaap(100);
  }
  assert.fail(`${wat} bleef uit`);
}

describe("scripts/dienst.sh", () => {
  // Whichever half ends, the other goes too and the script says so; a stop ends both and is no
  // failure. The processes are the script's children: nginx's master (its workers below it) and
  // the service.
  const gevallen = [
    { naam: "SIGTERM stopt beide", stop: (d) => d.proces.kill("SIGTERM"), code: 0 },
    { naam: "de dienst valt weg", stop: (d, dienst) => process.kill(dienst, "SIGKILL"), code: 1 },
    { naam: "nginx valt weg", stop: (d, _, nginx) => process.kill(nginx, "SIGKILL"), code: 1 },
  ];
  for (const { naam, stop, code } of gevallen) {
    test(naam, async () => {
      const d = await startDienst();
      const [nginx, dienst] = ["nginx", "torvel-dienst"].map((naam) =>
        kinderen(d.proces.pid).find((pid) => execFileSync("ps", ["-o", "comm=", "-p", String(pid)], { encoding: "utf8" }).trim().startsWith(naam.slice(0, 15))));
      assert.ok(nginx && dienst, `nginx (${nginx}) en de dienst (${dienst}) draaien`);
      const werkers = kinderen(nginx);
      assert.ok(werkers.length > 0);
      // nginx's folder, made by the script: -p in its command line.
      const argumenten = readFileSync(`/proc/${nginx}/cmdline`, "utf8").split(/[\0 ]/);
      const map = argumenten[argumenten.indexOf("-p") + 1];
      assert.ok(existsSync(join(map, "nginx.conf")));
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
      stop(d, dienst, nginx);
      assert.equal(await d.einde, code);
      await tot(() => ![dienst, nginx, ...werkers].some(leeftEcht), "het einde van de dienst en van nginx met zijn werkers");
      assert.equal(await luistert(d.poort), false);
      assert.equal(existsSync(map), false);
      await d.stop();
    });
  }
});

describe("wat nginx doorgeeft", () => {
  test("over TLS: een sync en een live socket die op ping antwoordt", async () => {
    const map = mkdtempSync(join(tmpdir(), "torvel-tls-"));
    const d = await startDienst(maakCertificaat(map));
    try {
      const a = JSON.parse((await post(d.poort, "/v1/vuur", { naam: "A", platform: "windows" }, { tls: true })).body);
      // Plain HTTP on the TLS port gets no service.
      assert.notEqual((await post(d.poort, "/v1/sync", legeSync, { token: a.token }))?.status, 200);
      const socket = tlsConnect({ host: "127.0.0.1", port: d.poort, rejectUnauthorized: false });
      await new Promise((los) => socket.once("secureConnect", los));
      const l = await live(d.poort, a.token, { socket });
      assert.ok(l, "de live socket komt op over TLS");
      // The socket may first say the group's version; then the answer to the ping.
      l.stuur("ping");
      let tekst;
      for (let i = 0; i < 3 && tekst !== "pong"; i++) tekst = await Promise.race([l.volgende(), slaap(20_000)]);
      assert.equal(tekst, "pong");
      const s = await post(d.poort, "/v1/sync", { ...legeSync, registers: { config: { w: { x: 1 }, b: 0 } } }, { token: a.token, tls: true });
      assert.equal(s?.status, 200);
      l.sluit();
    } finally {
      await d.stop();
      rmSync(map, { recursive: true, force: true });
    }
  });

  test("de dienst telt een bron onder het adres van zijn verbinding, nooit onder een kop die de client stuurt", async () => {
    const d = await startDienst();
    try {
      // One address makes the groups its limit allows, each request naming another address; the next is
      // refused all the same. Another address (another /24) is not held back by it.
      const statussen = [];
      for (let i = 0; i < 25; i++) {
        const a = await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }, {
          bron: "127.0.20.1", kop: { "x-real-ip": `10.${i}.0.1`, "x-forwarded-for": `10.${i}.0.2` },
        });
        statussen.push(a?.status);
      }
      assert.ok(statussen.slice(0, 20).every((s) => s === 200), statussen.join(" "));
      assert.ok(statussen.slice(20).every((s) => s === 429), statussen.join(" "));
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }, { bron: "127.0.21.1" }))?.status, 200);
    } finally {
      await d.stop();
    }
  });
});

describe("de grenzen van nginx", () => {
  // An office of 500 devices behind one address, each in a group of its own: every device's live
  // socket comes up and every device syncs, all at the same moment.
  test("een kantoor van 500 apparaten achter één adres synct en blijft live", async () => {
    const d = await startDienst();
    try {
      const tokens = await veleGroepen(d.poort, 30, 500);
      const sockets = await Promise.all(tokens.map((token) => live(d.poort, token, { bron: "127.0.31.1" })));
      assert.equal(sockets.filter(Boolean).length, 500);
      const syncs = await Promise.all(tokens.map((token) => post(d.poort, "/v1/sync", legeSync, { token, bron: "127.0.31.1" })));
      assert.equal(syncs.filter((a) => a?.status === 200).length, 500);
      // And once more at once, as when one change wakes every device.
      const weer = await Promise.all(tokens.map((token) => post(d.poort, "/v1/sync", legeSync, { token, bron: "127.0.31.1" })));
      assert.equal(weer.filter((a) => a?.status === 200).length, 500);
      for (const s of sockets) s.sluit();
    } finally {
      await d.stop();
    }
  });

  // Requests held open (a header with a body that never comes) count against their source and
  // network while nginx reads them; past the bound the next is told 429, and a device of another
  // network syncs meanwhile. A held request hears nothing until nginx gives up on its body and ends
  // the connection, so each one's end tells which it was, however slowly a busy machine answers.
  const houders = [
    { naam: "één adres", bronnen: ["127.0.40.1"], perBron: 600 },
    { naam: "de adressen van één /24", bronnen: bereik(5, (i) => `127.0.41.${i + 1}`), perBron: 450 },
  ];
  for (const { naam, bronnen, perBron } of houders) {
    test(`wat ${naam} tegelijk vraagt is begrensd en een apparaat elders synct`, async () => {
      const d = await startDienst();
      const open = [];
      try {
        const [apparaat] = await groepen(d.poort, "127.0.43.1", 1);
        const kop = `POST /v1/sync HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{`;
        const verstuurd = [];
        const einden = bronnen.flatMap((bron) => bereik(perBron, () => new Promise((los) => {
          const s = connect({ host: "127.0.0.1", port: d.poort, localAddress: bron });
          open.push(s);
          let verbonden = false;
          verstuurd.push(new Promise((klaar) => {
            s.on("connect", () => s.write(kop, () => klaar((verbonden = true))));
            s.on("close", klaar);
          }));
          s.once("data", (b) => los(Number(b.toString("latin1").slice(9, 12))));
          // Ended without a word once it was sent: it was held (nginx resets it).
          s.on("error", () => los(verbonden ? "open" : 0));
          s.on("close", () => los(verbonden ? "open" : 0));
        })));
        await Promise.all(verstuurd);
        assert.equal((await post(d.poort, "/v1/sync", legeSync, { token: apparaat, bron: "127.0.44.1" }))?.status, 200);
        const statussen = await Promise.all(einden);
        const vastgehouden = statussen.filter((s) => s === "open").length;
        assert.ok(statussen.every((s) => s === "open" || s === 429), [...new Set(statussen)].join(" "));
        assert.ok(statussen.includes(429), `geen 429 bij ${statussen.length}`);
        assert.ok(vastgehouden >= Math.min(512, perBron) && vastgehouden <= bronnen.length * 512, `${vastgehouden} vastgehouden`);
      } finally {
        for (const s of open) s.destroy();
        await d.stop();
      }
    });
  }
});

// As root the script runs the service and nginx's workers as users of their own; as another user,
// all as that user.
const alsRoot = process.getuid() === 0;
// The service's process among the script's children, and its socket (in the folder nginx was
// given: -p in nginx's command line).
function delen(d) {
  const [nginx, dienst] = ["nginx", "torvel-dienst"].map((naam) =>
    kinderen(d.proces.pid).find((pid) => execFileSync("ps", ["-o", "comm=", "-p", String(pid)], { encoding: "utf8" }).trim().startsWith(naam.slice(0, 15))));
  const argumenten = readFileSync(`/proc/${nginx}/cmdline`, "utf8").split(/[\0 ]/);
  const map = argumenten[argumenten.indexOf("-p") + 1];
  return { nginx, dienst, werkers: kinderen(nginx), map, socket: join(map, "dienst", "dienst.sock") };
}
// The TCP ports a process listens on, by the inodes of its sockets in the kernel's tables.
function luisterpoorten(pid) {
  const inodes = new Set(readdirSync(`/proc/${pid}/fd`).flatMap((fd) => {
    try {
      const doel = readlinkSync(`/proc/${pid}/fd/${fd}`);
      return doel.startsWith("socket:[") ? [doel.slice(8, -1)] : [];
    } catch {
      return [];
    }
  }));
  return ["/proc/net/tcp", "/proc/net/tcp6"].flatMap((tabel) => {
    if (!existsSync(tabel)) return [];
    return readFileSync(tabel, "utf8").split("\n").slice(1).map((r) => r.trim().split(/\s+/))
      .filter((k) => k[3] === "0A" && inodes.has(k[9])).map((k) => parseInt(k[1].split(":")[1], 16));
  });
}
const uitDe = (pid) => Object.fromEntries(readFileSync(`/proc/${pid}/status`, "utf8").split("\n").map((r) => r.split(":\t")));

describe("nginx is de enige weg naar binnen", () => {
  test("de dienst luistert alleen op zijn socket, die alleen van de dienst en nginx' werkers is", async () => {
    const d = await startDienst();
    try {
      const { dienst, nginx, werkers, socket } = delen(d);
      assert.deepEqual(luisterpoorten(dienst), [], "de dienst luistert op geen enkele TCP-poort");
      assert.ok(luisterpoorten(nginx).includes(d.poort));
      const info = statSync(socket);
      assert.ok(info.isSocket());
      if (alsRoot) {
        assert.equal(info.mode & 0o777, 0o660);
        assert.equal(info.uid, idVan("-u", "torvel-dienst"));
        assert.equal(info.gid, idVan("-g", "torvel-rand"));
        assert.equal(uitDe(dienst).Uid.split("\t")[0], String(idVan("-u", "torvel-dienst")), "de dienst draait niet als root");
        for (const w of werkers) assert.equal(uitDe(w).Uid.split("\t")[0], String(idVan("-u", "torvel-rand")));
        // A daemon of the common group (nobody, nogroup) reaches no service there.
        const vreemde = spawnSync("setpriv", ["--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
          "curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--unix-socket", socket, "http://x/v1/vuur"], { encoding: "utf8" });
        assert.equal(vreemde.stdout, "000", "nobody komt niet door de socket");
      } else {
        assert.equal(info.mode & 0o777, 0o600);
        assert.equal(info.uid, process.getuid());
      }
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
    } finally {
      await d.stop();
    }
  });
});

describe("klaar betekent dat een verzoek doorkomt", () => {
  // A start that cannot serve fails loudly and leaves what runs as it was: no "klaar", a message
  // on standard error, and nothing of it listening.
  const tijdelijk = () => {
    const t = mkdtempSync(join(tmpdir(), "torvel-inrichting-"));
    chmodSync(t, 0o755);
    return t;
  };
  const weigeringen = [
    {
      naam: "een map met een dubbele punt",
      map: (t) => join(t, "a:b"),
      melding: /dubbele punt/,
    },
    {
      naam: "een map die nginx' werkers niet bereiken",
      alleenRoot: true,
      // Under a folder of mode 0700 (as mktemp -d makes it, or /root).
      map: (t) => {
        const prive = join(t, "prive");
        mkdirSync(prive, { mode: 0o700 });
        return join(prive, "nginx");
      },
      melding: /de werkers van nginx \(gebruiker torvel-rand\) kunnen niet in/,
    },
  ];
  for (const { naam, map, melding, alleenRoot } of weigeringen) {
    test(naam, async (t) => {
      if (alleenRoot && !alsRoot) return t.skip("alleen als root draaien de werkers als een ander");
      const t0 = tijdelijk();
      try {
        const poort = await vrijePoort();
        const s = startScript(["--poort", String(poort), "--database", join(t0, "db", "d.db"), "--map", map(t0)]);
        assert.equal(await s.klaar, false);
        assert.notEqual(await s.einde, 0);
        assert.match(s.log(), melding);
        assert.equal(await luistert(poort), false);
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  test("een tweede script met dezelfde map of op dezelfde poort weigert en de eerste dienst blijft", async () => {
    const t0 = tijdelijk();
    const map = join(t0, "nginx");
    const d = await startDienst({ map });
    try {
      const { dienst, socket } = delen(d);
      const gevallen = [
        { poort: await vrijePoort(), map, melding: /draait al een scripts\/dienst.sh/ },
        { poort: d.poort, map: join(t0, "ander"), melding: /op poort \d+ luistert al iets anders/ },
      ];
      for (const g of gevallen) {
        const s = startScript(["--poort", String(g.poort), "--database", join(t0, "db2", "d.db"), "--map", g.map]);
        assert.equal(await s.klaar, false);
        assert.notEqual(await s.einde, 0);
        assert.match(s.log(), g.melding);
        // The first one serves as before, with its own socket and service.
        assert.ok(statSync(socket).isSocket());
        assert.ok(leeft(dienst));
        assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
      }
      assert.equal(await d.stop(), 0);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });

  test("het script hard gestopt (kill -9): de dienst en nginx gaan mee en er blijft niets achter", async () => {
    const d = await startDienst();
    const { nginx, dienst, werkers, map } = delen(d);
    assert.ok(nginx && dienst && werkers.length > 0);
    d.proces.kill("SIGKILL");
    await d.einde;
    await tot(() => ![dienst, nginx, ...werkers].some(leeftEcht), "het einde van de dienst en van nginx met zijn werkers");
    assert.equal(await luistert(d.poort), false);
    await tot(() => !existsSync(map), "het opruimen van de map");
    await d.stop();
  });
});

describe("een nieuwe beheerder kan hem echt draaien", () => {
  test("het commando van de README op een verse machine: de map van de database wordt gemaakt", async () => {
    const t0 = mkdtempSync(join(tmpdir(), "torvel-vers-"));
    chmodSync(t0, 0o755);
    const database = join(t0, "var/lib/torvel/dienst.db");
    const d = await startDienst({ ...maakCertificaat(t0), database });
    try {
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }, { tls: true }))?.status, 200);
      const map = statSync(dirname(database));
      assert.equal(map.mode & 0o777, 0o700);
      const bestand = statSync(database);
      assert.equal(bestand.mode & 0o077, 0, "de database is van de dienst alleen");
      if (alsRoot) assert.equal(bestand.uid, idVan("-u", "torvel-dienst"));
    } finally {
      await d.stop();
      rmSync(t0, { recursive: true, force: true });
    }
  });

  test("een map van de database die de dienst niet mag schrijven wordt genoemd", async (t) => {
    if (!alsRoot) return t.skip("alleen als root draait de dienst als een ander");
    const t0 = mkdtempSync(join(tmpdir(), "torvel-vers-"));
    chmodSync(t0, 0o755);
    try {
      mkdirSync(join(t0, "torvel"), { mode: 0o755 });
      const s = startScript(["--poort", String(await vrijePoort()), "--database", join(t0, "torvel", "dienst.db")]);
      assert.equal(await s.klaar, false);
      assert.equal(await s.einde, 2);
      assert.match(s.log(), /de dienst \(gebruiker torvel-dienst\) kan niet schrijven in .*torvel, de map van de database/);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });
});

// Run as root, the script writes, makes, hands over and changes the mode of only what it made or
// checked first; what another user could have put in its way is refused before anything changes.
describe("als root raakt het script alleen aan wat van hem is", () => {
  const nobody = () => idVan("-u", "nobody");
  // What a path is: its kind, owner, mode, and what a folder holds or a file says; for comparing
  // before and after.
  const stand = (pad) => {
    const i = lstatSync(pad, { throwIfNoEntry: false });
    if (!i) return null;
    const inhoud = i.isDirectory() ? readdirSync(pad).sort() : i.isFile() ? readFileSync(pad, "utf8") : readlinkSync(pad);
    return { uid: i.uid, gid: i.gid, modus: i.mode, inhoud };
  };
  // The service's user, made by a first start where no earlier test made it.
  async function dienstGebruiker() {
    if (spawnSync("id", ["-u", "torvel-dienst"]).status !== 0) await (await startDienst()).stop();
    return idVan("-u", "torvel-dienst");
  }

  // A --map another user can write, and links there to root's own files and folders (as whoever
  // could write there might have put them): the script refuses it and follows none of them.
  const mappen = [
    { naam: "een map van een andere gebruiker", maak: (m) => chownSync(m, nobody(), 0), melding: /\(--map\) is van gebruiker nobody/ },
    { naam: "een map die iedereen mag schrijven (1777, zoals /tmp)", maak: (m) => chmodSync(m, 0o1777), melding: /\(--map\) is door anderen te schrijven \(modus 1777\)/ },
    { naam: "een map die iedereen mag schrijven (0777)", maak: (m) => chmodSync(m, 0o777), melding: /\(--map\) is door anderen te schrijven \(modus 0777\)/ },
    {
      naam: "de map van de database van een dienst (van torvel-dienst)",
      maak: async (m) => {
        chownSync(m, await dienstGebruiker(), 0);
        chmodSync(m, 0o700);
      },
      melding: /\(--map\) is van gebruiker torvel-dienst/,
    },
  ];
  for (const { naam, maak, melding } of mappen) {
    test(`${naam} wordt geweigerd en zijn links worden niet gevolgd`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      const t0 = proefmap("eigen");
      try {
        const geheim = join(t0, "geheim");
        writeFileSync(geheim, "van root alleen\n", { mode: 0o600 });
        const systeem = ["systeem-d", "systeem-t"].map((n) => join(t0, n));
        for (const s of systeem) mkdirSync(s, { mode: 0o755 });
        const map = join(t0, "map");
        mkdirSync(map, { mode: 0o755 });
        await maak(map);
        const eigenaar = statSync(map).uid === 0 ? nobody() : statSync(map).uid;
        for (const [link, doel] of [["nginx.conf", geheim], ["dienst.slot", join(t0, "nieuw")], ["dienst", systeem[0]], ["tijdelijk", systeem[1]]]) {
          symlinkSync(doel, join(map, link));
          lchownSync(join(map, link), eigenaar, 0);
        }
        const voor = [map, geheim, ...systeem].map(stand);
        await geweigerd(["--database", join(t0, "db", "d.db"), "--map", map], melding);
        assert.deepEqual([map, geheim, ...systeem].map(stand), voor, "de map, het bestand en de mappen van root zijn onveranderd");
        assert.equal(existsSync(join(t0, "nieuw")), false, "geen bestand waar de link van dienst.slot naar wijst");
        assert.equal(existsSync(join(t0, "db")), false, "niets gemaakt voor de weigering");
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  test("een --map achter een link die een ander legde wordt niet gevolgd", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const t0 = proefmap("eigen");
    try {
      const open = join(t0, "open");
      mkdirSync(open);
      chmodSync(open, 0o1777);
      const systeem = join(t0, "systeem");
      mkdirSync(systeem, { mode: 0o755 });
      symlinkSync(systeem, join(open, "map"));
      lchownSync(join(open, "map"), nobody(), 0);
      const voor = stand(systeem);
      await geweigerd(["--database", join(t0, "db", "d.db"), "--map", join(open, "map")], /map is een link van gebruiker nobody, en dienst.sh volgt alleen links van root/);
      assert.deepEqual(stand(systeem), voor);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });

  test("een andere gebruiker kan het slot van een map niet vasthouden, en een map die er was houdt zijn modus", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const t0 = proefmap("eigen");
    const map = join(t0, "map");
    mkdirSync(map, { mode: 0o755 });
    let houder;
    try {
      await (await startDienst({ map })).stop();
      const modus = statSync(map).mode & 0o7777;
      // nobody tries to hold the lock as a second script would see it.
      houder = alsNobody(["bash", "-c", 'exec 3<"$1" && flock -s -n 3 && echo vast && exec sleep 300', "houder", join(map, "dienst.slot")],
        { stdio: ["ignore", "pipe", "ignore"] });
      const vast = await new Promise((los) => {
        createInterface({ input: houder.stdout }).once("line", () => los(true));
        houder.once("exit", () => los(false));
      });
      assert.equal(vast, false, "nobody houdt het slot vast");
      assert.equal(statSync(join(map, "dienst.slot")).mode & 0o077, 0, "het slot is van root alleen");
      assert.equal(modus, 0o755, "de modus van --map is onveranderd");
      const d = await startDienst({ map });
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
      assert.equal(await d.stop(), 0);
    } finally {
      await houder?.stop();
      rmSync(t0, { recursive: true, force: true });
    }
  });

  // A certificate a device would not take, or a key nginx would not: named before anything starts.
  const certificaten = [
    { naam: "verlopen", van: "20200101000000Z", tot: "20200102000000Z", melding: /is verlopen: het gold van 2020-01-01 00:00 UTC tot 2020-01-02 00:00 UTC/ },
    { naam: "nog niet geldig", van: "20990101000000Z", tot: "20990102000000Z", melding: /is nog niet geldig: het geldt van 2099-01-01 00:00 UTC tot 2099-01-02 00:00 UTC/ },
    { naam: "met een sleutel die er niet bij hoort", andereSleutel: true, melding: /de sleutel .*ander\.pem hoort niet bij het certificaat .*cert\.pem/ },
    // nginx serves it, but a device checks what a certificate is for as well.
    { naam: "alleen voor clients", gebruik: "clientAuth", melding: /het certificaat .*cert\.pem is niet voor een server \(zijn extendedKeyUsage noemt geen serverAuth\), dus een apparaat weigert het/ },
  ];
  for (const { naam, van, tot, gebruik, andereSleutel, melding } of certificaten) {
    test(`een certificaat ${naam} wordt geweigerd`, async () => {
      const t0 = proefmap("eigen");
      try {
        let { certificaat, sleutel } = maakCertificaat(t0, { van, tot, gebruik });
        if (andereSleutel) {
          sleutel = join(t0, "ander.pem");
          execFileSync("openssl", ["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", sleutel]);
        }
        await geweigerd(["--database", join(t0, "db", "d.db"), "--certificaat", certificaat, "--sleutel", sleutel], melding);
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  // A database folder the service cannot use: the line names the mend that works, and only that.
  const databases = [
    {
      naam: "direct in /var/lib",
      database: () => "/var/lib/torvel-proef.db",
      melding: /kan niet schrijven in \/var\/lib, de map van de database; geef de database een map van zichzelf, zoals --database \/var\/lib\/torvel\/torvel-proef\.db/,
      onveranderd: () => "/var/lib",
    },
    {
      naam: "in de werkmap /root",
      cwd: () => "/root",
      database: () => "torvel-proef.db",
      melding: /kan niet schrijven in \/root, de map van de database; geef de database een map van zichzelf, zoals --database \/var\/lib\/torvel\/torvel-proef\.db/,
      onveranderd: () => "/root",
    },
    {
      naam: "in een werkmap met andere bestanden",
      cwd: (t0) => {
        mkdirSync(join(t0, "werk"), { mode: 0o755 });
        writeFileSync(join(t0, "werk", "notities.txt"), "");
        return join(t0, "werk");
      },
      database: () => "dienst.db",
      melding: /geef de database een map van zichzelf, zoals --database \/tmp\/torvel-eigen-\w+\/werk\/torvel\/dienst\.db/,
      onveranderd: (t0) => join(t0, "werk"),
    },
    {
      naam: "onder een map die de dienst niet door kan",
      database: (t0) => {
        mkdirSync(join(t0, "prive"), { mode: 0o700 });
        return join(t0, "prive", "torvel", "dienst.db");
      },
      melding: /kan niet door \/tmp\/torvel-eigen-\w+\/prive, op de weg naar de database; kies een plek voor de database die hij bereikt/,
      onveranderd: (t0) => join(t0, "prive"),
    },
    {
      naam: "in een map die iedereen mag schrijven",
      database: (t0) => {
        mkdirSync(join(t0, "open"));
        chmodSync(join(t0, "open"), 0o777);
        return join(t0, "open", "dienst.db");
      },
      // What others could put there stays theirs: a folder of its own, and no chown of this one.
      melding: /open, de map van de database, is door anderen te schrijven \(modus 0777\): .*; geef de database een map van zichzelf, zoals --database \/var\/lib\/torvel\/dienst\.db/,
      onveranderd: (t0) => join(t0, "open"),
    },
    {
      // Anyone could take a name there first, and /tmp is cleared: no folder for the database there.
      naam: "in een map met de plakbit die iedereen mag schrijven (1777, zoals /tmp)",
      database: (t0) => {
        mkdirSync(join(t0, "plak"));
        chmodSync(join(t0, "plak"), 0o1777);
        return join(t0, "plak", "dienst.db");
      },
      melding: /plak, de map van de database, is door anderen te schrijven \(modus 1777\): wie daar kan schrijven, kan de namen van de database en van zijn -wal en -shm eerder nemen; geef de database een map van zichzelf, zoals --database \/var\/lib\/torvel\/dienst\.db/,
      onveranderd: (t0) => join(t0, "plak"),
    },
    {
      naam: "in een map van root met alleen de database",
      database: (t0) => {
        mkdirSync(join(t0, "alleen"), { mode: 0o755 });
        writeFileSync(join(t0, "alleen", "dienst.db"), "", { mode: 0o600 });
        return join(t0, "alleen", "dienst.db");
      },
      melding: /kan niet schrijven in \S+\/alleen, de map van de database; maak hem van de dienst \(chown -R torvel-dienst: \S+\/alleen && chmod 700 \S+\/alleen\)/,
      onveranderd: (t0) => join(t0, "alleen"),
      chown: true,
    },
    {
      naam: "in een lege map van root",
      database: (t0) => {
        mkdirSync(join(t0, "leeg"), { mode: 0o755 });
        return join(t0, "leeg", "dienst.db");
      },
      melding: /kan niet schrijven in \S+\/leeg, de map van de database; maak hem van de dienst \(chown torvel-dienst: \S+\/leeg && chmod 700 \S+\/leeg\)/,
      onveranderd: (t0) => join(t0, "leeg"),
      chown: true,
    },
    {
      // What it holds, or will, stays that user's: no chown hands it to the service.
      naam: "in een lege map van een andere gebruiker",
      database: (t0) => {
        mkdirSync(join(t0, "ander"), { mode: 0o755 });
        chownSync(join(t0, "ander"), idVan("-u", "nobody"), 0);
        return join(t0, "ander", "dienst.db");
      },
      melding: /ander, de map van de database, is van gebruiker nobody, niet van root: .*; geef de database een map van zichzelf, zoals --database \/var\/lib\/torvel\/dienst\.db/,
      onveranderd: (t0) => join(t0, "ander"),
    },
    // Shared folders of the system's, empty as they may be here.
    ...["/var/opt", "/usr/local/src"].map((map) => ({
      naam: `direct in ${map}`,
      nodig: map,
      database: () => join(map, "torvel-proef.db"),
      melding: new RegExp(`kan niet schrijven in ${map}, de map van de database; geef de database een map van zichzelf, zoals --database ${map}/torvel/torvel-proef\\.db`),
      onveranderd: () => map,
    })),
    {
      naam: "op een schijf die alleen gelezen kan worden",
      database: (t0) => {
        const ro = join(t0, "ro");
        mkdirSync(join(ro, "torvel"), { recursive: true });
        execFileSync("mount", ["--bind", ro, ro]);
        execFileSync("mount", ["-o", "remount,ro,bind", ro]);
        return join(ro, "torvel", "dienst.db");
      },
      melding: /\/ro\/torvel staat op een schijf die alleen gelezen kan worden/,
      onveranderd: (t0) => join(t0, "ro", "torvel"),
      opruimen: (t0) => spawnSync("umount", [join(t0, "ro")]),
    },
  ];
  for (const { naam, nodig, cwd, database, melding, onveranderd, chown, opruimen } of databases) {
    test(`een database ${naam}: de weigering noemt wat helpt`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root draait de dienst als een ander");
      if (nodig && lstatSync(nodig, { throwIfNoEntry: false })?.uid !== 0) return t.skip(`${nodig} is hier geen map van root`);
      const t0 = proefmap("eigen");
      try {
        const waar = cwd?.(t0);
        const db = database(t0);
        const voor = stand(onveranderd(t0));
        const log = await geweigerd(["--database", db], melding, waar && { cwd: waar });
        // A chown only where it mends.
        if (!chown) assert.doesNotMatch(log, /chown/);
        assert.deepEqual(stand(onveranderd(t0)), voor);
      } finally {
        opruimen?.(t0);
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }
});

// Tests that change the system users (of this file's namespace) give them back as they were (the
// same ids), or remove them when there were none. A service of another namespace, or the machine's
// own, may run under the same user id: userdel would count its processes as this user's.
function bewaarGebruikers() {
  const namen = ["torvel-dienst", "torvel-rand"];
  const voor = namen.map((naam) => {
    const r = spawnSync("getent", ["passwd", naam], { encoding: "utf8" });
    if (r.status !== 0) return { naam };
    const [, , uid, gid] = r.stdout.trim().split(":");
    return { naam, uid, gid };
  });
  const weg = () => {
    for (const naam of namen) {
      spawnSync("userdel", ["--force", naam]);
      spawnSync("groupdel", [naam]);
    }
  };
  const terug = () => {
    weg();
    for (const { naam, uid, gid } of voor) {
      if (!uid) continue;
      execFileSync("groupadd", ["--system", "--gid", gid, naam]);
      execFileSync("useradd", ["--system", "--uid", uid, "--gid", naam, "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", naam]);
    }
  };
  return { weg, terug };
}

describe("de systeemgebruikers", () => {
  // One of another shape is named before anything is made, and left as it was.
  const vormen = [
    {
      naam: "torvel-rand met een andere hoofdgroep",
      maak: () => execFileSync("useradd", ["--system", "--gid", "nogroup", "--no-create-home", "torvel-rand"]),
      melding: /de gebruiker torvel-rand bestaat al, maar met groep nogroup in plaats van een groep torvel-rand van hem alleen/,
    },
    {
      naam: "een groep torvel-rand zonder gebruiker",
      maak: () => execFileSync("groupadd", ["--system", "torvel-rand"]),
      melding: /de groep torvel-rand bestaat al, zonder gebruiker torvel-rand/,
    },
  ];
  for (const { naam, maak, melding } of vormen) {
    test(`${naam}: één duidelijke regel en niets half gemaakt`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      const gebruikers = bewaarGebruikers();
      const t0 = mkdtempSync(join(tmpdir(), "torvel-vorm-"));
      chmodSync(t0, 0o755);
      try {
        gebruikers.weg();
        maak();
        const voor = execFileSync("getent", ["passwd"], { encoding: "utf8" }) + execFileSync("getent", ["group"], { encoding: "utf8" });
        const s = startScript(["--poort", String(await vrijePoort()), "--database", join(t0, "db", "d.db"), "--map", join(t0, "map")]);
        const klaar = await s.klaar;
        if (klaar) s.proces.kill("SIGTERM");
        assert.equal(klaar, false);
        assert.equal(await s.einde, 2);
        assert.match(s.log(), melding);
        assert.doesNotMatch(s.log(), /chown: /);
        assert.deepEqual(readdirSync(t0), [], "geen map gemaakt");
        assert.equal(execFileSync("getent", ["passwd"], { encoding: "utf8" }) + execFileSync("getent", ["group"], { encoding: "utf8" }), voor);
      } finally {
        gebruikers.terug();
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  // What the tests make, remove and reshape are the users of this file's namespace: the machine's
  // own files stay as they were, byte for byte, whether it had the users or not.
  test("de gebruikers van de machine blijven zoals ze waren", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const vanDeMachine = () => ["/etc/passwd", "/etc/group", "/etc/shadow", "/etc/gshadow"].map((f) => readFileSync(f, "utf8"));
    const voor = vanDeMachine();
    const gebruikers = bewaarGebruikers();
    try {
      gebruikers.weg();
      await (await startDienst()).stop();
      assert.equal(execFileSync("id", ["-gn", "torvel-rand"], { encoding: "utf8" }).trim(), "torvel-rand");
      gebruikers.weg();
      assert.deepEqual(vanDeMachine(), voor);
    } finally {
      gebruikers.terug();
    }
    assert.deepEqual(vanDeMachine(), voor);
  });

  test("twee eerste starts tegelijk maken de gebruikers één keer en dienen allebei", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const gebruikers = bewaarGebruikers();
    const diensten = [];
    try {
      gebruikers.weg();
      const starts = await Promise.allSettled([startDienst(), startDienst()]);
      for (const s of starts) if (s.status === "fulfilled") diensten.push(s.value);
      assert.deepEqual(starts.map((s) => s.reason?.message ?? "klaar"), ["klaar", "klaar"]);
      for (const d of diensten) assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
      assert.equal(execFileSync("id", ["-gn", "torvel-rand"], { encoding: "utf8" }).trim(), "torvel-rand");
    } finally {
      for (const d of diensten) await d.stop();
      gebruikers.terug();
    }
  });
});
