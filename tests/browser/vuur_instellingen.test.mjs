// Settings past what a group keeps, with whole programs and the real sync service: a state file
// with 1,200 opening times (an older version or a restore makes one) takes a change of the focus
// length in no group and in a group. In a group the settings then stay on this computer: the other
// device keeps its own while everything else still reaches it, and a window opened later says so.
// One opening time more is still refused: the list is full.
//
// TORVEL_PROGRAMMA names the program and TORVEL_DIENST the service (default: the ones in build/).

import { randomUUID } from "node:crypto";
import { test } from "node:test";
import assert from "node:assert/strict";
import { vraag } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma, wijzigStaat } from "./programma.mjs";
import { koppelTwee, naarScherm, openHoofd, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();
const open = (programma) => openHoofd(stand, programma);

const ELKE_DAG = [1, 2, 3, 4, 5, 6, 7];
// As the settings screen makes them: about 125 KB, past the 64 KB a group keeps of the settings.
const VEEL = Array.from({ length: 1200 }, () => ({ id: randomUUID(), dagen: ELKE_DAG, startMinuut: 600, eindMinuut: 700 }));
const VOL = "Je lijst met openingstijden is vol: haal er eerst een paar weg voordat je er meer toevoegt.";
const BLIJFT_HIER = "De instellingen van deze computer zijn door de vele openingstijden te groot om te delen; ze blijven op deze computer.";

// Closes the tab `p` on `programma`, stops it, gives its state file the 1,200 opening times and
// starts it again under the same home; resolves with the new run.
async function metVeelOpeningstijden(programma, p, extra = {}) {
  await p.tab.close();
  programma.proces.kill("SIGTERM");
  await programma.einde;
  wijzigStaat(programma.thuis, (bestand) => {
    bestand.staat.config.tijdvakken = VEEL;
  });
  return startProgramma(extra, programma.thuis);
}

// Each change answered ok and then held by the program, the opening times untouched.
async function neemtAan(p, wijziging) {
  const { staat } = await p.roep("beeld");
  assert.deepEqual(await vraag(p.tab, "wijzig_config", { config: { ...staat.config, ...wijziging } }), { ok: null });
  const na = (await p.roep("beeld")).staat.config;
  assert.deepEqual({ ...na, tijdvakken: na.tijdvakken.length }, { ...staat.config, ...wijziging, tijdvakken: VEEL.length });
}

async function weigertEenMeer(p) {
  const { staat } = await p.roep("beeld");
  const meer = { ...staat.config, tijdvakken: [...staat.config.tijdvakken, { id: randomUUID(), dagen: ELKE_DAG, startMinuut: 720, eindMinuut: 735 }] };
  const { fout } = await vraag(p.tab, "wijzig_config", { config: meer });
  assert.match(fout, new RegExp(VOL));
  assert.equal((await p.roep("beeld")).staat.config.tijdvakken.length, VEEL.length);
}

test("in no group, settings with 1,200 opening times take a new focus length and daily goal", { timeout: 240_000 }, async () => {
  let los = await startProgramma();
  try {
    const eerst = await open(los);
    await eerst.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true }); // writes the state file
    los = await metVeelOpeningstijden(los, eerst);
    const p = await open(los);
    await neemtAan(p, { focusMinutes: 120 });
    await neemtAan(p, { dailyGoal: 12 });
    await weigertEenMeer(p);
    assert.deepEqual((await p.roep("beeld")).sync.blijftHier, []);
  } finally {
    await ruimOp(los);
  }
});

test("in a group, settings past what it keeps take a change and stay here, and a window opened later says so", { timeout: 300_000 }, async () => {
  const pa = await open(stand.a);
  const pb = await open(stand.b);
  await koppelTwee(pa, pb);
  const voorB = (await pb.roep("beeld")).staat.config;

  stand.a = await metVeelOpeningstijden(stand.a, pa, { TORVEL_SYNC_ADRES: stand.dienst.adres });
  const a = await open(stand.a);
  await a.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.blijftHier.includes("config"), 60_000);
  await neemtAan(a, { focusMinutes: 120 });
  await weigertEenMeer(a);

  // Everything else still reaches the other device, which keeps its own settings.
  assert.equal(await a.roep("start_ronde", {}), null);
  const b = await pb.wacht((beeld) => beeld.staat.phase === "burning", 60_000);
  assert.deepEqual(b.staat.config, voorB);
  assert.deepEqual(b.sync.blijftHier, []);
  assert.deepEqual((await a.roep("beeld")).sync.blijftHier, ["config"]);

  // A window opened later says the settings stay here, and no longer counts them as shared.
  const later = await open(stand.a);
  await naarScherm(later.tab, "Apparaten");
  await later.tab.getByText(BLIJFT_HIER).waitFor();
  await later.tab.getByText("De instellingen van deze computer, zolang ze te groot zijn").waitFor();
  assert.equal(await later.tab.getByText("Alles loopt gelijk").count(), 0);
  assert.equal(await later.tab.getByText("Je instellingen", { exact: true }).count(), 0);
  await later.tab.getByText("De slot-lijst van je computer").waitFor();
});
