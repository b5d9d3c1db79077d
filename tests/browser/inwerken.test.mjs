// The first run through the real program: skipped at once, and walked to its end; neither comes
// back after a restart. Screenshots of every step at two window sizes go to TORVEL_SCHERMEN.

import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { bewaar, metProgramma, openPagina, rustig, snijdbaarKanaal, wachtOpBeeld } from "./hoofdhulp.mjs";

const ruim = { timeout: 240_000 };

const open = (context, programma, maat) => openPagina(context, programma.adressen().hoofd, maat);

const vraag = (tab, naam, args) => tab.evaluate(([n, a]) => window.__TORVEL_SCHIL__.invoke(n, a), [naam, args]);

async function geenInwerkenNaHerstart(p) {
  await p.herstart();
  const { tab, fouten } = await open(p.context, p.programma());
  await tab.getByRole("navigation", { name: "Schermen" }).waitFor();
  assert.equal(await tab.getByRole("button", { name: "Sla over" }).count(), 0);
  assert.deepEqual(fouten, []);
  await tab.close();
}

test("Sla over on the first step leaves the block list alone and does not come back", ruim, async () => {
  await metProgramma(async (p) => {
    const { tab, fouten } = await open(p.context, p.programma());
    const voor = await vraag(tab, "beeld");
    const sitesVoor = (await vraag(tab, "sites_lijst")).sites;
    assert.equal(voor.voorkeuren.ingewerkt, false);
    await tab.getByRole("heading", { name: "Focus wordt een ritueel" }).waitFor();
    await tab.getByRole("button", { name: "Sla over" }).click();
    await tab.getByRole("navigation", { name: "Schermen" }).waitFor();
    const na = await vraag(tab, "beeld");
    assert.equal(na.voorkeuren.ingewerkt, true);
    assert.deepEqual((await vraag(tab, "sites_lijst")).sites, sitesVoor);
    assert.deepEqual(fouten, []);
    await tab.close();
    await geenInwerkenNaHerstart(p);
  });
});

test("the full walk puts the chosen sites on the lock, starts at login and lights the first flame", ruim, async () => {
  await metProgramma(async (p) => {
    const { tab, fouten } = await open(p.context, p.programma());
    const stap = async (titel, knop, naam) => {
      await tab.getByRole("region", { name: titel }).waitFor();
      await rustig(tab);
      bewaar(`inwerken-${naam}-1280x800`, await tab.screenshot());
      await tab.getByRole("button", { name: knop }).click();
    };
    await stap("Focus wordt een ritueel", "Hoe werkt het?", "welkom");
    await stap("Zo werkt het", "Kies wat op slot gaat", "werking");
    await tab.getByRole("button", { name: "Instagram", pressed: true }).waitFor();
    // One more than the five chosen at first, so the choice is the user's own.
    await tab.getByRole("button", { name: "Facebook", pressed: false }).click();
    await stap("Kies wat op slot gaat", "Zet 6 websites op slot", "slot");
    await stap("Blijf erbij", "Bijna klaar", "blijf");
    await tab.getByRole("region", { name: "Eén vlam op al je apparaten" }).waitFor();
    assert.equal(await tab.getByRole("button", { name: "Sla over" }).count(), 0);
    await stap("Eén vlam op al je apparaten", /Ontsteek je eerste vlam/, "telefoon");

    await tab.getByRole("navigation", { name: "Schermen" }).waitFor();
    await tab.getByRole("timer", { name: "Resterende tijd" }).waitFor();
    const b = await vraag(tab, "beeld");
    assert.equal(b.staat.phase, "burning");
    const sites = (await vraag(tab, "sites_lijst")).sites;
    for (const site of ["instagram.com", "tiktok.com", "youtube.com", "x.com", "reddit.com", "facebook.com"]) assert.ok(sites.includes(site), site);
    assert.equal(await vraag(tab, "autostart_staat"), true);
    assert.ok(existsSync(join(p.programma().thuis, ".config", "autostart")));
    await vraag(tab, "doof");
    assert.deepEqual(fouten, []);
    await tab.close();
    await geenInwerkenNaHerstart(p);
  });
});

test("every step at 800×600, going back by Escape", ruim, async () => {
  await metProgramma(async (p) => {
    const { tab, fouten } = await open(p.context, p.programma(), { width: 800, height: 600 });
    const namen = [
      ["welkom", "Focus wordt een ritueel"],
      ["werking", "Zo werkt het"],
      ["slot", "Kies wat op slot gaat"],
      ["blijf", "Blijf erbij"],
      ["telefoon", "Eén vlam op al je apparaten"],
    ];
    for (const [i, [naam, titel]] of namen.entries()) {
      await tab.getByRole("region", { name: titel }).waitFor();
      await rustig(tab);
      bewaar(`inwerken-${naam}-800x600`, await tab.screenshot());
      if (i + 1 < namen.length) await tab.keyboard.press(naam === "blijf" ? "Escape" : "Enter");
      if (naam === "blijf") {
        await tab.getByRole("region", { name: "Kies wat op slot gaat" }).waitFor();
        await tab.keyboard.press("Enter");
        await tab.getByRole("region", { name: "Blijf erbij" }).waitFor();
        await tab.keyboard.press("Enter");
      }
    }
    await tab.getByRole("button", { name: "Eerst rondkijken" }).click();
    await tab.getByRole("navigation", { name: "Schermen" }).waitFor();
    assert.equal((await vraag(tab, "beeld")).staat.phase, "atHearth");
    assert.deepEqual(fouten, []);
    await tab.close();
  });
});

test("while Torvel is out of reach the step and its choice stay, by key and by a refused command", ruim, async () => {
  await metProgramma(async (p) => {
    const tab = await p.context.newPage();
    await tab.setViewportSize({ width: 1280, height: 800 });
    const fouten = [];
    tab.on("pageerror", (f) => fouten.push(`pagina: ${f.message}`));
    const { snijd, herstel } = await snijdbaarKanaal(tab);
    await tab.goto(p.programma().adressen().hoofd);
    await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden");
    await tab.getByRole("button", { name: "Hoe werkt het?" }).click();
    await tab.getByRole("button", { name: "Kies wat op slot gaat" }).click();
    const slot = tab.getByRole("region", { name: "Kies wat op slot gaat" });
    await slot.waitFor();
    const knop = tab.getByRole("button", { name: "Zet 5 websites op slot" });
    const gekozen = () => tab.getByRole("button", { pressed: true }).count();

    // Pressed at once after the cut, long before the notice: the command is refused, the step
    // stays and says so. (A click in the page itself: no waiting on the way there.)
    await snijd();
    await knop.evaluate((k) => k.click());
    await tab.getByRole("alert").filter({ hasText: "Je websites staan nog niet op slot." }).waitFor();
    assert.equal(await slot.count(), 1);
    assert.equal(await gekozen(), 5);

    // With the notice shown the buttons are disabled, and Enter does what they do: nothing.
    const melding = tab.getByRole("alert").filter({ hasText: "Torvel is niet bereikbaar." });
    await melding.waitFor();
    assert.equal(await knop.isDisabled(), true);
    await tab.keyboard.press("Enter");
    await tab.keyboard.press("Enter");
    await tab.keyboard.press("Escape");
    assert.equal(await slot.count(), 1);
    bewaar("inwerken-onbereikbaar-1280x800", await tab.screenshot());

    herstel();
    await melding.waitFor({ state: "detached" });
    assert.equal(await gekozen(), 5);
    assert.deepEqual((await vraag(tab, "sites_lijst")).sites, []);
    await tab.keyboard.press("Enter");
    await tab.getByRole("region", { name: "Blijf erbij" }).waitFor();
    const sites = (await vraag(tab, "sites_lijst")).sites;
    for (const site of ["instagram.com", "tiktok.com", "youtube.com", "x.com", "reddit.com"]) assert.ok(sites.includes(site), site);
    assert.deepEqual(fouten, []);
    await tab.close();
  });
});

test("while Torvel hangs the user may go back, and the answer that comes later leaves them where they are", ruim, async () => {
  await metProgramma(async (p) => {
    const { tab, fouten } = await open(p.context, p.programma());
    await tab.getByRole("button", { name: "Hoe werkt het?" }).click();
    await tab.getByRole("button", { name: "Kies wat op slot gaat" }).click();
    const knop = tab.getByRole("button", { name: "Zet 5 websites op slot" });
    await knop.waitFor();
    // Every step the page shows from now on, however briefly.
    await tab.evaluate(() => {
      const gezien = (window.__stappen = []);
      const kijk = () => {
        const stap = document.querySelector("[data-stap]")?.getAttribute("data-stap");
        if (stap && gezien.at(-1) !== stap) gezien.push(stap);
      };
      new MutationObserver(kijk).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-stap"] });
      kijk();
    });
    const stappen = () => tab.evaluate(() => window.__stappen);

    // Stopped, not gone: the channel stays open and the call waits for an answer.
    const proces = p.programma().proces;
    proces.kill("SIGSTOP");
    try {
      await knop.click();
      await tab.waitForFunction(() => [...document.querySelectorAll("button")].some((b) => b.textContent.includes("Zet 5 websites op slot") && b.disabled));
      await tab.keyboard.press("Escape");
      await tab.getByRole("region", { name: "Zo werkt het" }).waitFor();
      await tab.getByRole("button", { name: "Terug" }).click();
      await tab.getByRole("region", { name: "Focus wordt een ritueel" }).waitFor();
    } finally {
      proces.kill("SIGCONT");
    }

    // The answer reaches the page before the answer to its next call, on the same channel.
    await wachtOpBeeld(tab, (b) => b.bureaublad.sitesAantal > 0);
    await tab.waitForFunction(
      () => document.querySelector("[data-stap]")?.getAttribute("data-stap") !== "welkom" || [...document.querySelectorAll("button")].some((b) => b.textContent === "Hoe werkt het?" && !b.disabled),
    );
    assert.deepEqual(await stappen(), ["slot", "werking", "welkom"]);

    // Back on the step, it shows what the answer did, and its button goes on.
    await tab.getByRole("button", { name: "Hoe werkt het?" }).click();
    await tab.getByRole("button", { name: "Kies wat op slot gaat" }).click();
    await tab.getByText("5 websites op slot", { exact: true }).waitFor();
    await knop.click();
    await tab.getByRole("region", { name: "Blijf erbij" }).waitFor();
    assert.deepEqual(await stappen(), ["slot", "werking", "welkom", "werking", "slot", "blijf"]);
    const sites = (await vraag(tab, "sites_lijst")).sites;
    for (const site of ["instagram.com", "tiktok.com", "youtube.com", "x.com", "reddit.com"]) assert.ok(sites.includes(site), site);
    assert.deepEqual(fouten, []);
    await tab.close();
  });
});
