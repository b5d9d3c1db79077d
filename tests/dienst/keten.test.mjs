// "klaar" from scripts/dienst.sh means a device connects: the certificate must lead, through what its
// file holds, to an authority the device trusts (TORVEL_SYNC_CA, or the system's), not merely to
// itself.

import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request as httpsVerzoek } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { maakCertificaat, maakKeten, startDienst, startScript, vrijePoort } from "./rand.mjs";

const map = mkdtempSync(join(tmpdir(), "torvel-keten-"));
chmodSync(map, 0o755);
after(() => rmSync(map, { recursive: true, force: true }));
const keten = maakKeten(map);
const bladMetKeten = join(map, "blad-met-keten.pem");
writeFileSync(bladMetKeten, readFileSync(keten.viaTussen.certificaat, "utf8") + readFileSync(keten.tussen, "utf8"));

// A new group, asked as the program asks: trusting `ca` alone, checking the name.
function alsEenApparaat(poort, ca) {
  return new Promise((los) => {
    const lichaam = JSON.stringify({ naam: "x", platform: "x" });
    const v = httpsVerzoek({
      host: "127.0.0.1", port: poort, path: "/v1/vuur", method: "POST", ca: readFileSync(ca), agent: false,
      headers: { "content-type": "application/json", "content-length": lichaam.length },
    });
    v.on("response", (a) => {
      a.resume();
      a.on("end", () => los(a.statusCode));
    });
    v.on("error", (e) => los(e.code ?? e.message));
    v.end(lichaam);
  });
}

describe("klaar alleen voor een certificaat dat een apparaat vertrouwt", () => {
  const gevallen = [
    {
      naam: "een blad zonder het tussencertificaat dat het ondertekende",
      certificaat: keten.viaTussen.certificaat, sleutel: keten.viaTussen.sleutel, ca: keten.root,
      melding: /het certificaat .*blad\.pem is uitgegeven door CN = Proeftussen, die niet in het bestand staat en niet bij de autoriteiten in TORVEL_SYNC_CA \(.*root\.pem\), dus een apparaat weigert het; zet het tussencertificaat/,
    },
    {
      naam: "een blad met zijn keten, voor apparaten die alleen de autoriteiten van het systeem kennen",
      certificaat: bladMetKeten, sleutel: keten.viaTussen.sleutel, ca: null,
      melding: /de keten in .*blad-met-keten\.pem houdt op bij CN = Proeftussen, wiens uitgever niet in het bestand staat en niet bij de autoriteiten van het systeem/,
    },
    { naam: "een blad met zijn keten", certificaat: bladMetKeten, sleutel: keten.viaTussen.sleutel, ca: keten.root, klaar: true },
    { naam: "een blad dat de wortel zelf ondertekende", ...keten.direct, ca: keten.root, klaar: true },
  ];
  for (const { naam, certificaat, sleutel, ca, melding, klaar } of gevallen) {
    test(`${naam}: ${klaar ? "klaar, en een apparaat verbindt" : "geweigerd met wat er ontbreekt"}`, async () => {
      if (klaar) {
        const d = await startDienst({ certificaat, sleutel, ca });
        try {
          assert.equal(await alsEenApparaat(d.poort, ca), 200);
        } finally {
          await d.stop();
        }
        return;
      }
      const poort = await vrijePoort();
      const s = startScript(["--poort", String(poort), "--database", join(map, "db", "d.db"), "--certificaat", certificaat, "--sleutel", sleutel], { ca });
      const gestart = await s.klaar;
      if (gestart) s.proces.kill("SIGTERM");
      assert.equal(gestart, false, s.log());
      assert.notEqual(await s.einde, 0);
      assert.match(s.log(), melding);
      assert.equal(s.log().trim().split("\n").length, 1, `één regel:\n${s.log()}`);
    });
  }

  test("een certificaat dat zichzelf ondertekent, zonder TORVEL_SYNC_CA, noemt hoe een apparaat het vertrouwt", async () => {
    const { certificaat, sleutel } = maakCertificaat(mkdtempSync(join(map, "zelf-")));
    const s = startScript(["--poort", String(await vrijePoort()), "--database", join(map, "db", "d.db"),
      "--certificaat", certificaat, "--sleutel", sleutel], { ca: null });
    assert.equal(await s.klaar, false, s.log());
    assert.match(s.log(), /het certificaat .*cert\.pem ondertekent zichzelf, en zo'n certificaat vertrouwt een apparaat alleen als het programma met TORVEL_SYNC_CA=.*cert\.pem start/);
  });
});
