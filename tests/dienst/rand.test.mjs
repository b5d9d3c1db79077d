// The sync service's edge as it runs for real: scripts/dienst.sh with nginx in front of the
// service. What the script promises (both up, both down, never one alone), what nginx passes on
// (TLS, the live socket, the client's own address and no other), and that its limits stop a
// source or a network at its bound while the rightful crowd behind one address gets in.

import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync } from "node:fs";
import { connect } from "node:net";
import { connect as tlsConnect } from "node:tls";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { execFileSync, spawnSync } from "node:child_process";
import { describe, test } from "node:test";

import { bereik, groepen, legeSync, live, maakCertificaat, post, slaap, startDienst, startScript, veleGroepen, vrijePoort } from "./rand.mjs";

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
const luistert = (poort) =>
  new Promise((los) => {
    const s = connect({ host: "127.0.0.1", port: poort });
    s.on("connect", () => {
      s.destroy();
      los(true);
    });
    s.on("error", () => los(false));
  });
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
const idVan = (vlag, naam) => Number(execFileSync("id", [vlag, naam], { encoding: "utf8" }).trim());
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
