// The sync service's limits on guessing and creating, on loopback: one source sends 3,000 wrong
// admission codes, 3,000 wrong look-ups, 1,000 new groups and 1,000 join requests; then 20,000
// sources of 127.0.0.0/8, each in a /24 of its own, send one wrong look-up each, twice. The
// statuses are counted. (Many IPv6 networks cannot be reached on loopback: torvel_dienst_netten
// gives those addresses to the service's logic directly.)
//
//   node bench/dienst_raden.mjs [service program]   (default build/dienst/torvel-dienst)
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { request } from "node:http";
import { createInterface } from "node:readline";
const map = mkdtempSync(join(tmpdir(), "torvel-raden-"));
const p = spawn(process.argv[2] ?? new URL("../build/dienst/torvel-dienst", import.meta.url).pathname, ["--poort", "0", "--database", join(map, "d.db")], { stdio: ["ignore", "ignore", "pipe"] });
const poort = await new Promise((los) => createInterface({ input: p.stderr }).on("line", (r) => { const m = /:(\d+) \(http\)/.exec(r); if (m) los(m[1]); }));
const post = async (pad, l, token) => { const r = await fetch(`http://127.0.0.1:${poort}${pad}`, { method: "POST", headers: token ? { authorization: `Bearer ${token}` } : {}, body: JSON.stringify(l) }); await r.text(); return r.status; };
const tel = async (n, f) => { const t = Date.now(); const s = {}; for (let i = 0; i < n; i++) { const k = await f(i); s[k] = (s[k] ?? 0) + 1; } return [JSON.stringify(s), `${Date.now() - t} ms`]; };
const token = JSON.parse(await (await fetch(`http://127.0.0.1:${poort}/v1/vuur`, { method: "POST", body: '{"naam":"a","platform":"b"}' })).text()).token;
console.log("keur  3000 fout:", ...(await tel(3000, (i) => post("/v1/verzoek/keur", { code: `AAAA${String(i).padStart(4, "2")}` }, token))));
console.log("bekijk 3000 fout:", ...(await tel(3000, (i) => post("/v1/verzoek/bekijk", { code: `BBBB${String(i).padStart(4, "2")}` }))));
console.log("vuur  1000:", ...(await tel(1000, () => post("/v1/vuur", { naam: "x", platform: "y" }))));
console.log("verzoek 1000:", ...(await tel(1000, (i) => post("/v1/verzoek", { naam: `x${i}`, platform: "y" }))));
// One connection per request, from the given loopback address.
const van = (adres, pad, l) =>
  new Promise((los, faal) => {
    const r = request({ host: "127.0.0.1", port: poort, path: pad, method: "POST", localAddress: adres, agent: false }, (a) => {
      a.resume();
      a.on("end", () => los(a.statusCode));
    });
    r.on("error", faal);
    r.end(JSON.stringify(l));
  });
const bronnen = Array.from({ length: 20000 }, (_, i) => `127.${1 + Math.floor(i / 256)}.${i % 256}.1`);
for (const ronde of [1, 2]) {
  const t = Date.now();
  const s = {};
  for (let i = 0; i < bronnen.length; i += 32) {
    const statussen = await Promise.all(bronnen.slice(i, i + 32).map((b) => van(b, "/v1/verzoek/bekijk", { code: "CCCCCCCC" })));
    for (const k of statussen) s[k] = (s[k] ?? 0) + 1;
  }
  console.log(`bekijk 20000 bronnen, ronde ${ronde}:`, JSON.stringify(s), `${Date.now() - t} ms`);
}
p.kill();
await new Promise((r) => p.once("exit", r));
rmSync(map, { recursive: true, force: true });
