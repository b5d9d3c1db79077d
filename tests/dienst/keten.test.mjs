// "klaar" from scripts/dienst.sh means a device connects: the certificate must lead, through what its
// file holds, to an authority the device trusts (TORVEL_SYNC_CA, or the system's), not merely to
// itself.

import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request as httpsVerzoek } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { execFileSync, geweigerd, maakCertificaat, maakKeten, proefmap, startDienst, startScript, vrijePoort } from "./rand.mjs";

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

describe("elke soort sleutel die een autoriteit uitgeeft", () => {
  // openssl req -newkey's kinds; an EC key may hold its point compressed, in the key's file alone or
  // in the certificate too.
  const ec = ["ec", "-pkeyopt", "ec_paramgen_curve:P-256"];
  const soorten = [
    { naam: "EC", soort: ec },
    { naam: "EC met een gecomprimeerde sleutel", soort: ec, gecomprimeerd: "sleutel" },
    { naam: "EC met sleutel en certificaat gecomprimeerd", soort: ec, gecomprimeerd: "beide" },
    { naam: "RSA 2048", soort: ["rsa:2048"] },
    { naam: "RSA 4096", soort: ["rsa:4096"] },
    { naam: "Ed25519", soort: ["ed25519"] },
  ];
  const maak = ({ soort, gecomprimeerd }) => {
    const c = maakCertificaat(mkdtempSync(join(map, "soort-")), { soort });
    if (gecomprimeerd) execFileSync("openssl", ["ec", "-in", c.sleutel, "-conv_form", "compressed", "-out", c.sleutel], { stdio: "ignore" });
    if (gecomprimeerd === "beide") {
      execFileSync("openssl", ["req", "-x509", "-key", c.sleutel, "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2",
        "-out", c.certificaat], { stdio: "ignore" });
    }
    return c;
  };
  for (const [i, soort] of soorten.entries()) {
    test(`${soort.naam}: klaar, en een apparaat dat alleen dit certificaat vertrouwt, verbindt`, async () => {
      const { certificaat, sleutel } = maak(soort);
      const d = await startDienst({ certificaat, sleutel, ca: certificaat });
      try {
        assert.equal(await alsEenApparaat(d.poort, certificaat), 200);
      } finally {
        await d.stop();
      }
    });

    // Another key of the same kind, and one of another kind.
    const ander = soorten[(i + 3) % soorten.length];
    test(`${soort.naam}: een sleutel die er niet bij hoort (${soort.naam}, ${ander.naam}) wordt geweigerd voor er iets start`, async () => {
      const { certificaat } = maak(soort);
      for (const { sleutel } of [maak(soort), maak(ander)]) {
        const t0 = proefmap("soort");
        try {
          await geweigerd(["--database", join(t0, "db", "d.db"), "--certificaat", certificaat, "--sleutel", sleutel],
            /^dienst\.sh: de sleutel \S+ hoort niet bij het certificaat \S+$/, { ca: certificaat });
          assert.equal(existsSync(join(t0, "db")), false, "de map van de database is niet gemaakt");
        } finally {
          rmSync(t0, { recursive: true, force: true });
        }
      }
    });
  }
});
