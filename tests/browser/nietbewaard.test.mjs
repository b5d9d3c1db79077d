// Saving fails from the program's very first publish, before any page listens: the data folder
// holds a folder where the state file's temporary copy goes. A main window opened after that still
// says that nothing is saved, keeps saying so through a change, and stops once a save works.

import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startChromium } from "./chromium.mjs";
import { openPagina, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const NIET_BEWAARD = "Je wijzigingen worden nu niet bewaard: Torvel kan zijn gegevensbestand niet schrijven. Torvel blijft het proberen.";

test("a window opened while saving fails says so, through a change, until a save works", { timeout: 240_000 }, async () => {
  const thuis = mkdtempSync(join(tmpdir(), "torvel-thuis-"));
  const blokkade = join(thuis, ".local/share/com.ovrand.torvel.desktop/torvel.tmp");
  mkdirSync(blokkade, { recursive: true, mode: 0o700 });
  let programma = null;
  let context = null;
  try {
    programma = await startProgramma({}, thuis);
    context = await startChromium(mkdtempSync(join(thuis, "chromium-")));
    const { tab, fouten } = await openPagina(context, programma.adressen().hoofd);
    const waarschuwing = tab.getByRole("alert").filter({ hasText: NIET_BEWAARD });

    // The first start: the onboarding, with the warning over it.
    await tab.getByRole("region", { name: "Focus wordt een ritueel" }).waitFor();
    await waarschuwing.waitFor();

    // A change is answered, and the window keeps saying it is not saved.
    assert.deepEqual(await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true }), { ok: null });
    await tab.getByRole("navigation", { name: "Schermen" }).waitFor();
    assert.equal(await waarschuwing.count(), 1);

    // The way is free again: the next save works and the warning goes.
    rmSync(blokkade, { recursive: true });
    await waarschuwing.waitFor({ state: "detached" });
    assert.deepEqual(fouten, []);
  } finally {
    await context?.close();
    await ruimOp(programma);
    rmSync(thuis, { recursive: true, force: true });
  }
});
