// The vault with an opening time whose minutes lie outside the day, in the whole program. The
// settings screen never makes one, but a call of the command, a state file or another device can:
// such an opening time would come round on another day than the program looks for it on, so it
// would never open and the vault would stay shut for good, refusing every way out. It does not
// count: the vault falls back to sums, the opening time stays stored as it came, the settings
// screen says why, and the default settings can be taken back. Through the command and through a
// state file written while the program was stopped.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";
import { metProgramma, openPagina, vraag } from "./hoofdhulp.mjs";
import { wijzigStaat } from "./programma.mjs";

const ruim = { timeout: 600_000 };
const ELKE_DAG = [1, 2, 3, 4, 5, 6, 7];
// Minutes before the day, days on, and far either way.
const WAARDEN = [
  [-55, -40],
  [3000, 3060],
  [1_000_000_000, 1_000_000_060],
  [-1_000_000_000, -999_999_940],
];
const WAAROM = "Begin of eind ligt buiten de dag (00:00 tot 23:59). Deze openingstijd telt nu niet mee.";

const kluisMet = ([startMinuut, eindMinuut]) => ({
  slotModus: "schema",
  uitweg: "kluis",
  tijdvakken: [{ id: "buiten", dagen: ELKE_DAG, startMinuut, eindMinuut }],
});

async function beeld(tab) {
  const { ok, fout } = await vraag(tab, "beeld");
  assert.equal(fout, undefined);
  return ok;
}

// The vault fell back and promises no opening; the opening time is kept as it came.
function valtTerug(b, [startMinuut, eindMinuut], waarde) {
  assert.equal(b.staat.config.uitweg, "sommen", waarde);
  assert.equal(b.staat.config.slotModus, "schema", waarde);
  assert.deepEqual(b.staat.config.tijdvakken, [{ id: "buiten", dagen: ELKE_DAG, startMinuut, eindMinuut }], waarde);
  assert.equal(b.slot.kluisDicht, false, waarde);
  assert.equal(b.slot.volgendTijdvakStart, null, waarde);
}

// The default settings taken back are answered ok and are what the program then holds.
async function standaardTerug(tab, waarde) {
  assert.deepEqual(await vraag(tab, "wijzig_config", { config: {} }), { ok: null }, waarde);
  const config = (await beeld(tab)).staat.config;
  assert.equal(config.slotModus, "verdienen", waarde);
  assert.equal(config.uitweg, "sommen", waarde);
  assert.deepEqual(config.tijdvakken, [], waarde);
}

async function naarInstellingen(tab) {
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Instellingen" }).click();
}

test("an opening time outside the day, sent with the command: the vault falls back and the defaults come back", ruim, async () => {
  await metProgramma(async ({ context, programma }) => {
    const { tab, fouten } = await openPagina(context, programma().adressen().hoofd);
    await naarInstellingen(tab);
    for (const minuten of WAARDEN) {
      const waarde = minuten.join("..");
      assert.deepEqual(await vraag(tab, "wijzig_config", { config: kluisMet(minuten) }), { ok: null }, waarde);
      valtTerug(await beeld(tab), minuten, waarde);
      await tab.getByRole("listitem", { name: "Openingstijd 1" }).getByText(WAAROM).waitFor();
      await standaardTerug(tab, waarde);
    }
    assert.deepEqual(fouten, []);
  });
});

test("an opening time outside the day in the state file: the vault falls back, the file keeps it, the defaults come back", ruim, async () => {
  await metProgramma(async ({ context, programma, herstart }) => {
    const pad = join(programma().thuis, ".local/share/com.ovrand.torvel.desktop/torvel.json");
    // A first change writes the state file.
    const eerste = await openPagina(context, programma().adressen().hoofd);
    await vraag(eerste.tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
    for (const minuten of WAARDEN) {
      const waarde = minuten.join("..");
      for (const tab of context.pages()) await tab.close();
      programma().proces.kill("SIGTERM");
      await programma().einde;
      wijzigStaat(programma().thuis, (bestand) => Object.assign(bestand.staat.config, kluisMet(minuten)));
      await herstart();
      const { tab, fouten } = await openPagina(context, programma().adressen().hoofd);
      valtTerug(await beeld(tab), minuten, waarde);
      await naarInstellingen(tab);
      await tab.getByRole("listitem", { name: "Openingstijd 1" }).getByText(WAAROM).waitFor();
      // Saved again (the preference above), the file still holds the opening time as it was.
      const bewaard = JSON.parse(readFileSync(pad, "utf8")).staat.config;
      assert.equal(bewaard.uitweg, "sommen", waarde);
      assert.deepEqual(bewaard.tijdvakken, kluisMet(minuten).tijdvakken, waarde);
      await standaardTerug(tab, waarde);
      assert.deepEqual(fouten, []);
    }
  });
});
