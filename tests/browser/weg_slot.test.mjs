// One road through the whole program, walked as a user would: on a simulated desktop with a game
// and a Chromium-like browser on a news site, the user locks the site and the game, always. The
// guard sends the browser to the signed lock page, which the user opens in headless Chromium; its
// button lights the flame. The game, clicked during the round, goes behind the shield; the
// shield's plain button closes it and leaves the game down. After the round is put out, the game
// clicked again is locked once more, and the shield's own button lights the flame.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { openPagina, vraag } from "./hoofdhulp.mjs";
import { ruimOp, startOpBureau } from "./programma.mjs";

const ruim = { timeout: 480_000 };
const STARTMENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const CHROME = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const BROWSER = "Artikel - Google Chrome";
const SITE = "https://voorbeeld.nl/artikel?id=7";

let gestart;
let context;

before(async () => {
  gestart = await startOpBureau({
    programmas: [
      { pad: "C:\\Spellen\\Spel.exe", naam: "Het Spel" },
      { pad: CHROME, naam: "Google Chrome" },
    ],
    snelkoppelingen: [{ pad: `${STARTMENU}\\Het Spel.lnk`, doel: "C:\\Spellen\\Spel.exe" }],
    processen: [
      { pad: "C:\\Spellen\\Spel.exe", vensters: [{ titel: "Spel" }] },
      {
        pad: CHROME,
        vensters: [{ titel: BROWSER, klasse: "Chrome_WidgetWin_1", browser: { soort: "chromium", adres: SITE } }],
      },
    ],
    voorgrond: BROWSER,
  });
  context = await startChromium();
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

const venster = (verslag, titel) => verslag.vensters.find((v) => v.titel === titel);

test("a locked site ends on the signed lock page that lights the flame; a locked app goes behind the shield, whose buttons work", ruim, async () => {
  const { tab: hoofd, fouten } = await openPagina(context, gestart.adressen().hoofd);
  await vraag(hoofd, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await gestart.zie("the browser shows its site before anything is locked", (v) => venster(v, BROWSER)?.adres === SITE);

  // The lock screen: locked always, the game picked from the programs found, the site typed in.
  await hoofd.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click();
  const bereik = hoofd.getByRole("radiogroup", { name: "Wanneer het slot hier geldt" });
  await bereik.getByRole("radio", { name: /^Altijd/ }).click();
  await bereik.getByRole("radio", { name: /^Altijd/, checked: true }).waitFor();
  await hoofd.getByRole("button", { name: "Kies apps" }).click();
  const kiezer = hoofd.getByRole("dialog", { name: "Kies apps" });
  await kiezer.getByRole("switch", { name: "Het Spel" }).click();
  await kiezer.getByRole("switch", { name: "Het Spel", checked: true }).waitFor();
  await kiezer.getByRole("button", { name: /Klaar/ }).click();
  await hoofd.getByRole("list", { name: "Apps op slot" }).getByText("Het Spel").waitFor();
  await hoofd.getByLabel("Voeg een website toe").fill("voorbeeld.nl");
  await hoofd.getByRole("button", { name: "Voeg toe" }).click();
  await hoofd.getByRole("list", { name: "Eigen websites" }).getByText("voorbeeld.nl").waitFor();

  // The guard rewrites the browser's address bar to the lock page, signed for this site.
  const omgeleid = await gestart.zie("the browser was not sent to the lock page", (v) =>
    venster(v, BROWSER)?.adres?.startsWith("http://127.0.0.1:"),
  );
  const slotAdres = new URL(venster(omgeleid, BROWSER).adres);
  assert.equal(slotAdres.pathname, "/slot");
  assert.equal(slotAdres.searchParams.get("terug"), SITE);
  assert.match(slotAdres.searchParams.get("h"), /^[0-9a-f]{16}$/);
  assert.equal(venster(omgeleid, "Spel").geminimaliseerd, false, "the game was not in front and is left alone");

  // That address in a real browser: at the hearth, locked always, the page offers to light the flame.
  const slotpagina = await context.newPage();
  await slotpagina.goto(slotAdres.href);
  await slotpagina.getByRole("heading", { name: /staat op slot$/ }).waitFor();
  await slotpagina.getByRole("button", { name: /^Ontsteek de vlam · \d+ min$/ }).click();
  await slotpagina.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  await slotpagina.getByRole("button", { name: "Terug naar focus" }).waitFor();
  // The main window, back on its flame screen, shows the round that the lock page lit.
  await hoofd.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Vlam" }).click();
  await hoofd.getByRole("timer", { name: "Resterende tijd" }).waitFor();

  // The user clicks the game during the round: it is minimised and the shield stands in front.
  await gestart.doe({ klik: "Spel" });
  await gestart.zie("the game did not go behind the shield", (v) => v.schild && venster(v, "Spel").geminimaliseerd);
  const { tab: schild, fouten: schildFouten } = await openPagina(context, gestart.adressen().schild, { width: 480, height: 640 });
  const paneel = schild.getByRole("alertdialog");
  await paneel.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  await paneel.getByText(/Het Spel wacht wel tot je ronde klaar is\./).waitFor();
  // Its plain button closes the shield and leaves the game down.
  await paneel.getByRole("button", { name: "Terug naar focus" }).click();
  const terug = await gestart.zie("the shield did not close", (v) => !v.schild);
  assert.equal(venster(terug, "Spel").geminimaliseerd, true);
  assert.equal((await vraag(hoofd, "schild_stand")).ok, null);

  // The round is put out; locked always, the game clicked again goes behind the shield, which now
  // offers to light the flame, and its button does.
  await hoofd.getByRole("button", { name: "Doof de vlam" }).click();
  await hoofd.getByRole("dialog", { name: "De vlam doven?" }).getByRole("button", { name: "Doof de vlam" }).click();
  await hoofd.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
  await gestart.doe({ klik: "Spel" });
  await gestart.zie("the game came back", (v) => venster(v, "Spel").voorgrond || v.schild);
  await gestart.zie("the game did not go behind the shield again", (v) => v.schild && venster(v, "Spel").geminimaliseerd);
  await paneel.getByRole("heading", { name: "Het Spel staat op slot" }).waitFor();
  await paneel.getByRole("button", { name: /^Ontsteek de vlam · \d+ min/ }).click();
  await gestart.zie("the shield did not close after lighting the flame", (v) => !v.schild);
  await hoofd.getByRole("timer", { name: "Resterende tijd" }).waitFor();
  assert.equal((await vraag(hoofd, "beeld")).ok.staat.phase, "burning");

  // The lock page, still open, follows the round as well.
  await slotpagina.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  assert.deepEqual([...fouten, ...schildFouten], []);
});
