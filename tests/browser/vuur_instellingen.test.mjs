// Settings past what a group keeps, with whole programs and the real sync service: a state file
// with 1,200 opening times (an older version or a restore makes one) takes a change of the focus
// length and a moved opening time, whatever its digits, in no group and in a group. Starting a group
// keeps them whole: they stay on this computer, the other device keeps its own while everything
// else still reaches it, and the devices screen says so. One opening time more is still refused:
// the list is full.
//
// TORVEL_PROGRAMMA names the program and TORVEL_DIENST the service (default: the ones in build/).

import { randomUUID } from "node:crypto";
import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma, wijzigStaat } from "./programma.mjs";
import { koppelTwee, naarScherm, noteerToasts, openHoofd, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();
const open = (programma) => openHoofd(stand, programma);

const ELKE_DAG = [1, 2, 3, 4, 5, 6, 7];
// As the settings screen makes them: about 125 KB, past the 64 KB a group keeps of the settings. The
// first is 09:00-10:00 on Monday to Wednesday.
const VEEL = Array.from({ length: 1200 }, (_, i) =>
  i === 0
    ? { id: randomUUID(), dagen: [2, 3, 4], startMinuut: 540, eindMinuut: 600 }
    : { id: randomUUID(), dagen: ELKE_DAG, startMinuut: 600, eindMinuut: 700 },
);
const VOL = "Je lijst met openingstijden is vol: haal er eerst een paar weg voordat je er meer toevoegt.";
const KLUIS_VAN_HET_VUUR =
  "Je instellingen worden weer gedeeld: de kluis van je vuur is dicht, dus je slot en openingstijden zijn nu zoals op je andere apparaten.";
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

// The first opening time changed by `wijzig` (given a copy), answered ok and then held by the
// program with all the others.
async function neemtEersteAan(p, wijzig) {
  const { staat } = await p.roep("beeld");
  const tijdvakken = [{ ...staat.config.tijdvakken[0] }, ...staat.config.tijdvakken.slice(1)];
  wijzig(tijdvakken[0]);
  assert.deepEqual(await vraag(p.tab, "wijzig_config", { config: { ...staat.config, tijdvakken } }), { ok: null });
  assert.deepEqual((await p.roep("beeld")).staat.config, { ...staat.config, tijdvakken });
  return tijdvakken[0];
}

async function weigertEenMeer(p) {
  const { staat } = await p.roep("beeld");
  const meer = { ...staat.config, tijdvakken: [...staat.config.tijdvakken, { id: randomUUID(), dagen: ELKE_DAG, startMinuut: 720, eindMinuut: 735 }] };
  const { fout } = await vraag(p.tab, "wijzig_config", { config: meer });
  assert.match(fout, new RegExp(VOL));
  assert.equal((await p.roep("beeld")).staat.config.tijdvakken.length, VEEL.length);
}

test("in no group, settings with 1,200 opening times take a new focus length, daily goal and a moved opening time", { timeout: 240_000 }, async () => {
  let los = await startProgramma();
  try {
    const eerst = await open(los);
    await eerst.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true }); // writes the state file
    los = await metVeelOpeningstijden(los, eerst);
    const p = await open(los);
    await neemtAan(p, { focusMinutes: 120 });
    await neemtAan(p, { dailyGoal: 12 });
    // Later hours take more digits, and a day more a few bytes: nothing is added all the same.
    await neemtEersteAan(p, (vak) => Object.assign(vak, { startMinuut: 17 * 60, eindMinuut: 18 * 60 }));
    await neemtEersteAan(p, (vak) => Object.assign(vak, { dagen: [2, 3, 4, 5] }));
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

// A (with the 1,200) admits B into the group that admitting makes, or joins the group B made; A
// then has B's round, and so B's settings from the group too.
const koppelingen = [
  ["admitting a device into a new group", (pa, pb) => koppelTwee(pa, pb, { maakVuur: false })],
  ["joining a group", (pa, pb) => koppelTwee(pb, pa)],
];
for (const [hoe, koppel] of koppelingen) {
  test(`${hoe} keeps settings past what a group keeps whole, and both devices keep their own`, { timeout: 300_000 }, async () => {
    let a = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    const b = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres });
    try {
      const eerst = await open(a);
      await eerst.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true }); // writes the state file
      a = await metVeelOpeningstijden(a, eerst, { TORVEL_SYNC_ADRES: stand.dienst.adres });
      const pa = await open(a);
      await neemtAan(pa, { focusMinutes: 120 });
      const verzet = await neemtEersteAan(pa, (vak) => Object.assign(vak, { startMinuut: 8 * 60, eindMinuut: 9 * 60 }));
      const voorA = (await pa.roep("beeld")).staat.config;
      const pb = await open(b);
      const { staat } = await pb.roep("beeld");
      await pb.roep("wijzig_config", { config: { ...staat.config, dailyGoal: 6 } });
      const voorB = (await pb.roep("beeld")).staat.config;

      await koppel(pa, pb);
      await pb.wacht((beeld) => beeld.sync.status !== "bezig", 60_000);
      assert.equal(await pb.roep("start_ronde", {}), null);
      const na = await pa.wacht((beeld) => beeld.staat.phase === "burning", 60_000);
      assert.deepEqual(na.staat.config, voorA);
      assert.equal(na.staat.config.tijdvakken.length, VEEL.length);
      assert.deepEqual(na.staat.config.tijdvakken[0], verzet);
      assert.equal(na.staat.config.focusMinutes, 120);
      assert.deepEqual(na.sync.blijftHier, ["config"]);
      const nb = await pb.roep("beeld");
      assert.deepEqual(nb.staat.config, voorB);
      assert.deepEqual(nb.sync.blijftHier, []);

      await naarScherm(pa.tab, "Apparaten");
      await pa.tab.getByText(BLIJFT_HIER).waitFor();
    } finally {
      await ruimOp(a);
      await ruimOp(b);
    }
  });
}

// Minutes after local midnight, `verschuiving` minutes from now, as the programs on this computer count them.
function minuutVanaf(verschuiving) {
  const nu = new Date();
  return (((nu.getHours() * 60 + nu.getMinutes() + verschuiving) % 1440) + 1440) % 1440;
}

// Polls the snapshots of `paginas` until `klopt` holds for all of them together; resolves with them.
async function wachtOpAlle(paginas, klopt, ms = 120_000) {
  const einde = Date.now() + ms;
  for (;;) {
    const beelden = await Promise.all(paginas.map((p) => p.roep("beeld")));
    if (klopt(beelden)) return beelden;
    if (Date.now() > einde) {
      throw new Error(`wachten duurde te lang: ${JSON.stringify(beelden.map((b) => ({ ...b.staat.config, tijdvakken: b.staat.config.tijdvakken.length, blijftHier: b.sync.blijftHier })))}`);
    }
    await new Promise((r) => setTimeout(r, 200));
  }
}

test("settings that stayed here and are trimmed to fit rejoin the group without opening its vault or undoing a later change", { timeout: 600_000 }, async () => {
  const adres = { TORVEL_SYNC_ADRES: stand.dienst.adres };
  let a = await startProgramma(adres);
  const b = await startProgramma(adres);
  const c = await startProgramma(adres);
  try {
    // A, before it joins: focus 120 and 1,200 opening times, one of them now, so that a vault of
    // them would be open.
    const eerst = await open(a);
    await eerst.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true }); // writes the state file
    a = await metVeelOpeningstijden(a, eerst, adres);
    const pa = await open(a);
    const nu = { id: randomUUID(), dagen: ELKE_DAG, startMinuut: minuutVanaf(-120), eindMinuut: minuutVanaf(240) };
    const eigen = [nu, ...VEEL.slice(1)];
    const { staat } = await pa.roep("beeld");
    assert.deepEqual(await vraag(pa.tab, "wijzig_config", { config: { ...staat.config, focusMinutes: 120, tijdvakken: eigen } }), { ok: null });

    // B and C share a group; A joins it and keeps its own settings.
    const pb = await open(b);
    const pc = await open(c);
    await koppelTwee(pb, pc);
    await koppelTwee(pb, pa, { maakVuur: false });
    await pa.wacht((beeld) => beeld.sync.blijftHier.includes("config"), 60_000);

    // After that C sets focus 40 and B closes the vault: schema, the vault as the way out and one
    // opening time that is not now.
    const zet = async (p, wijziging) => {
      const { staat: s } = await p.roep("beeld");
      assert.deepEqual(await vraag(p.tab, "wijzig_config", { config: { ...s.config, ...wijziging } }), { ok: null });
    };
    await zet(pc, { focusMinutes: 40 });
    await pb.wacht((beeld) => beeld.staat.config.focusMinutes === 40, 60_000);
    const ander = [{ id: randomUUID(), dagen: ELKE_DAG, startMinuut: minuutVanaf(600), eindMinuut: minuutVanaf(660) }];
    await zet(pb, { slotModus: "schema", uitweg: "kluis", tijdvakken: ander });
    await pb.wacht((beeld) => beeld.slot.kluisDicht, 60_000);
    await pc.wacht((beeld) => beeld.slot.kluisDicht, 60_000);
    // A took the vault's mode and way out, and kept its own opening times, so its own vault is open.
    const voor = await pa.wacht((beeld) => beeld.staat.config.uitweg === "kluis", 60_000);
    assert.equal(voor.staat.config.tijdvakken.length, VEEL.length);
    assert.equal(voor.slot.kluisDicht, false);
    assert.deepEqual(voor.sync.blijftHier, ["config"]);

    // A trims its opening times to 300, keeping the one that is now.
    const toasts = await noteerToasts(pa.tab);
    await zet(pa, { tijdvakken: eigen.slice(0, 300) });

    // Once the three agree again, the vault the group closed is closed on each, and C's focus stands.
    const beelden = await wachtOpAlle([pa, pb, pc], (bs) =>
      bs[0].sync.blijftHier.length === 0 &&
      bs.every((x) => JSON.stringify(x.staat.config) === JSON.stringify(bs[0].staat.config)),
    );
    for (const [naam, beeld] of [["A", beelden[0]], ["B", beelden[1]], ["C", beelden[2]]]) {
      const { focusMinutes, tijdvakken } = beeld.staat.config;
      assert.deepEqual(
        { kluisDicht: beeld.slot.kluisDicht, focusMinutes, tijdvakken: tijdvakken.length > 1 ? `${tijdvakken.length} openingstijden` : tijdvakken },
        { kluisDicht: true, focusMinutes: 40, tijdvakken: ander },
        naam,
      );
    }
    // A's user is told once that its own settings gave way.
    await toasts.wacht(KLUIS_VAN_HET_VUUR);
    assert.equal((await toasts.alle()).filter((t) => t === KLUIS_VAN_HET_VUUR).length, 1);
  } finally {
    await ruimOp(a);
    await ruimOp(b);
    await ruimOp(c);
  }
});

// A computer whose settings stay on it earns credit by its own settings while its group's lock asks
// sums. Its flame screen offers its own lock's way out while the group's vault is open; once the
// group closes the vault, the screen shows the vault, opening at the group's opening time, and no
// credit to spend, and the command refuses it as the screen says.
test("a computer whose settings stay on it shows its group's closed vault, and its own lock while that vault is open", { timeout: 300_000 }, async () => {
  const adres = { TORVEL_SYNC_ADRES: stand.dienst.adres };
  let a = await startProgramma(adres);
  const b = await startProgramma(adres);
  try {
    const eerst = await open(a);
    await eerst.roep("zet_voorkeur", { naam: "ingewerkt", waarde: true }); // writes the state file
    a = await metVeelOpeningstijden(a, eerst, adres);
    const pa = await open(a);
    const pb = await open(b);
    await koppelTwee(pb, pa);
    await pa.wacht((beeld) => beeld.sync.blijftHier.includes("config"), 60_000);
    const zet = async (p, wijziging) => {
      const { staat } = await p.roep("beeld");
      assert.deepEqual(await vraag(p.tab, "wijzig_config", { config: { ...staat.config, ...wijziging } }), { ok: null });
    };
    // The group's lock by opening times, with sums; A's user then makes A's own lock earn credit.
    await zet(pb, { slotModus: "schema", uitweg: "sommen" });
    await pa.wacht((beeld) => beeld.staat.config.slotModus === "schema", 60_000);
    await neemtAan(pa, { slotModus: "verdienen" });
    await naarScherm(pa.tab, "Vlam");
    const zij = pa.tab.locator(".vlam-zij");
    // Its own lock: shut until credit opens it.
    await zij.getByText("Nog geen scroll-tegoed").waitFor();
    await pa.tab.getByRole("button", { name: "Scroll-tegoed: 0 minuten. Klik om te verzilveren." }).waitFor();

    // B closes the group's vault, with an opening time that is not now.
    const opening = { id: randomUUID(), dagen: ELKE_DAG, startMinuut: minuutVanaf(600), eindMinuut: minuutVanaf(660) };
    await zet(pb, { uitweg: "kluis", tijdvakken: [opening] });
    const dicht = await pa.wacht((beeld) => beeld.slot.sleutelBlokkade?.soort === "kluis", 60_000);
    assert.equal(dicht.staat.config.slotModus, "verdienen");
    assert.equal(dicht.staat.config.tijdvakken.length, VEEL.length);
    assert.equal(dicht.slot.reden.soort, "gesloten");
    const om = await pa.tab.evaluate((t) => `${String(new Date(t).getHours()).padStart(2, "0")}:${String(new Date(t).getMinutes()).padStart(2, "0")}`, dicht.slot.reden.open);
    await zij.getByText("Kluis dicht", { exact: true }).waitFor();
    await zij.getByText(new RegExp(`^Open om (morgen )?${om}\\. Geen sleutel, dat was de afspraak\\.$`)).waitFor();
    assert.equal(await pa.tab.getByRole("button", { name: /Scroll-tegoed/ }).count(), 0);
    assert.equal(await zij.getByText("Nog geen scroll-tegoed").count(), 0);
    const { fout } = await vraag(pa.tab, "start_scroll", { minuten: 5 });
    assert.equal(fout, "Daar is nu geen tegoed voor.");
    bewaar("vuur-kluis-bindt-hier", await pa.tab.screenshot());
  } finally {
    await ruimOp(a);
    await ruimOp(b);
  }
});
