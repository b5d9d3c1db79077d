// Removing own sites from the keyboard on the lock screen, through the real program: after each
// removal the focus is on the next row's remove button (the previous row's after the last), so
// Enter after Enter keeps removing, and never falls back to the page.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { test } from "node:test";
import assert from "node:assert/strict";
import { openPagina, programmaPerBestand, vraag } from "./hoofdhulp.mjs";

const SITES = Array.from({ length: 200 }, (_, i) => `focus-${i}.voorbeeld.nl`);
const stand = programmaPerBestand();

const gefocust = (tab) => tab.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);
const weg = (site) => `Haal ${site} van de lijst`;

test("Enter on a site's remove button removes it and moves the focus to the next row's", { timeout: 180_000 }, async () => {
  const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd);
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  assert.equal((await vraag(tab, "sites_erbij", { invoer: SITES })).ok.length, SITES.length);
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click();
  const eigen = tab.getByRole("list", { name: "Eigen websites" });

  // Two in the middle, one after the other, from the keyboard alone.
  await eigen.getByRole("button", { name: weg(SITES[3]) }).focus();
  for (const [site, volgende] of [[SITES[3], SITES[4]], [SITES[4], SITES[5]]]) {
    await tab.keyboard.press("Enter");
    await eigen.getByText(site, { exact: true }).waitFor({ state: "detached" });
    await tab.waitForFunction((naam) => document.activeElement?.getAttribute("aria-label") === naam, weg(volgende));
  }

  // The last one: the focus goes to the row before it.
  const laatste = eigen.getByRole("button", { name: weg(SITES.at(-1)) });
  await eigen.hover();
  for (let i = 0; i < 100 && !(await laatste.isVisible()); i++) await tab.mouse.wheel(0, 4000);
  await laatste.focus();
  await tab.keyboard.press(" ");
  await laatste.waitFor({ state: "detached" });
  await tab.waitForFunction((naam) => document.activeElement?.getAttribute("aria-label") === naam, weg(SITES.at(-2)));
  assert.equal(await gefocust(tab), weg(SITES.at(-2)));
  assert.deepEqual(fouten, []);
});
