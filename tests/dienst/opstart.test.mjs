// A long start of the service behind scripts/dienst.sh: the script waits while the service works at
// its start, however long; a large file of an older service is cleaned up, and a stop during that
// clean-up ends the service at once without leaving anything half done.

import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { execFileSync, legeSync, post, slaap, spawnSync, startDienst, startScript, vrijePoort, wortel } from "./rand.mjs";

const dienst = join(wortel, "build/dienst/torvel-dienst");
const oudeDienst = join(wortel, "build/bench/torvel_oude_dienst");

// Run as root, the service runs as a user of its own, who must reach what the test makes here.
const map = mkdtempSync(join(tmpdir(), "torvel-opstart-"));
chmodSync(map, 0o755);
after(() => rmSync(map, { recursive: true, force: true }));

async function totInHetLog(script, patroon) {
  for (let i = 0; i < 3000; i++) {
    const gevonden = script.log().match(patroon);
    if (gevonden) return gevonden;
    if (script.proces.exitCode !== null) break;
    await slaap(100);
  }
  assert.fail(`${patroon} bleef uit:\n${script.log()}`);
}

describe("een lange start", () => {
  test("het script wacht zolang de dienst aan zijn start werkt, ook na 30 s", async () => {
    // Works (its own run time grows) for 35 s before it becomes the service.
    const traag = join(map, "traag.sh");
    writeFileSync(traag, `#!/usr/bin/env bash
for ((s = 0; s < 35; s++)); do
  for ((j = 0; j < 20000; j++)); do :; done
  sleep 1
done
exec "${dienst}" "$@"
`, { mode: 0o755 });
    const d = await startDienst({ programma: traag });
    try {
      assert.match(d.log(), /de dienst is na \d+ s nog bezig met starten; dienst.sh wacht zolang hij werkt/);
      assert.equal((await post(d.poort, "/v1/vuur", { naam: "x", platform: "x" }))?.status, 200);
    } finally {
      await d.stop();
    }
  });

  // What an older service kept: 600,000 removed devices beside 500,000 that stay, so the clean-up
  // is one part (the rows that stay are set aside, the table emptied, they are put back), which
  // takes half a minute on a busy machine.
  describe("een groot bestand van een oudere dienst, in één deel opgeruimd", () => {
    const database = join(map, "db", "d.db");
    const verwijderd = 600_000;
    let eigen;
    const nogAllesOver = (log) => assert.match(log, new RegExp(`ruimt eerst ${verwijderd} apparaten op`), log);

    test("gestopt tijdens de opruiming stopt de dienst meteen, zonder dat hij luistert, en er is niets half gedaan", async () => {
      // The script makes the database's folder for the service, and the service its file.
      await (await startDienst({ database })).stop();
      eigen = JSON.parse(execFileSync(oudeDienst, [database, String(verwijderd), "500000"], { encoding: "utf8" }));
      const poort = await vrijePoort();
      const s = startScript(["--poort", String(poort), "--database", database]);
      await totInHetLog(s, new RegExp(`ruimt eerst ${verwijderd} apparaten op`));
      s.proces.kill("SIGTERM");
      assert.equal(await s.einde, 0);
      const regels = s.log().trim().split("\n");
      assert.doesNotMatch(s.log(), /luistert/);
      assert.match(regels.at(-1), /^torvel-dienst gestopt tijdens het opruimen, voor er iets weg was; de volgende start ruimt op$/);
    });

    test("een volle tijdelijke map wordt genoemd", async (t) => {
      // A small folder of its own for temporary files, in a mount namespace of its own.
      const unshare = ["--mount", "-rm"].find((v) => spawnSync("unshare", [v, "true"]).status === 0);
      if (!unshare) return t.skip("hier is geen mount namespace te maken");
      const tijdelijk = mkdtempSync(join(map, "tijdelijk-"));
      chmodSync(tijdelijk, 0o755);
      // As the database's owner, so that what it leaves beside the file stays the service's.
      const { uid, gid } = statSync(database);
      const als = process.getuid() === 0 ? ["setpriv", `--reuid=${uid}`, `--regid=${gid}`, "--clear-groups"] : [];
      const r = spawnSync("unshare", [unshare, "sh", "-c", 'mount -t tmpfs -o size=1m,mode=1777 torvel-proef "$1" && shift && exec "$@"',
        "sh", tijdelijk, ...als, "env", `TMPDIR=${tijdelijk}`, dienst, "--poort", "0", "--database", database], { encoding: "utf8" });
      assert.equal(r.status, 1, r.stderr);
      nogAllesOver(r.stderr);
      const regels = r.stderr.trim().split("\n");
      assert.match(regels.at(-1), new RegExp(`^torvel-dienst start niet: de tijdelijke map ${tijdelijk} is vol: de opruiming zet daar de 500001 apparaten die blijven even opzij \\(zo'n \\d+ MB\\); maak daar ruimte, of geef de dienst met TMPDIR een map met meer ruimte$`));
    });

    test("daarna ruimt de dienst alles in één keer op en komt hij op met wat blijft", async () => {
      const d = await startDienst({ database });
      try {
        nogAllesOver(d.log());
        const sync = await post(d.poort, "/v1/sync", legeSync, { token: eigen.token });
        assert.equal(sync?.status, 200);
        assert.equal(JSON.parse(sync.body).apparaten.length, 1);
      } finally {
        await d.stop();
      }
    });
  });
});
