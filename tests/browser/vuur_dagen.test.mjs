// A program whose statistics hold a day far ahead, as a clock that once ran 400 days ahead leaves
// them, makes a group and brings its progress; a second program joins. Both are whole programs
// against a real sync service on loopback: nothing of that day stops the first one's queue.

import { test } from "node:test";
import assert from "node:assert/strict";
import { startProgramma, wijzigStaat } from "./programma.mjs";
import { openHoofd, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();

const open = (programma) => openHoofd(stand, programma);

test("a day 400 days ahead in a program's statistics stops nothing of its group", { timeout: 240_000 }, async () => {
  // A's statistics as its clock left them, written into its state file while it is stopped.
  const eerst = await open(stand.a);
  await eerst.roep("hernoem_apparaat", { naam: "Laptop" });
  await eerst.tab.close();
  stand.a.proces.kill("SIGTERM");
  await stand.a.einde;
  const vooruit = new Date(Date.now() + 400 * 86_400_000).toISOString().slice(0, 10);
  const dag = { rounds: 2, aborted: 0, focusMinutes: 50, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 };
  wijzigStaat(stand.a.thuis, (bestand) => {
    bestand.staat.stats = { ...bestand.staat.stats, [vooruit]: dag };
    bestand.staat.totalRounds = 2;
  });
  stand.a = await startProgramma({ TORVEL_SYNC_ADRES: stand.dienst.adres }, stand.a.thuis);
  const pa = await open(stand.a);
  const pb = await open(stand.b);
  await pb.roep("hernoem_apparaat", { naam: "Bureau" });
  assert.deepEqual((await pa.roep("beeld")).staat.stats[vooruit], dag);

  // A makes the group, bringing its progress; B joins by code.
  assert.equal(await pa.roep("maak_vuur"), null);
  await pa.wacht((beeld) => beeld.sync.gekoppeld);
  assert.equal(await pb.roep("vraag_code"), null);
  const { sync } = await pb.wacht((beeld) => beeld.sync.verzoek !== null);
  assert.equal(await pa.roep("keur_code", { code: sync.verzoek.code }), "Bureau");
  await pb.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.verzoek === null);

  // A's queue empties and B counts A's progress, that day included.
  await pa.wacht((beeld) => beeld.sync.wachtend === 0 && beeld.sync.status === "live", 60_000);
  await pb.wacht((beeld) => beeld.staat.totalRounds === 2 && beeld.staat.stats[vooruit]?.rounds === 2, 60_000);

  // A change A makes later reaches B.
  assert.deepEqual(await pa.roep("sites_erbij", { invoer: ["nieuws.nl"] }), ["nieuws.nl"]);
  await pb.wachtSites((lijst) => lijst.sites.includes("nieuws.nl"), 60_000);
  const beeldA = await pa.wacht((beeld) => beeld.sync.wachtend === 0, 60_000);
  assert.deepEqual(beeldA.staat.stats[vooruit], dag, "A's own statistics keep the day");
  assert.equal(beeldA.staat.totalRounds, 2);
});
