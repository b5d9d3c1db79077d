// The page host in a real browser: Debian's Chromium, headless, driven by Playwright. The test
// server (tests/browser/proefserver.cpp) serves the stand-in front end with a small dispatch:
// "echo", "weiger", "zend" (which sends an event), and "beeld" with "zet_beeld".
//
// TORVEL_PAGINAPROEF names the server (default: the one in build/), CHROMIUM the browser
// (default /usr/bin/chromium).

import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { dirname, resolve } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { startChromium } from "./chromium.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const serverPad =
  process.env.TORVEL_PAGINAPROEF ?? resolve(hier, "../../build/platform/schil/torvel_paginaproef");
const ruim = { timeout: 120_000 };

let server;
let serverEinde;
let gegevens; // {herkomst, adressen: {hoofd, mini, schild}}
let context;
let vreemd; // a server of another origin
let vreemdAdres;

function startServer() {
  server = spawn(serverPad, [], { stdio: ["pipe", "pipe", "inherit"] });
  serverEinde = new Promise((los) => server.once("exit", los));
  return new Promise((los, weiger) => {
    server.once("error", weiger);
    server.once("exit", (code) => weiger(new Error(`de proefserver stopte met ${code}`)));
    createInterface({ input: server.stdout }).once("line", (regel) => los(JSON.parse(regel)));
  });
}

// Another site on this machine: its page opens the host's channel itself, with the right
// secret, and records what happens.
const aanvalsPagina = `<!doctype html><html><head><script src="/aanval.js"></script></head><body></body></html>`;
const aanvalsScript = `
const doel = new URLSearchParams(location.hash.slice(1));
window.uitkomst = new Promise((los) => {
  const ws = new WebSocket(doel.get("kanaal"));
  ws.onopen = () => {
    ws.send(JSON.stringify({ sleutel: doel.get("sleutel") }));
    ws.send(JSON.stringify({ id: 1, opdracht: "echo", args: "{}" }));
  };
  ws.onmessage = (e) => los("antwoord: " + e.data);
  ws.onclose = () => los("dicht");
});`;

function startVreemdeSite() {
  vreemd = createServer((verzoek, antwoord) => {
    const script = verzoek.url === "/aanval.js";
    antwoord.writeHead(200, { "content-type": script ? "text/javascript" : "text/html" });
    antwoord.end(script ? aanvalsScript : aanvalsPagina);
  });
  return new Promise((los) => {
    vreemd.listen(0, "127.0.0.1", () => los(`http://127.0.0.1:${vreemd.address().port}`));
  });
}

before(async () => {
  gegevens = await startServer();
  vreemdAdres = await startVreemdeSite();
  context = await startChromium();
});

after(async () => {
  await context?.close();
  vreemd?.close();
  if (server) {
    server.stdin.end();
    const klok = setTimeout(() => server.kill("SIGKILL"), 30_000);
    await serverEinde;
    clearTimeout(klok);
  }
});

function geheim() {
  return new URL(gegevens.adressen.hoofd).hash.slice("#sleutel=".length);
}

// A fresh tab that records the page's errors.
async function nieuweTab() {
  const tab = await context.newPage();
  tab.fouten = [];
  tab.on("console", (m) => {
    if (m.type() === "error") tab.fouten.push(m.text());
  });
  tab.on("pageerror", (e) => tab.fouten.push(String(e)));
  return tab;
}

function probeer(tab, naam, args) {
  return tab.evaluate(
    ([n, a]) =>
      window.__TORVEL_SCHIL__.invoke(n, a).then(
        (ok) => ({ ok }),
        (fout) => ({ fout }),
      ),
    [naam, args],
  );
}

test("the page connects, calls a command and receives an event", ruim, async () => {
  const tab = await nieuweTab();
  const antwoord = await tab.goto(gegevens.adressen.hoofd);
  assert.equal(antwoord.status(), 200);
  assert.match(antwoord.headers()["content-security-policy"], /script-src 'self' 'sha256-/);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  // The front end's own module ran under the policy, beside the bridge.
  await tab.waitForFunction(() => document.getElementById("wortel")?.hasChildNodes());
  assert.equal(new URL(tab.url()).hash, "", "the secret left the address bar");
  assert.equal(await tab.evaluate(() => window.__TORVEL_SCHIL__.venster), "hoofd");

  assert.deepEqual(await probeer(tab, "echo", { a: [1, 2], b: "twee" }), { ok: { a: [1, 2], b: "twee" } });

  const ontvangen = await tab.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    let los;
    const eerste = new Promise((r) => {
      los = r;
    });
    const stop = await schil.listen("bericht", (e) => los(e.payload));
    await schil.invoke("zend", {
      venster: "hoofd",
      gebeurtenis: "bericht",
      payload: { tekst: "Hallo", stijl: "info" },
    });
    const payload = await eerste;
    await stop();
    return payload;
  });
  assert.deepEqual(ontvangen, { tekst: "Hallo", stijl: "info" });

  // A reload of the tab keeps its channel.
  await tab.reload();
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  assert.deepEqual(await probeer(tab, "echo", {}), { ok: {} });
  assert.deepEqual(tab.fouten, []);
  await tab.close();
});

test("calls pass the permission gate with the page's window", ruim, async () => {
  const tab = await nieuweTab();
  await tab.goto(gegevens.adressen.mini);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  assert.equal(await tab.evaluate(() => window.__TORVEL_SCHIL__.venster), "mini");
  assert.deepEqual(await probeer(tab, "plugin:window|start_dragging"), { ok: null });
  assert.deepEqual(await probeer(tab, "plugin:window|set_title", { title: "x" }), {
    fout: "Command plugin:window|set_title not allowed by ACL",
  });
  assert.deepEqual(await probeer(tab, "plugin:notification|notify"), {
    fout: "Command plugin:notification|notify not allowed by ACL",
  });
  assert.deepEqual(await probeer(tab, "plugin:window|hide", { label: "hoofd" }), {
    fout: "Venster hoofd is niet het venster van deze pagina.",
  });
  assert.deepEqual(await probeer(tab, "bestaat_niet"), { fout: "Command bestaat_niet not found" });
  assert.deepEqual(await probeer(tab, "weiger"), { fout: "Dat mag niet." });
  await tab.close();
});

test("a call from another origin is refused", ruim, async () => {
  const tab = await nieuweTab();
  const kanaal = `ws://127.0.0.1:${new URL(gegevens.herkomst).port}/_torvel/kanaal/hoofd`;
  await tab.goto(`${vreemdAdres}/#kanaal=${encodeURIComponent(kanaal)}&sleutel=${geheim()}`);
  assert.equal(await tab.evaluate(() => window.uitkomst), "dicht");

  // Our own server under another name, as after DNS rebinding.
  const anderNaam = gegevens.adressen.hoofd.replace("127.0.0.1", "localhost");
  const antwoord = await tab.goto(anderNaam);
  assert.equal(antwoord.status(), 421);
  await tab.close();
});

test("a page without the secret runs unconnected, one with a wrong secret is refused", ruim, async () => {
  const zonder = await nieuweTab();
  await zonder.goto(`${gegevens.herkomst}/hoofd/`);
  assert.equal(await zonder.evaluate(() => window.__TORVEL_BRUG__.status), "geen-sleutel");
  assert.equal(await zonder.evaluate(() => typeof window.__TORVEL_SCHIL__), "undefined");
  await zonder.waitForFunction(() => document.getElementById("wortel")?.hasChildNodes());
  assert.deepEqual(zonder.fouten, []);
  await zonder.close();

  const fout = await nieuweTab();
  await fout.goto(`${gegevens.herkomst}/schild/#sleutel=${"0".repeat(64)}`);
  assert.equal(await fout.evaluate(() => window.__TORVEL_SCHIL__.verbonden), false);
  assert.equal(await fout.evaluate(() => window.__TORVEL_BRUG__.status), "geweigerd");
  assert.deepEqual(await probeer(fout, "echo", {}), { fout: "Geen verbinding met Torvel." });
  await fout.close();
});

test("a lost channel opens again, keeps its listeners and fetches a fresh snapshot", ruim, async () => {
  const tab = await nieuweTab();
  // Every channel of this tab passes through here, so the test can cut it as a crash would.
  const kanalen = [];
  let nieuwKanaal = () => {};
  await tab.routeWebSocket(/\/_torvel\/kanaal\//, (pagina) => {
    kanalen.push({ pagina, host: pagina.connectToServer() });
    nieuwKanaal();
  });
  const volgendKanaal = () => new Promise((los) => (nieuwKanaal = los));
  await tab.goto(gegevens.adressen.hoofd);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  await tab.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    window.ontvangen = [];
    window.standen = [];
    schil.opStatus((s) => window.standen.push(s));
    await schil.listen("beeld", (e) => window.ontvangen.push(["beeld", e.payload]));
    await schil.listen("bericht", (e) => window.ontvangen.push(["bericht", e.payload]));
  });
  const beeld = { statusRegel: "Hersteld", tegoedMinuten: 3, vandaag: { rounds: 1 } };
  assert.deepEqual(await probeer(tab, "zet_beeld", { beeld }), { ok: null });

  // Messages that are no call, as a faulty page might send them, leave the channel open.
  kanalen[0].host.send("geen json");
  kanalen[0].host.send(JSON.stringify({ id: "7", opdracht: "echo", args: "{}" }));
  kanalen[0].host.send(JSON.stringify({ id: 1e9, opdracht: "echo", args: {} }));
  assert.deepEqual(await probeer(tab, "echo", { nog: "open" }), { ok: { nog: "open" } });

  const tweede = volgendKanaal();
  await kanalen[0].pagina.close({ code: 4000, reason: "weg" });
  await tweede;
  await tab.waitForFunction(() => window.__TORVEL_BRUG__.status === "verbonden");
  // The page heard the channel go and come back.
  assert.deepEqual(await tab.evaluate(() => window.standen), ["verbonden", "verbroken", "verbonden"]);
  // The snapshot is asked again and reaches the listeners of "beeld".
  await tab.waitForFunction(() => window.ontvangen.some(([g]) => g === "beeld"));
  assert.deepEqual(await tab.evaluate(() => window.ontvangen), [["beeld", beeld]]);
  // The listeners hold on the new channel, and calls go through it.
  assert.deepEqual(await probeer(tab, "zend", { venster: "hoofd", gebeurtenis: "bericht", payload: { tekst: "weer daar" } }), {
    ok: null,
  });
  await tab.waitForFunction(() => window.ontvangen.length === 2);
  assert.deepEqual(await tab.evaluate(() => window.ontvangen[1]), ["bericht", { tekst: "weer daar" }]);
  assert.deepEqual(await probeer(tab, "echo", { a: 1 }), { ok: { a: 1 } });
  await tab.close();
});
