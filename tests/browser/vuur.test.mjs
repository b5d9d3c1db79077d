// Two whole programs in one device group, through a real sync service on loopback: each program
// runs under a home of its own and is pointed at the service with TORVEL_SYNC_ADRES. The commands
// travel through each program's page channel, as the devices screen sends them.

import { test } from "node:test";
import assert from "node:assert/strict";
import { merkBeeld, openTab, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();

const open = (programma) => openTab(stand, programma);

test("two programs form a group, share a round at once, rename and part", { timeout: 240_000 }, async () => {
  const pa = await open(stand.a);
  const pb = await open(stand.b);
  await pb.roep("hernoem_apparaat", { naam: "Zolder" });

  // A creates the group; B asks for a code and A admits it; B's poller joins.
  assert.equal(await pa.roep("maak_vuur"), null);
  await pa.wacht((beeld) => beeld.sync.gekoppeld);
  assert.equal(await pb.roep("vraag_code"), null);
  const { sync } = await pb.wacht((beeld) => beeld.sync.verzoek !== null);
  assert.equal(await pa.roep("bekijk_code", { code: sync.verzoek.code.toLowerCase() }).then((x) => x.naam), "Zolder");
  assert.equal(await pa.roep("keur_code", { code: sync.verzoek.code }), "Zolder");
  await pb.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.verzoek === null);

  // Both hear the group live.
  await pa.wacht((beeld) => beeld.sync.status === "live" && beeld.sync.apparaten.length === 2);
  await pb.wacht((beeld) => beeld.sync.status === "live" && beeld.sync.apparaten.length === 2);

  // Renaming B shows on A.
  await pb.roep("hernoem_apparaat", { naam: "Bureau" });
  await pa.wacht((beeld) => beeld.sync.apparaten.some((x) => !x.ik && x.naam === "Bureau"));

  // A one-minute round on A; its collection reaches B's snapshot through the push (the periodic
  // sync would wait five minutes while live, so a minute's wait is a bound on a failure only, and
  // the delay is logged, not judged: a loaded machine is slow).
  const { staat } = await pa.roep("beeld");
  await pa.roep("wijzig_config", { config: { ...staat.config, focusMinutes: 1 } });
  assert.equal(await pa.roep("start_ronde"), null);
  await pb.wacht((beeld) => beeld.staat.phase === "burning", 60_000);
  await pa.wacht((beeld) => beeld.staat.phase === "awaitingHearth", 120_000);
  const voor = (await pb.roep("beeld")).staat.totalRounds;
  // When each page's snapshot first counts the collected round, on the one clock of this machine.
  const geteldA = await merkBeeld(pa.tab, "staat.totalRounds", voor + 1);
  const geteldB = await merkBeeld(pb.tab, "staat.totalRounds", voor + 1);
  assert.equal(await pa.roep("haal_binnen"), null);
  const [gepubliceerd, gezien] = [await geteldA(60_000), await geteldB(60_000)];
  console.log(`push: de ronde stond ${gezien - gepubliceerd} ms na haar publicatie op A in het beeld van B`);

  // A removes B; B is back to no group.
  const beeldA = await pa.roep("beeld");
  const idB = beeldA.sync.apparaten.find((x) => !x.ik).id;
  assert.equal(await pa.roep("verwijder_apparaat", { apparaat: idB }), null);
  const beeldB = await pb.wacht((beeld) => !beeld.sync.gekoppeld, 60_000);
  assert.equal(beeldB.sync.status, "uit");
  await pa.wacht((beeld) => beeld.sync.apparaten.length === 1);
});
