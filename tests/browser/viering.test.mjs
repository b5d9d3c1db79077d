// A collected round celebrated in the real program. The round is one minute long (the shortest
// focus length there is), so this file runs beside the others rather than after them.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, programmaPerBestand } from "./hoofdhulp.mjs";

const stand = programmaPerBestand();

test("a collected round is celebrated, and the celebration closes by itself", { timeout: 180_000 }, async () => {
  const tab = await stand.context.newPage();
  await tab.setViewportSize({ width: 1280, height: 800 });
  const fouten = [];
  tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
  tab.on("console", (b) => b.type() === "error" && fouten.push(`console: ${b.text()}`));
  await tab.goto(stand.programma.adressen().hoofd);
  await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
  await tab.evaluate(async () => {
    const schil = window.__TORVEL_SCHIL__;
    await schil.invoke("zet_voorkeur", { naam: "ingewerkt", waarde: true });
    const { staat } = await schil.invoke("beeld");
    await schil.invoke("wijzig_config", { config: { ...staat.config, focusMinutes: 1 } });
  });
  await tab.getByRole("button", { name: /Ontsteek de vlam\s*1 minuten focus/ }).click();
  await tab.getByRole("timer", { name: "Resterende tijd" }).waitFor();
  // The program's heartbeat ends the round when its minute is up.
  await tab.getByRole("button", { name: "Haal je beloning op" }).click({ timeout: 120_000 });

  const viering = tab.getByRole("dialog", { name: "+1 ronde" });
  await viering.waitFor();
  assert.equal(await tab.evaluate(() => document.activeElement?.textContent), "Verder");
  await viering.getByText("+10 min scroll-tegoed").waitFor({ state: "visible" });
  bewaar("viering-1280x800", await tab.screenshot());
  await viering.waitFor({ state: "detached", timeout: 10_000 });
  await tab.getByText("10 min", { exact: true }).first().waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});
