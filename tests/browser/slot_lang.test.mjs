// A heavy user's lock screen through the real program: with 10,000 own sites the page draws only
// the rows in the list's box, the last site is reached by scrolling that box as a user does, and
// removing it takes it off the program's list.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { openPagina, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startProgramma } from "./programma.mjs";

const ruim = { timeout: 300_000 };
const VEEL = 10_000;
const SITES = Array.from({ length: VEEL }, (_, i) => `lang-${i}.voorbeeld.nl`);

let gestart;
let context;

before(async () => {
  gestart = await startProgramma();
  context = await startChromium();
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

test("10,000 own sites: few rows drawn, the last one reached by scrolling and removed", ruim, async () => {
  const { tab, fouten } = await openPagina(context, gestart.adressen().hoofd);
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  const { ok: lijst } = await vraag(tab, "sites_erbij", { invoer: SITES });
  assert.equal(lijst.length, VEEL);
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click();
  await tab.getByText(`Voor ${VEEL} websites op deze computer.`).waitFor();

  const eigen = tab.getByRole("list", { name: "Eigen websites" });
  const rijen = eigen.getByRole("listitem");
  await rijen.first().waitFor();
  const getekend = await rijen.count();
  assert.ok(getekend > 0 && getekend < 200, `${getekend} rijen getekend`);
  assert.equal(await rijen.first().getAttribute("aria-setsize"), String(VEEL));
  const laatste = SITES[VEEL - 1];
  assert.equal(await eigen.getByText(laatste, { exact: true }).count(), 0);

  // The wheel over the list scrolls its box until the last row is in view.
  await eigen.hover();
  const knop = eigen.getByRole("button", { name: `Haal ${laatste} van de lijst` });
  for (let i = 0; i < 200 && !(await knop.isVisible()); i++) await tab.mouse.wheel(0, 4000);
  await knop.waitFor();
  assert.ok((await rijen.count()) < 200);
  await knop.click();
  await tab.getByText(`Voor ${VEEL - 1} websites op deze computer.`).waitFor();
  await knop.waitFor({ state: "detached" });
  const { ok } = await vraag(tab, "sites_lijst");
  assert.equal(ok.sites.length, VEEL - 1);
  assert.equal(ok.sites.includes(laatste), false);
  assert.deepEqual(fouten, []);
  await tab.close();
});
