// How long scripts/dienst.sh takes to serve a large database of an older service (removed devices it
// kept, cleaned up when the service opens the file), and how much of that a start stopped part-way
// keeps: a first start cleaned up to the end; on a fresh copy, a start stopped `stop` seconds into its
// clean-up, then the start after it. With devices that stay beside the removed ones, fewer than
// those, the clean-up is one part, which a stop undoes whole.
//
//   node bench/dienst_opstart.mjs [removed devices] [stop] [devices that stay]
//
// (default 900,000 removed devices, a stop after 10 s, none that stay). Run as root, the service
// runs as its own user.

import { chmodSync, copyFileSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// As root its users are those of a namespace of its own (see rand.mjs): the chown goes through it.
import { execFileSync, legeSync, post, slaap, startDienst, startScript, vrijePoort, wortel } from "../tests/dienst/rand.mjs";

const [aantal = "900000", stop = "10", blijven = "0"] = process.argv.slice(2);
const map = mkdtempSync(join(tmpdir(), "torvel-opstart-"));
chmodSync(map, 0o755);
const seconden = (begin) => ((performance.now() - begin) / 1000).toFixed(1);
const over = (log) => Number(log.match(/ruimt eerst (\d+) apparaten op/)?.[1] ?? 0);

try {
  // The script makes the database's folder and the service its file, as it would for real.
  const database = join(map, "db", "d.db");
  await (await startDienst({ database })).stop();
  const eigen = JSON.parse(execFileSync(join(wortel, "build/bench/torvel_oude_dienst"), [database, aantal, blijven], { encoding: "utf8" }));
  const origineel = join(map, "origineel.db");
  copyFileSync(database, origineel);
  console.log(`${aantal} verwijderde apparaten naast ${blijven} die blijven, ${(statSync(database).size / 1e6).toFixed(0)} MB`);

  const vanOrigineel = () => {
    copyFileSync(origineel, database);
    if (process.getuid() === 0) execFileSync("chown", ["torvel-dienst:", database]);
  };
  const start = async (wat) => {
    const begin = performance.now();
    const d = await startDienst({ database });
    const sync = await post(d.poort, "/v1/sync", legeSync, { token: eigen.token });
    console.log(`${wat}: klaar na ${seconden(begin)} s (${over(d.log())} op te ruimen), sync ${sync?.status}`);
    await d.stop();
  };

  vanOrigineel();
  await start("hele start");

  vanOrigineel();
  const begin = performance.now();
  const script = startScript(["--poort", String(await vrijePoort()), "--database", database]);
  while (!/ruimt eerst/.test(script.log())) await slaap(50);
  await slaap(Number(stop) * 1000);
  const gestopt = performance.now();
  script.proces.kill("SIGTERM");
  const code = await script.einde;
  console.log(`gestopt na ${seconden(begin)} s: einde ${((performance.now() - gestopt) / 1000).toFixed(1)} s na SIGTERM, code ${code}, ` +
    `laatste regel "${script.log().trim().split("\n").at(-1)}"`);
  await start("start daarna");
} finally {
  rmSync(map, { recursive: true, force: true });
}
