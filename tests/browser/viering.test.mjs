// A collected round celebrated in the real program, collected by the keyboard after a confirmation
// that stood open while the round ended. The round is one minute long (the shortest
// focus length there is), so this file runs beside the others rather than after them.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, programmaPerBestand } from "./hoofdhulp.mjs";

const stand = programmaPerBestand();

test("a round that ends under a dialog is collected by the keyboard after it, celebrated, and the celebration closes by itself", { timeout: 180_000 }, async () => {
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
  // Where the toast and Verder stand at rest, taken as soon as both are there: the toast of the
  // collected round comes with the celebration and lives for only a few seconds.
  await tab.evaluate(() => {
    window.__standen = new Promise((los) => {
      const kijk = new MutationObserver(() => {
        const toast = [...document.querySelectorAll('[role="status"]')].find((t) => t.textContent.startsWith("Ronde geteld"));
        const verder = [...document.querySelectorAll('[role="dialog"] button')].find((k) => k.textContent === "Verder");
        if (!toast || !verder) return;
        kijk.disconnect();
        for (const e of [toast, verder, ...verder.querySelectorAll("*"), verder.parentElement]) e.getAnimations().forEach((a) => a.finish());
        const vak = (e) => {
          const r = e.getBoundingClientRect();
          return { links: r.left, rechts: r.right, boven: r.top, onder: r.bottom };
        };
        los({ toast: vak(toast), verder: vak(verder), tekst: toast.textContent });
      });
      kijk.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
  });
  // The confirmation stays open while the program's heartbeat ends the round beneath it: the
  // action that appears waits for the focus until the confirmation closes, and then has it.
  await tab.getByRole("button", { name: "Doof de vlam" }).click();
  const bevestiging = tab.getByRole("dialog", { name: "De vlam doven?" });
  await bevestiging.waitFor();
  await tab.getByRole("button", { name: "Haal je beloning op" }).waitFor({ timeout: 120_000 });
  assert.equal(await tab.evaluate(() => document.activeElement?.textContent), "Blijf branden");
  await tab.keyboard.press("Escape");
  await bevestiging.waitFor({ state: "detached" });
  assert.equal(await tab.evaluate(() => document.activeElement?.textContent), "Haal je beloning op");
  await tab.keyboard.press("Enter");

  const viering = tab.getByRole("dialog", { name: "+1 ronde" });
  await viering.waitFor();
  assert.equal(await tab.evaluate(() => document.activeElement?.textContent), "Verder");
  // The toast leaves the celebration's Verder free.
  const { toast, verder, tekst } = await tab.evaluate(() => window.__standen);
  assert.equal(tekst, "Ronde geteld. Pauze: 5 minuten.");
  const raakt = toast.links < verder.rechts && verder.links < toast.rechts && toast.boven < verder.onder && verder.boven < toast.onder;
  assert.equal(raakt, false, JSON.stringify({ toast, verder }));
  await viering.getByText("+10 min scroll-tegoed").waitFor({ state: "visible" });
  bewaar("viering-1280x800", await tab.screenshot());
  await viering.waitFor({ state: "detached" });
  await tab.getByText("10 min", { exact: true }).first().waitFor();
  assert.deepEqual(fouten, []);
  await tab.close();
});
