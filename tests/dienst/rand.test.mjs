// The sync service's edge as it runs for real: scripts/dienst.sh with nginx in front of the
// service. What the script promises (both up, both down, never one alone), what nginx passes on
// (TLS, the live socket, the client's own address and no other), and that its limits stop a
// source or a network at its bound while the rightful crowd behind one address gets in.

import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { connect as tlsConnect } from "node:tls";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import { describe, test } from "node:test";

import { bereik, groepen, legeSync, live, maakCertificaat, post, slaap, startDienst, veleGroepen } from "./rand.mjs";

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
      await tot(() => ![dienst, nginx, ...werkers].some(leeft), "het einde van de dienst en van nginx met zijn werkers");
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
  // network while nginx reads them; past the bound the next is told 429 at once, and a device of
  // another network syncs meanwhile.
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
        const statussen = await Promise.all(bronnen.flatMap((bron) => bereik(perBron, () => new Promise((los) => {
          const s = connect({ host: "127.0.0.1", port: d.poort, localAddress: bron });
          open.push(s);
          s.on("connect", () => s.write(kop));
          s.once("data", (b) => los(Number(b.toString("latin1").slice(9, 12))));
          s.on("error", () => los(0));
          // A held request says nothing until it is closed.
          setTimeout(() => los("open"), 3000);
        }))));
        const vastgehouden = statussen.filter((s) => s === "open").length;
        assert.ok(statussen.every((s) => s === "open" || s === 429), [...new Set(statussen)].join(" "));
        assert.ok(statussen.includes(429), `geen 429 bij ${statussen.length}`);
        assert.ok(vastgehouden >= Math.min(512, perBron) && vastgehouden <= bronnen.length * 512, `${vastgehouden} vastgehouden`);
        assert.equal((await post(d.poort, "/v1/sync", legeSync, { token: apparaat, bron: "127.0.44.1" }))?.status, 200);
      } finally {
        for (const s of open) s.destroy();
        await d.stop();
      }
    });
  }
});
