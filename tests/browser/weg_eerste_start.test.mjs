// The first start, walked as a user walks it through the real program: a fresh home, the
// onboarding, the rhythm and the floating flame set on the settings screen, a round lit and seen
// burning in the main window and in the floating flame, collected once the program's heartbeat has
// ended it, and the celebration and the credit it brings. The round is one minute long, the
// shortest focus length there is.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, kortsteFocusduur, metProgramma, neemOp, opgenomen, openPagina, vraag, wachtOpZichtbaar, zichtbaar } from "./hoofdhulp.mjs";

const MINI = { width: 168, height: 196 };

// Waits until the text of the element `selector` is no longer `oud`: a countdown that ticks.
async function tiktVerder(tab, selector, oud) {
  await tab.waitForFunction(([s, o]) => document.querySelector(s).textContent !== o, [selector, oud]);
}

test("first start: onboarding, a short round lit, burning in both windows, collected and celebrated", { timeout: 480_000 }, async () => {
  await metProgramma(async (p) => {
    const adressen = p.programma().adressen();
    const { tab, fouten } = await openPagina(p.context, adressen.hoofd);

    // The onboarding, with the websites it chooses at first.
    const stap = async (titel, knop) => {
      await tab.getByRole("region", { name: titel }).waitFor();
      await tab.getByRole("button", { name: knop }).click();
    };
    await stap("Focus wordt een ritueel", "Hoe werkt het?");
    await tab.getByText("25 minuten focus. Breek je af, dan dooft hij en begint je reeks opnieuw.").waitFor();
    await stap("Zo werkt het", "Kies wat op slot gaat");
    await stap("Kies wat op slot gaat", "Zet 5 websites op slot");
    await stap("Blijf erbij", "Bijna klaar");
    await stap("Eén vlam op al je apparaten", "Eerst rondkijken");

    // The shell, with the onboarding's choice on the flame screen.
    const rail = tab.getByRole("navigation", { name: "Schermen" });
    await rail.waitFor();
    await tab.getByRole("button", { name: /Slot · 5 websites/ }).waitFor();
    await tab.getByText("Nog geen scroll-tegoed").waitFor();

    // The settings: the shortest round, and the floating flame switched on.
    await rail.getByRole("button", { name: "Instellingen" }).click();
    await kortsteFocusduur(tab);
    assert.equal(await tab.getByRole("group", { name: "Focusduur: fijn afstellen" }).getByRole("button", { name: "Minder" }).isDisabled(), true);
    await tab.getByRole("switch", { name: "Zwevende vlam" }).click();
    await tab.getByRole("switch", { name: "Zwevende vlam", checked: true }).waitFor();

    // The floating flame waits, hidden, until a round burns.
    const mini = await openPagina(p.context, adressen.mini, MINI);
    await mini.tab.locator(".mini-tijd").filter({ hasText: "Klaar" }).waitFor();
    assert.equal(await zichtbaar(mini.tab, "mini"), false);

    // Lit on the flame screen: it burns in the main window and in the floating flame.
    await rail.getByRole("button", { name: "Vlam" }).click();
    await tab.getByRole("button", { name: /Ontsteek de vlam\s*1 minuten focus/ }).click();
    const timer = tab.getByRole("timer", { name: "Resterende tijd" });
    await timer.waitFor();
    assert.equal(await tab.locator(".vlam-status").textContent(), "Focus · de vlam brandt");
    assert.match(await timer.textContent(), /^(1:00|0:[0-5]\d)$/);
    await tiktVerder(tab, '[role="timer"]', await timer.textContent());
    await wachtOpZichtbaar(mini.tab, "mini", true);
    const minitijd = mini.tab.locator(".mini-tijd");
    await minitijd.filter({ hasText: /^(1:00|0:[0-5]\d)$/ }).waitFor();
    await tiktVerder(mini.tab, ".mini-tijd", await minitijd.textContent());
    bewaar("weg-brandt-hoofd", await tab.screenshot());
    bewaar("weg-brandt-mini", await mini.tab.screenshot({ omitBackground: true }));

    // The heartbeat ends the round when its minute is up; the floating flame goes away.
    await tab.getByRole("button", { name: "Haal je beloning op" }).waitFor({ timeout: 150_000 });
    await tab.getByText("+10 min wacht op je").waitFor();
    await minitijd.filter({ hasText: "Klaar" }).waitFor();
    await wachtOpZichtbaar(mini.tab, "mini", false);

    // Collected: the celebration, which closes by itself, and the credit on the flame screen.
    // Its lines light up one after another (class `viering-aan`) before it closes by itself.
    await neemOp(tab, "#viering-tekst .viering-aan");
    await tab.getByRole("button", { name: "Haal je beloning op" }).click();
    const viering = tab.getByRole("dialog", { name: "+1 ronde" });
    await viering.waitFor();
    bewaar("weg-viering", await tab.screenshot());
    assert.deepEqual(await opgenomen(tab, "Nog 3 rondes tot je dagdoel"), ["+1 ronde", "+10 min scroll-tegoed", "Nog 3 rondes tot je dagdoel"]);
    await viering.waitFor({ state: "detached", timeout: 30_000 });
    await tab.getByRole("button", { name: "Scroll-tegoed: 10 minuten. Klik om te verzilveren." }).waitFor();
    await tab.getByRole("button", { name: /10 min\s*scroll-tegoed verdiend/ }).waitFor();
    await tab.getByText("1 ronde vandaag", { exact: true }).waitFor();
    await tab.getByRole("img", { name: "1 van 4 rondes vandaag" }).waitFor();
    await tab.getByRole("button", { name: "Start volgende ronde" }).waitFor();
    const { ok: beeld } = await vraag(tab, "beeld");
    assert.equal(beeld.staat.tegoedSeconds, 600);
    assert.equal(beeld.staat.totalRounds, 1);
    bewaar("weg-tegoed", await tab.screenshot());

    assert.deepEqual([...fouten, ...mini.fouten], []);
    await mini.tab.close();
    await tab.close();
  });
});
