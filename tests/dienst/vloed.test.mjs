// What a rightful device still gets from the service behind nginx while strangers take what they
// can: its syncs during floods of full answers (from one address, from the addresses of one /24 in
// turn, from fresh addresses of one /48), its whole answer while its link stalls, its syncs beside a
// stranger on its own address, and a sync with facts the service will not keep whole.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { request } from "node:http";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { promisify } from "node:util";

import { bereik, groepen, legeSync, naamruimte, post, slaap, startDienst, totHetEinde, vloed, wortel } from "./rand.mjs";

const PROGRAMMA_GEDULD = 20_000;

describe("een apparaat elders tijdens een vloed van volle antwoorden", () => {
  // One run of tests/dienst/vloeden.mjs: 20 groups at their bounds, read by each flood in turn, in a
  // network namespace of its own where one can be made (then also from fresh addresses of a /48).
  let uit;
  let metNet48 = false;
  before(async () => {
    const ruimte = naamruimte();
    metNet48 = ruimte !== null;
    const [opdracht, ...argumenten] = totHetEinde("KILL", [...(ruimte ?? []), process.execPath, join(wortel, "tests/dienst/vloeden.mjs"), "20", "20"]);
    const { stdout } = await promisify(execFile)(opdracht, argumenten, {
      env: { ...process.env, ...(ruimte ? { TORVEL_NET48: "2001:db8:48" } : {}) },
      maxBuffer: 1 << 20,
      timeout: 15 * 60_000,
    });
    uit = JSON.parse(stdout.trim().split("\n").at(-1));
  });
  const gevallen = [
    ["vier lezers per groep uit één adres", "grenzen"],
    ["elk verzoek uit het volgende van de 250 adressen van één /24", "net24"],
    ["elk verzoek uit een nieuw adres van één /48", "net48"],
  ];
  for (const [naam, sleutel] of gevallen) {
    test(naam, (t) => {
      if (sleutel === "net48" && !metNet48) return t.skip("hier kan geen netwerknaamruimte gemaakt worden");
      const { tijden, gelezen } = uit[sleutel];
      assert.ok(gelezen > 0, "de vloed las antwoorden");
      assert.equal(tijden.filter((t) => t !== null).length, tijden.length, `syncs van het apparaat: ${tijden.join(" ")}`);
    });
  }
});

describe("een apparaat naast vreemden", () => {
  // A device asks the full sync of its group (some 700 KB), takes the header and stops reading for
  // 3 s, while 100 addresses each hold one connection that sends nothing (each opened again when
  // closed). It then gets its answer whole.
  test("een lezer die 3 s stilstaat krijgt zijn hele antwoord", async () => {
    const d = await startDienst();
    let stop = () => {};
    try {
      const [token] = await groepen(d.poort, "127.0.60.1", 1);
      const registers = Object.fromEntries(
        [["bureaublad", 510_000], ["config", 60_000], ["sessie", 15_000], ["scroll", 15_000], ["sleutel", 15_000], ["vangnet", 15_000]]
          .map(([naam, grootte]) => [naam, { w: "x".repeat(grootte), b: 0 }]),
      );
      assert.equal((await post(d.poort, "/v1/sync", { ...legeSync, registers }, { token, bron: "127.0.60.1" }))?.status, 200);
      stop = vloed(d.poort, 100, null, { bron: (i) => `127.0.61.${i + 1}` });
      while (stop.stand.ooit < 100) await slaap(100);
      const lichaam = JSON.stringify(legeSync);
      const antwoord = await new Promise((los, weiger) => {
        const v = request({
          host: "127.0.0.1", port: d.poort, path: "/v1/sync", method: "POST", localAddress: "127.0.60.1", agent: false,
          headers: { "content-type": "application/json", "content-length": lichaam.length, authorization: `Bearer ${token}` },
        });
        v.setTimeout(60_000, () => v.destroy(new Error("geen antwoord")));
        v.on("response", (a) => {
          a.pause();
          const delen = [];
          setTimeout(() => {
            a.on("data", (b) => delen.push(b));
            a.on("end", () => los({ status: a.statusCode, lengte: Number(a.headers["content-length"]), body: Buffer.concat(delen) }));
            a.on("error", weiger);
            a.resume();
          }, 3000);
        });
        v.on("error", weiger);
        v.end(lichaam);
      });
      assert.equal(antwoord.status, 200);
      assert.equal(antwoord.body.length, antwoord.lengte);
      assert.ok(JSON.stringify(JSON.parse(antwoord.body).registers.bureaublad).length > 510_000);
    } finally {
      stop();
      await d.stop();
    }
  });

  // A stranger on the device's address makes the groups its address may make and flips their block
  // lists between 1 byte and 510 KB as fast as it is let, and when a large growth is refused, goes
  // on with growths of 900 bytes. Every sync of the device, each storing a change, is answered 200
  // all the while (90 s, long enough for a stranger to grow its lists by several hundred MB).
  test("een vreemde die registers heen en weer zet achter het adres van het apparaat", async () => {
    const d = await startDienst();
    const adres = "127.0.70.1";
    let stoppen = false;
    try {
      const [apparaat] = await groepen(d.poort, "127.0.71.1", 1);
      const vreemd = await groepen(d.poort, adres, 20);
      let groei = 0;
      const groot = "x".repeat(510_000);
      const klein = "x".repeat(900);
      let geweigerd = false;
      const flippers = vreemd.map(async (token) => {
        let versie = 0;
        for (let i = 0; !stoppen; i++) {
          const registers = { bureaublad: { w: i % 2 ? "x" : geweigerd ? klein : groot, b: versie } };
          const a = await post(d.poort, "/v1/sync", { versie, tijdperk: 0, registers }, { token, bron: adres });
          if (a?.status === 200) {
            versie = JSON.parse(a.body).versie;
            if (i % 2 === 0) groei++;
          } else {
            if (a?.status === 429 && i % 2 === 0) geweigerd = true;
            i--;
            await slaap(200);
          }
        }
      });
      const statussen = [];
      let versie = 0;
      for (let i = 0, begin = Date.now(); Date.now() - begin < 90_000; i++) {
        const a = await post(d.poort, "/v1/sync", { versie, tijdperk: 0, registers: { config: { w: { teller: i }, b: versie } } }, { token: apparaat, bron: adres });
        statussen.push(a?.status ?? "geen antwoord");
        if (a?.status === 200) versie = JSON.parse(a.body).versie;
        await slaap(500);
      }
      stoppen = true;
      await Promise.all(flippers);
      const mis = statussen.filter((s) => s !== 200);
      assert.deepEqual(mis, [], `${mis.length} van ${statussen.length} syncs van het apparaat mislukten (de vreemde groeide ${groei} keer)`);
      assert.ok(groei >= 100, `de vreemde groeide maar ${groei} keer`);
    } finally {
      stoppen = true;
      await d.stop();
    }
  });

  // Facts beside a rightful one: an id far longer than the program makes, and a day key that is no
  // date. Sent twice, both times 200, and every fact counts its rounds once.
  test("feiten met een te lange id en dagsleutel naast een goed feit", async () => {
    const d = await startDienst();
    try {
      const [token] = await groepen(d.poort, "127.0.80.1", 1);
      const vandaag = new Date().toISOString().slice(0, 10);
      const feit = (k, dag, r) => ({ k, dag, r, a: 0, f: 25 * r, e: 0, s: 0, sl: 0, tg: 0, tt: r });
      const feiten = [feit("k".repeat(300), vandaag, 1), feit("r:dag", "d".repeat(300), 10), feit("r:goed", vandaag, 100)];
      let rondes;
      for (let keer = 0; keer < 2; keer++) {
        const a = await post(d.poort, "/v1/sync", { ...legeSync, feiten }, { token, bron: "127.0.80.1" });
        assert.equal(a?.status, 200, a?.body);
        rondes = JSON.parse(a.body).totalen.rondes;
      }
      assert.equal(rondes, 111);
    } finally {
      await d.stop();
    }
  });
});
