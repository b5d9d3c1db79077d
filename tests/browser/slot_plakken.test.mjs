// A paste of any size in the lock screen's add box, through the real program: 100,000 sites go in
// as parts that each fit the page's channel, the box shows how far it got and what it added, and
// the program holds them all. A call past what the channel takes is refused with a sentence that
// says so, and the channel stays open.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.

import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, klepVoor, openPagina, programmaPerBestand, vraag } from "./hoofdhulp.mjs";

const ruim = { timeout: 900_000 };
// Each step waits for what the user would see, as long as a loaded machine may need.
const GEDULD = 600_000;
const TE_GROOT = "Dat is te veel in één keer: Torvel neemt per opdracht hoogstens 1 MB aan. Stuur het in kleinere delen.";

const stand = programmaPerBestand();

// The lock screen, with every state of the channel and every line of the add box recorded from now
// on: such lines go by sooner than a loaded machine may manage to look twice. `voorLaden(tab)`, when
// given, runs before the page loads.
async function openSlot(voorLaden) {
  const { tab, fouten } = await openPagina(stand.context, stand.programma.adressen().hoofd, undefined, voorLaden);
  tab.setDefaultTimeout(GEDULD);
  await vraag(tab, "zet_voorkeur", { naam: "ingewerkt", waarde: true });
  await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click();
  await tab.getByLabel("Voeg een website toe").waitFor();
  await tab.evaluate(() => {
    window.__kanaal = [];
    window.__TORVEL_SCHIL__.opStatus((s) => window.__kanaal.push(s));
    const regels = (window.__regels = []);
    const balken = (window.__balken = []);
    new MutationObserver(() => {
      const regel = document.querySelector(".slot-plak p")?.textContent;
      if (regel && regels.at(-1) !== regel) regels.push(regel);
      const balk = document.querySelector(".slot-plak progress");
      if (balk && balken.at(-1) !== balk.value) balken.push(balk.value);
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  return { tab, fouten };
}

// Pastes `tekst` into the add box as the browser hands a paste to the page.
function plak(tab, tekst) {
  return tab.getByLabel("Voeg een website toe").evaluate((veld, t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    veld.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, tekst);
}

test("a paste of 100,000 sites goes in whole, and the add box shows how far it got", ruim, async () => {
  const { tab, fouten } = await openSlot();
  const sites = Array.from({ length: 100_000 }, (_, i) => `plak-${i}.voorbeeld.nl/een/pad`);
  await plak(tab, sites.join("\n"));
  // Held beside the field, which would take the browser seconds to draw.
  await tab.locator(".slot-plak p", { hasText: "100.000 websites geplakt, klaar om toe te voegen." }).waitFor();
  assert.equal(await tab.getByLabel("Voeg een website toe").inputValue(), "");
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  await tab.locator(".slot-plak p", { hasText: "100.000 nieuwe websites staan op de lijst." }).waitFor();
  await tab.getByText("Voor 100000 websites op deze computer.").waitFor();
  assert.equal(await tab.getByLabel("Voeg een website toe").inputValue(), "");

  const regels = await tab.evaluate(() => window.__regels);
  const bezig = regels.filter((r) => r.startsWith("Bezig met toevoegen: "));
  assert.equal(regels[0], "100.000 websites geplakt, klaar om toe te voegen.");
  assert.equal(bezig[0], "Bezig met toevoegen: 0 van 100.000 websites…");
  assert.equal(regels.at(-1), "100.000 nieuwe websites staan op de lijst.");
  // The bar only ever grows, and it showed a part in before the end.
  const balken = await tab.evaluate(() => window.__balken);
  assert.deepEqual(balken, [...balken].sort((a, b) => a - b));
  assert.ok(balken.some((w) => w > 0 && w < 100_000), `de balk: ${balken}`);
  assert.deepEqual(await tab.evaluate(() => window.__kanaal), ["verbonden"]);
  assert.deepEqual(fouten, []);
  await tab.close();
});

// Text that reaches the add box without a paste, as a drop or as an insertion of the whole text at
// once (what filling it in does), waits beside the field just the same, and goes in in parts.
test("100,000 sites dropped or filled in wait beside the field and go in whole", ruim, async () => {
  const { tab, fouten } = await openSlot();
  const veld = tab.getByLabel("Voeg een website toe");
  const tekst = Array.from({ length: 100_000 }, (_, i) => `vul-${i}.voorbeeld.nl/een/pad`).join(" ");
  const wacht = tab.locator(".slot-plak p", { hasText: "100.000 websites geplakt, klaar om toe te voegen." });

  // A drop as the browser hands it to the page, through its own input.
  const vak = await veld.boundingBox();
  const midden = { x: vak.x + vak.width / 2, y: vak.y + vak.height / 2 };
  const cdp = await tab.context().newCDPSession(tab);
  const data = { items: [{ mimeType: "text/plain", data: tekst }], dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await cdp.send("Input.dispatchDragEvent", { type, ...midden, data });
  await wacht.waitFor();
  assert.equal(await veld.inputValue(), "");
  await tab.getByRole("button", { name: "Laat weg" }).click();
  await wacht.waitFor({ state: "detached" });

  await veld.fill(tekst);
  assert.equal(await veld.inputValue(), "");
  await wacht.waitFor();
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  await tab.locator(".slot-plak p", { hasText: "100.000 nieuwe websites staan op de lijst." }).waitFor();
  assert.ok((await tab.evaluate(() => window.__regels)).some((r) => r.startsWith("Bezig met toevoegen: ")));
  assert.equal((await vraag(tab, "sites_lijst")).ok.sites.filter((s) => s.startsWith("vul-")).length, 100_000);
  assert.deepEqual(fouten, []);
  await tab.close();
});

// Text put into the add box over a selection takes its place, as typing does, however it comes;
// undo after a long text takes back that text, never the typing before it.
test("1,200 sites pasted or filled in over a selection replace it, and undo after a drop takes back the drop", ruim, async () => {
  const { tab, fouten } = await openSlot();
  const veld = tab.getByLabel("Voeg een website toe");
  const sites = (soort) => Array.from({ length: 1200 }, (_, i) => `${soort}-${i}.voorbeeld.nl/een/pad`);
  const wacht = tab.locator(".slot-plak p", { hasText: "1.200 websites geplakt, klaar om toe te voegen." });
  const opLijst = async (soort) => (await vraag(tab, "sites_lijst")).ok.sites.filter((s) => s.startsWith(`${soort}-`) || s.startsWith("getypt")).sort();
  // Taken once the status card counts them.
  const telling = () => tab.evaluate(() => document.querySelector(".slot-stand .onder")?.textContent);
  const voegToe = async () => {
    const voor = await telling();
    await tab.getByRole("button", { name: "Voeg toe" }).click();
    await tab.waitForFunction((voor) => document.querySelector(".slot-stand .onder")?.textContent !== voor, voor);
  };

  // Typed, all of it selected, and a paste of 1,200 over it.
  await veld.click();
  await tab.keyboard.type("getypt-plak.nl");
  await tab.keyboard.press("Control+A");
  await plak(tab, sites("over-plak").join("\n"));
  await wacht.waitFor();
  assert.equal(await veld.inputValue(), "");
  bewaar("slot-plak-over-selectie", await tab.screenshot());
  await voegToe();
  assert.deepEqual(await opLijst("over-plak"), sites("over-plak").sort());

  // Filled in over what the field held (filling selects it all and inserts the text).
  await veld.fill("getypt-vul.nl");
  await veld.fill(sites("over-vul").join(" "));
  await wacht.waitFor();
  assert.equal(await veld.inputValue(), "");
  await voegToe();
  assert.deepEqual(await opLijst("over-vul"), sites("over-vul").sort());

  // Typed, then 1,200 dropped beside it: undo takes back the drop and keeps the typing.
  await veld.click();
  await tab.keyboard.type("getypt.nl");
  const vak = await veld.boundingBox();
  const punt = { x: vak.x + vak.width - 4, y: vak.y + vak.height / 2 };
  const cdp = await tab.context().newCDPSession(tab);
  const data = { items: [{ mimeType: "text/plain", data: sites("over-sleep").join(" ") }], dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await cdp.send("Input.dispatchDragEvent", { type, ...punt, data });
  await wacht.waitFor();
  assert.equal(await veld.inputValue(), "getypt.nl");
  await veld.focus();
  await tab.keyboard.press("Control+Z");
  await wacht.waitFor({ state: "detached" });
  assert.equal(await veld.inputValue(), "getypt.nl");
  assert.deepEqual(fouten, []);
  await tab.close();
});

test("a call past the channel's bound gets a sentence that says so, and the channel stays open", ruim, async () => {
  const { tab, fouten } = await openSlot();
  // Straight through the bridge, and through the add box with one word longer than a message.
  assert.deepEqual(await vraag(tab, "sites_erbij", { invoer: ["x".repeat(1_100_000)] }), { fout: TE_GROOT });
  await tab.getByLabel("Voeg een website toe").fill(`${"a".repeat(1_100_000)}.nl`);
  await tab.getByRole("button", { name: "Voeg toe" }).click();
  // The line beside the field keeps the sentence; the toast may have come and gone by now.
  await tab.locator(".slot-plak p", { hasText: TE_GROOT }).waitFor();
  // The channel is the one it was, and takes the next call.
  assert.deepEqual(await vraag(tab, "sites_erbij", { invoer: ["na-de-weigering.nl"] }), { ok: ["na-de-weigering.nl"] });
  assert.deepEqual(await tab.evaluate(() => window.__kanaal), ["verbonden"]);
  assert.deepEqual(fouten, []);
  await tab.close();
});

// A site typed into the add box while 100,000 go in is the user's next: it stays in the box however
// the add ends, and goes in with the next press. The add's first part is held on its way to the
// program until the typing is done, so that it surely comes while the add runs.
const TIJDENS = [
  {
    hoe: "goes in whole",
    regels: (i) => `tijdens-${i}.voorbeeld.nl/een/pad`,
    regel: "100.000 nieuwe websites staan op de lijst.",
  },
  {
    hoe: "is refused at once",
    // Nothing of it is a website: the program refuses the first part.
    regels: (i) => `!!!-${i}`,
    regel: "Gestopt na 0 van 100.000: 0 nieuwe websites staan op de lijst. Dat is geen website. Probeer iets als youtube.com. 100.000 websites geplakt, klaar om toe te voegen.",
  },
  {
    hoe: "stops at a word past the channel's bound",
    regels: (i) => (i === 99_999 ? `${"a".repeat(1_100_000)}.nl` : `gestopt-${i}.voorbeeld.nl/een/pad`),
    regel: `Gestopt na 99.999 van 100.000: 99.999 nieuwe websites staan op de lijst. ${TE_GROOT} 1 website geplakt, klaar om toe te voegen.`,
  },
];
for (const { hoe, regels, regel } of TIJDENS) {
  test(`a site typed while a paste of 100,000 ${hoe} stays in the add box and goes in next`, ruim, async () => {
    let klep;
    const { tab, fouten } = await openSlot(async (t) => (klep = await klepVoor(t, "sites_erbij")));
    const veld = tab.getByLabel("Voeg een website toe");
    const getypt = `getypt-${TIJDENS.findIndex((c) => c.hoe === hoe)}.voorbeeld.nl`;
    await plak(tab, Array.from({ length: 100_000 }, (_, i) => regels(i)).join("\n"));
    await tab.locator(".slot-plak p", { hasText: "100.000 websites geplakt, klaar om toe te voegen." }).waitFor();

    klep.houd();
    await tab.getByRole("button", { name: "Voeg toe" }).click();
    await klep.wachtend();
    await tab.getByRole("progressbar", { name: "Websites toevoegen" }).waitFor();
    await veld.click();
    await tab.keyboard.type(getypt);
    assert.equal(await veld.inputValue(), getypt);
    klep.laat();

    await tab.locator(".slot-plak p", { hasText: regel }).waitFor();
    await tab.getByRole("progressbar").waitFor({ state: "detached" });
    assert.equal(await veld.inputValue(), getypt);
    // What did not go in waits beside the box; let go, the typed site goes in alone.
    const laatWeg = tab.getByRole("button", { name: "Laat weg" });
    if (await laatWeg.count()) await laatWeg.click();
    const telling = () => document.querySelector(".slot-stand .onder")?.textContent;
    const voor = await tab.evaluate(telling);
    await tab.getByRole("button", { name: "Voeg toe" }).click();
    await tab.waitForFunction((voor) => document.querySelector(".slot-stand .onder")?.textContent !== voor, voor);
    assert.equal(await veld.inputValue(), "");
    assert.ok((await vraag(tab, "sites_lijst")).ok.sites.includes(getypt), `${getypt} staat niet op de lijst`);
    assert.deepEqual(await tab.evaluate(() => window.__kanaal), ["verbonden"]);
    assert.deepEqual(fouten, []);
    await tab.close();
  });
}
