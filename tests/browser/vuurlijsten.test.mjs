// A heavy user's block list in a device group, with whole programs and the real sync service:
// 10,000 sites reach the other device, and a list that would grow past what a group keeps is
// refused with a sentence naming it, changing nothing on either device. A program whose list an
// older version let grow past it joins, syncs everything else and says so once.
//
// TORVEL_GROTE_STAAT names the program that writes a large state file (default: the one in build/).

import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import assert from "node:assert/strict";
import { ruimOp, startProgramma } from "./programma.mjs";
import { naarScherm, noteerToasts, openHoofd, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const hier = dirname(fileURLToPath(import.meta.url));
const grooteStaat = process.env.TORVEL_GROTE_STAAT ?? resolve(hier, "../../build/bench/torvel_grote_staat");
const stand = tweeProgrammasPerBestand();

const open = (programma) => openHoofd(stand, programma);

// `aantal` sites of the catalogue's length: each rule of the catalogue with a number in its first
// label, counting on from `van`.
async function sitesAlsDeCatalogus(p, aantal, van = 0) {
  const regels = (await p.roep("site_catalogus")).flatMap((rij) => rij.domeinen);
  return Array.from({ length: aantal }, (_, i) => {
    const regel = regels[(van + i) % regels.length];
    const punt = regel.indexOf(".");
    return `${regel.slice(0, punt)}${van + i}${regel.slice(punt)}`;
  });
}

test("10,000 sites reach the other device; a list past what a group keeps is refused", { timeout: 240_000 }, async () => {
  const pa = await open(stand.a);
  const pb = await open(stand.b);
  assert.equal(await pa.roep("maak_vuur"), null);
  await pa.wacht((beeld) => beeld.sync.gekoppeld);
  assert.equal(await pb.roep("vraag_code"), null);
  const { sync } = await pb.wacht((beeld) => beeld.sync.verzoek !== null);
  await pa.roep("keur_code", { code: sync.verzoek.code });
  await pb.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.verzoek === null);

  const sites = await sitesAlsDeCatalogus(pa, 10_000);
  assert.deepEqual(await pa.roep("sites_erbij", { invoer: sites }), sites);
  const beeldB = await pb.wacht((beeld) => beeld.bureaublad.sites.length === sites.length, 120_000);
  assert.deepEqual(beeldB.bureaublad.sites, sites);
  assert.notEqual((await pa.roep("beeld")).sync.status, "offline");

  // Three times as many again would take the list past what a group keeps: none of them is added.
  const teVeel = await sitesAlsDeCatalogus(pa, 30_000, sites.length);
  await assert.rejects(pa.roep("sites_erbij", { invoer: teVeel }), (fout) => {
    assert.match(String(fout), /Je lijst met websites en apps is vol: haal er eerst een paar weg voordat je er meer toevoegt\./);
    return true;
  });
  assert.deepEqual((await pa.roep("beeld")).bureaublad.sites, sites);
  // A change after it still syncs, and the other device holds the same list as before.
  await pa.roep("sites_erbij", { invoer: ["nog-een.nl"] });
  const na = await pb.wacht((beeld) => beeld.bureaublad.sites.length === sites.length + 1, 60_000);
  assert.deepEqual(na.bureaublad.sites, [...sites, "nog-een.nl"]);
  assert.notEqual((await pa.roep("beeld")).sync.status, "offline");
});

test("a program whose list is past what a group keeps joins, syncs the rest and says so once", { timeout: 240_000 }, async () => {
  // 30,000 sites of the form site-N.example.com/pad: about 850 KB, as an older version could make.
  const thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"));
  execFileSync(grooteStaat, [join(thuis, ".local/share/com.ovrand.torvel.desktop"), join(thuis, ".local/state/com.ovrand.torvel.desktop"), "30", "30000"]);
  const c = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres }, thuis);
  try {
    const pa = await open(stand.a);
    const pc = await open(c);
    const eigen = (await pc.roep("beeld")).bureaublad.sites;
    assert.equal(eigen.length, 30_000);
    const toasts = await noteerToasts(pc.tab);
    await pc.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true });

    assert.equal(await pc.roep("vraag_code"), null);
    const { sync } = await pc.wacht((beeld) => beeld.sync.verzoek !== null);
    await pa.roep("keur_code", { code: sync.verzoek.code });
    await pc.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.status !== "bezig", 60_000);
    const melding = "Je lijst met websites en apps is te groot om met je andere apparaten te delen; al het andere wordt wel bijgewerkt.";
    await toasts.wacht(melding);

    // Everything else goes both ways: a setting changed here reaches the group, and back.
    const { staat } = await pc.roep("beeld");
    await pc.roep("wijzig_config", { config: { ...staat.config, focusMinutes: 33 } });
    await pa.wacht((beeld) => beeld.staat.config.focusMinutes === 33, 60_000);
    const beeldA = await pa.roep("beeld");
    await pa.roep("wijzig_config", { config: { ...beeldA.staat.config, dailyGoal: 7 } });
    const beeldC = await pc.wacht((beeld) => beeld.staat.config.dailyGoal === 7, 60_000);
    assert.notEqual(beeldC.sync.status, "offline");
    // The group's list never took the sites that stay here, and this device lost none of its own.
    assert.equal((await pa.roep("beeld")).bureaublad.sites.includes(eigen[0]), false);
    const hierNu = new Set(beeldC.bureaublad.sites);
    assert.equal(eigen.every((site) => hierNu.has(site)), true);
    assert.deepEqual((await toasts.alle()).filter((t) => t === melding), [melding]);
    await naarScherm(pc.tab, "Apparaten");
    assert.equal(await pc.tab.getByText("Geen verbinding").count(), 0);
  } finally {
    await ruimOp(c);
  }
});
