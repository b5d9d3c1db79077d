// A list far past what a window was built for, through the real program: a state file with
// 400,000 sites of 91 characters (a domain with a path, as a published block list holds them).
// The main window opens, shows the list and removes a site, and the program stores the removal.
// The snapshots of such a list are large and the page is slow to take them in: the channel waits
// for the page instead of giving up on it.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { openPagina, programmaPerBestand, vraag } from "./hoofdhulp.mjs";

const ruim = { timeout: 900_000 };
// Each step waits for what the user would see, as long as a loaded machine may need.
const GEDULD = 600_000;
const AANTAL = 400_000;
const site = (i) => {
  const begin = `site-${String(i).padStart(6, "0")}.voorbeeld-lijst.nl/`;
  return begin + "p".repeat(91 - begin.length);
};

// The program writes its state file once; the list goes into it while it is stopped.
const stand = programmaPerBestand((bestand) => {
  bestand.bureaublad.sites = Array.from({ length: AANTAL }, (_, i) => site(i));
});

test("a state file with 400,000 sites opens a working main window that removes one", ruim, async () => {
  assert.equal(site(AANTAL - 1).length, 91);
  const gestart = stand.programma;
  const { tab, fouten } = await openPagina(stand.context, gestart.adressen().hoofd);
  tab.setDefaultTimeout(GEDULD);
  // The channel's states from here on: it must never be lost.
  await tab.evaluate(() => {
    window.__kanaal = [];
    window.__TORVEL_SCHIL__.opStatus((s) => window.__kanaal.push(s));
  });
  const { fout } = await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  assert.equal(fout, undefined);
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click();
  await tab.getByText(`Voor ${AANTAL} websites op deze computer.`).waitFor();

  const eigen = tab.getByRole("list", { name: "Eigen websites" });
  const knop = eigen.getByRole("button", { name: `Haal ${site(0)} van de lijst` });
  await knop.click();
  await tab.getByText(`Voor ${AANTAL - 1} websites op deze computer.`).waitFor();
  await knop.waitFor({ state: "detached" });
  await eigen.getByRole("button", { name: `Haal ${site(1)} van de lijst` }).waitFor();
  assert.deepEqual(await tab.evaluate(() => window.__kanaal), ["verbonden"]);
  assert.deepEqual(fouten, []);
  await tab.close();

  // Stored: the program's own file holds the list without the site.
  gestart.proces.kill("SIGTERM");
  await gestart.einde;
  const bestand = JSON.parse(readFileSync(join(gestart.thuis, ".local/share/com.ovrand.torvel.desktop/torvel.json"), "utf8"));
  assert.equal(bestand.bureaublad.sites.length, AANTAL - 1);
  assert.equal(bestand.bureaublad.sites[0], site(1));
});
