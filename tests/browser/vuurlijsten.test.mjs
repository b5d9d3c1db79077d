// A heavy user's block list in a device group, with whole programs and the real sync service:
// 10,000 sites reach the other device; a list far past what a group keeps takes every site added,
// stays on this computer while everything else syncs, says so in every window, and syncs again
// once it fits. A program whose list an older version let grow past it joins, syncs everything
// else and says so once. A program in no group takes as many sites.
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
import { koppelTwee, naarScherm, noteerToasts, openHoofd, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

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

// The parts of a program's snapshot and site list these tests look at, taken in its page: a list
// of 100,000 sites is megabytes, too much to poll across the browser's protocol.
const kort = (p) =>
  p.tab.evaluate(async () => {
    const b = await window.__TORVEL_SCHIL__.invoke("beeld");
    const { sites } = await window.__TORVEL_SCHIL__.invoke("sites_lijst");
    return { sites: sites.length, laatste: sites.at(-1), apps: b.bureaublad.appsWindows.length, sync: b.sync, config: b.staat.config };
  });
async function wachtKort(p, klopt, ms = 60_000) {
  const einde = Date.now() + ms;
  for (;;) {
    const k = await kort(p);
    if (klopt(k)) return k;
    if (Date.now() > einde) throw new Error(`wachten duurde te lang: ${JSON.stringify({ ...k, sync: { ...k.sync, apparaten: undefined } })}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// Adds or removes `sites` in batches a page message carries, each answered ok.
async function inDelen(p, opdracht, sites) {
  for (let i = 0; i < sites.length; i += 20_000) {
    const deel = sites.slice(i, i + 20_000);
    await p.tab.evaluate(([o, d]) => window.__TORVEL_SCHIL__.invoke(o, o === "sites_erbij" ? { invoer: d } : { sites: d }), [opdracht, deel]);
  }
}

const blijftHier = "De lijst met websites en apps van deze computer is te lang om te delen; hij blijft op deze computer.";

test("past what a group keeps, 100,000 sites and one more are taken and stay here while the rest syncs", { timeout: 600_000 }, async () => {
  const pa = await open(stand.a);
  const pb = await open(stand.b);
  await koppelTwee(pa, pb);

  // 10,000 sites of the catalogue's length reach the other device whole.
  const sites = await sitesAlsDeCatalogus(pa, 10_000);
  assert.deepEqual(await pa.roep("sites_erbij", { invoer: sites }), sites);
  const lijstB = await pb.wachtSites((lijst) => lijst.sites.length === sites.length, 120_000);
  assert.deepEqual(lijstB.sites, sites);
  const voor = await kort(pb);

  // 90,000 more, one site and one app: far past what a group keeps, and every one taken.
  const meer = await sitesAlsDeCatalogus(pa, 90_000, sites.length);
  await inDelen(pa, "sites_erbij", meer);
  assert.deepEqual(await pa.roep("sites_erbij", { invoer: ["afleiding.nl"] }), ["afleiding.nl"]);
  assert.equal(await pa.roep("app_erbij", { id: "steam.exe", naam: "Steam" }), null);
  const a = await wachtKort(pa, (k) => k.sync.blijftHier.length > 0);
  assert.deepEqual([a.sites, a.laatste, a.apps, a.sync.blijftHier], [100_001, "afleiding.nl", voor.apps + 1, ["bureaublad"]]);

  // Everything else still syncs: a setting reaches the other device, which keeps its own list.
  await pa.roep("wijzig_config", { config: { ...a.config, focusMinutes: 33 } });
  const b = await wachtKort(pb, (k) => k.config.focusMinutes === 33);
  assert.deepEqual([b.sites, b.apps, b.sync.blijftHier], [sites.length, voor.apps, []]);
  assert.notEqual((await kort(pa)).sync.status, "offline");

  // A window opened later says which list stays here, and no longer counts it as shared.
  const later = await open(stand.a);
  await naarScherm(later.tab, "Apparaten");
  await later.tab.getByText(blijftHier).waitFor();
  assert.equal(await later.tab.getByText("Alles loopt gelijk").count(), 0);
  assert.equal(await later.tab.getByText("De slot-lijst van je computer").count(), 0);

  // Once the list fits again it syncs again, and the screen says so no longer.
  await inDelen(pa, "sites_weg", meer);
  const weer = await wachtKort(pb, (k) => k.sites === sites.length + 1, 120_000);
  assert.deepEqual([weer.laatste, weer.apps], ["afleiding.nl", voor.apps + 1]);
  assert.deepEqual((await kort(pa)).sync.blijftHier, []);
  await later.tab.getByText("De slot-lijst van je computer").waitFor();
  assert.equal(await later.tab.getByText(blijftHier).count(), 0);
});

test("a program in no group takes 100,000 sites", { timeout: 300_000 }, async () => {
  const los = await startProgramma();
  try {
    const p = await open(los);
    const voor = await kort(p);
    const sites = await sitesAlsDeCatalogus(p, 100_000);
    await inDelen(p, "sites_erbij", sites);
    const na = await kort(p);
    assert.deepEqual([na.sites, na.laatste, na.sync.gekoppeld, na.sync.blijftHier], [voor.sites + 100_000, sites.at(-1), false, []]);
  } finally {
    await ruimOp(los);
  }
});

test("a program whose list is past what a group keeps joins, syncs the rest and says so once", { timeout: 240_000 }, async () => {
  // 30,000 sites of the form site-N.example.com/pad: about 850 KB, as an older version could make.
  const thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"));
  execFileSync(grooteStaat, [join(thuis, ".local/share/com.ovrand.torvel.desktop"), join(thuis, ".local/state/com.ovrand.torvel.desktop"), "30", "30000"]);
  const c = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres }, thuis);
  try {
    const pa = await open(stand.a);
    const pc = await open(c);
    const eigen = (await pc.roep("sites_lijst")).sites;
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
    assert.equal((await pa.roep("sites_lijst")).sites.includes(eigen[0]), false);
    const hierNu = new Set((await pc.roep("sites_lijst")).sites);
    assert.equal(eigen.every((site) => hierNu.has(site)), true);
    assert.deepEqual((await toasts.alle()).filter((t) => t === melding), [melding]);
    await naarScherm(pc.tab, "Apparaten");
    await pc.tab.getByText(blijftHier).waitFor();
    assert.equal(await pc.tab.getByText("Geen verbinding").count(), 0);
  } finally {
    await ruimOp(c);
  }
});
