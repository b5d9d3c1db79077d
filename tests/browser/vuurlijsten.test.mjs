// A heavy user's block list in a device group, with two whole programs and the real sync service:
// 10,000 sites reach the other device, and a list that would grow past what a group keeps is
// refused with a sentence naming it, changing nothing on either device.

import { test } from "node:test";
import assert from "node:assert/strict";
import { openTab, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();

const open = (programma) => openTab(stand, programma);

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
