// Settings and quitting, walked as a user walks them through the real program: the settings
// changed on their screen, Torvel stopped from there and started again on the same home, the
// settings back and at work; then a round lit, during which stopping is refused and closing the
// window only hides it, and after which stopping ends the program and loses nothing. The round is
// one minute long, the shortest focus length there is.

import { test } from "node:test";
import assert from "node:assert/strict";
import { kortsteFocusduur, metProgramma, neemOp, opgenomen, openPagina, vraag, wachtOpBeeld, wachtOpZichtbaar } from "./hoofdhulp.mjs";

const WEIGERING = "Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.";

// The main window of the program running now, and a way to its screens by the rail.
async function hoofd(p) {
  const h = await openPagina(p.context, p.programma().adressen().hoofd);
  const rail = h.tab.getByRole("navigation", { name: "Schermen" });
  return { ...h, rail, scherm: (naam) => rail.getByRole("button", { name: naam, exact: true }).click() };
}

// "Stop Torvel" at the bottom of the settings screen.
async function stopTorvel(tab) {
  await tab.getByRole("button", { name: "Stop Torvel" }).click();
}

// Stopped by the user: the program ends by itself, with exit code 0.
async function eindigtZelf(p) {
  let klok;
  const draaitNog = new Promise((los) => (klok = setTimeout(() => los("draait na een minuut nog"), 60_000)));
  const einde = await Promise.race([p.programma().einde, draaitNog]);
  clearTimeout(klok);
  assert.deepEqual(einde, { code: 0, signaal: null });
}

const schakelaar = (tab, naam) => tab.getByRole("switch", { name: naam });
const keuze = (tab, groep, waarde) => tab.getByRole("radiogroup", { name: groep }).getByRole("radio", { name: waarde });

test("settings survive a restart, and quitting waits for the round", { timeout: 480_000 }, async () => {
  await metProgramma(async (p) => {
    // Past the onboarding, the settings changed on their screen.
    let { tab, fouten, scherm } = await hoofd(p);
    await tab.getByRole("button", { name: "Sla over" }).click();
    await scherm("Instellingen");
    await kortsteFocusduur(tab);
    await keuze(tab, "Korte pauze", "10").click();
    await keuze(tab, "Lange pauze", "30").click();
    const dagdoel = tab.getByRole("group", { name: "Dagdoel" });
    await dagdoel.getByRole("button", { name: "Meer" }).click();
    await dagdoel.getByRole("button", { name: "Meer" }).click();
    await dagdoel.getByText("6 rondes").waitFor();
    await keuze(tab, "Scroll-tijd per ronde", "15").click();
    await schakelaar(tab, "Zwevende vlam").click();
    await schakelaar(tab, "Meldingen").click();
    await schakelaar(tab, "Sneltoets Ctrl + Alt + F").click();
    await schakelaar(tab, "Start bij inloggen").click();
    await tab.getByRole("switch", { name: "Start bij inloggen", checked: true }).waitFor();
    const gezet = (b) =>
      b.staat.config.focusMinutes === 1 &&
      b.staat.config.shortBreakMinutes === 10 &&
      b.staat.config.longBreakMinutes === 30 &&
      b.staat.config.dailyGoal === 6 &&
      b.staat.config.earnMinutes === 15 &&
      b.voorkeuren.zwevendeVlam &&
      !b.voorkeuren.meldingen &&
      !b.voorkeuren.sneltoets;
    await wachtOpBeeld(tab, gezet);

    // No round burns: stopping ends the program.
    assert.deepEqual(fouten, []);
    await stopTorvel(tab);
    await eindigtZelf(p);
    await tab.close();

    // Started again on the same home: every setting is back on its screen, and at work.
    await p.herstart();
    ({ tab, fouten, scherm } = await hoofd(p));
    await tab.getByRole("button", { name: /Ontsteek de vlam\s*1 minuten focus/ }).waitFor();
    await tab.getByRole("img", { name: "0 van 6 rondes vandaag" }).waitFor();
    await tab.getByText("Je afleiding staat op slot. Eén gehaalde ronde = 15 minuten scroll-tijd.").waitFor();
    await scherm("Instellingen");
    await tab.getByRole("group", { name: "Focusduur: fijn afstellen" }).getByText("1 min", { exact: true }).waitFor();
    assert.equal(await tab.getByRole("radiogroup", { name: "Focusduur" }).getByRole("radio", { checked: true }).count(), 0);
    for (const [groep, waarde] of [["Korte pauze", "10"], ["Lange pauze", "30"], ["Scroll-tijd per ronde", "15"]]) {
      assert.equal(await keuze(tab, groep, waarde).getAttribute("aria-checked"), "true", groep);
    }
    await tab.getByRole("group", { name: "Dagdoel" }).getByText("6 rondes").waitFor();
    for (const [naam, aan] of [["Zwevende vlam", "true"], ["Meldingen", "false"], ["Sneltoets Ctrl + Alt + F", "false"]]) {
      assert.equal(await schakelaar(tab, naam).getAttribute("aria-checked"), aan, naam);
    }
    await tab.getByRole("switch", { name: "Start bij inloggen", checked: true, disabled: false }).waitFor();

    // A round burns: stopping is refused, start at login stays on, and the floating flame (a
    // setting kept over the restart) shows.
    await scherm("Vlam");
    await tab.getByRole("button", { name: /Ontsteek de vlam\s*1 minuten focus/ }).click();
    await tab.getByRole("timer", { name: "Resterende tijd" }).waitFor();
    await scherm("Instellingen");
    await neemOp(tab, '[role="status"].waarschuwing');
    await stopTorvel(tab);
    await opgenomen(tab, WEIGERING);
    await tab.getByText("Uitzetten kan na je ronde. Zonder Torvel is er na een herstart geen slot.").waitFor();
    assert.equal(await schakelaar(tab, "Start bij inloggen").isDisabled(), true);
    const mini = await openPagina(p.context, p.programma().adressen().mini, { width: 168, height: 196 });
    await wachtOpZichtbaar(mini.tab, "mini", true);

    // Closing the main window hides it; the program runs on, and the floating flame brings it back.
    await mini.tab.getByRole("button", { name: "Open Torvel" }).click();
    await wachtOpZichtbaar(tab, "hoofd", true);
    await tab.getByRole("button", { name: "Sluit", exact: true }).click();
    await wachtOpZichtbaar(tab, "hoofd", false);
    await mini.tab.getByRole("button", { name: "Open Torvel" }).click();
    await wachtOpZichtbaar(tab, "hoofd", true);
    assert.equal(p.programma().proces.exitCode, null);
    assert.ok((await vraag(tab, "beeld")).ok);

    // The heartbeat ends the round; from then on stopping ends the program.
    await scherm("Vlam");
    await tab.getByRole("button", { name: "Haal je beloning op" }).waitFor({ timeout: 150_000 });
    await wachtOpZichtbaar(mini.tab, "mini", false);
    await scherm("Instellingen");
    await tab.getByRole("switch", { name: "Start bij inloggen", checked: true, disabled: false }).waitFor();
    assert.deepEqual([...fouten, ...mini.fouten], []);
    await stopTorvel(tab);
    await eindigtZelf(p);
    await mini.tab.close();
    await tab.close();

    // Nothing was lost by stopping: the round still waits to be collected.
    await p.herstart();
    ({ tab, fouten } = await hoofd(p));
    await tab.getByRole("button", { name: "Haal je beloning op" }).waitFor();
    await tab.getByText("+15 min wacht op je").waitFor();
    assert.deepEqual(fouten, []);
    await tab.close();
  });
});
