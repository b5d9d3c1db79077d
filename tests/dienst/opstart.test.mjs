// A long start of the service behind scripts/dienst.sh: the script waits while the service works at
// its start, however long, and a large file of an older service is cleaned up in parts, so that a
// start stopped part-way keeps what it did.

import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { execFileSync, legeSync, post, slaap, startDienst, startScript, vrijePoort, wortel } from "./rand.mjs";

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

  test("een groot bestand van een oudere dienst: een gestopte opruiming houdt wat ze deed, en de dienst komt op", async () => {
    // The script makes the database's folder for the service, and the service its file; the test
    // adds what an older service kept: devices that joined and were removed, with their tokens.
    const database = join(map, "db", "d.db");
    await (await startDienst({ database })).stop();
    const verwijderd = 600_000;
    const eigen = JSON.parse(execFileSync(oudeDienst, [database, String(verwijderd)], { encoding: "utf8" }));

    // Stopped once its clean-up began, it ends, and what it removed stays removed.
    const poort = await vrijePoort();
    const eerste = startScript(["--poort", String(poort), "--database", database]);
    await totInHetLog(eerste, new RegExp(`ruimt eerst ${verwijderd} apparaten op`));
    eerste.proces.kill("SIGTERM");
    assert.equal(await eerste.einde, 0);

    const tweede = await startDienst({ database });
    try {
      const over = Number(tweede.log().match(/ruimt eerst (\d+) apparaten op/)?.[1] ?? 0);
      assert.ok(over < verwijderd, `${over} van ${verwijderd} over`);
      const sync = await post(tweede.poort, "/v1/sync", legeSync, { token: eigen.token });
      assert.equal(sync?.status, 200);
      assert.equal(JSON.parse(sync.body).apparaten.length, 1);
    } finally {
      await tweede.stop();
    }
  });
});
