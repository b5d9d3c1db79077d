// The road of two computers with the real sync service, walked as a user walks it through the main
// windows of two whole programs: B asks to join and shows its code, A types it on its devices screen
// and admits B, which starts A's group; a flame lit on A burns on B at once through the live push,
// and put out on B goes out on A the same way; then B leaves and both screens show it. The two push
// delays are measured on the one clock the two pages share, and logged.

import { test } from "node:test";
import assert from "node:assert/strict";
import { apparatenScherm, merkBeeld, naarScherm, namenInVuur, noteerToasts, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();

// Runs `doe`, which clicks on the page `van`, and gives how long after its last click the page
// `naar` received a snapshot with the flame in `fase`: from the user's act on one computer to the
// other computer's screen knowing it.
async function pushduur(van, naar, fase, doe) {
  await van.tab.evaluate(() => {
    window.__klik = null;
    if (window.__klikLuistert) return;
    window.__klikLuistert = true;
    document.addEventListener("click", () => (window.__klik = Date.now()), { capture: true });
  });
  const gezien = await merkBeeld(naar.tab, "staat.phase", fase);
  await doe();
  const daar = await gezien();
  return daar - (await van.tab.evaluate(() => window.__klik));
}

test("two computers join by code, share a round over the live push, and one leaves", { timeout: 300_000 }, async () => {
  const pa = await apparatenScherm(stand, stand.a, "Werkkamer");
  const pb = await apparatenScherm(stand, stand.b, "Zolder");
  const toastsA = await noteerToasts(pa.tab);
  const toastsB = await noteerToasts(pb.tab);

  // B asks to join and shows its code; the user reads it off B's screen.
  await pb.tab.getByRole("button", { name: "Sluit aan bij je vuur" }).click();
  await pb.tab.getByRole("heading", { name: "Wacht op goedkeuring" }).waitFor();
  const letters = await pb.tab.getByRole("img", { name: /^Code / }).getAttribute("aria-label");
  const code = letters.slice("Code ".length).replaceAll(" ", "");
  assert.match(code, /^[A-HJ-NP-Z2-9]{8}$/);

  // A, in no group yet, types it in, sees who asks and admits it: A's group starts with B in it.
  await pa.tab.getByRole("textbox", { name: "Code van het nieuwe apparaat, acht tekens" }).pressSequentially(`${code.slice(0, 4)}-${code.slice(4)}`);
  await pa.tab.getByText("Zolder wil aansluiten").waitFor();
  await pa.tab.getByRole("button", { name: "Laat toe" }).click();
  await pa.tab.getByText("Zolder zit nu in je vuur").waitFor();
  await toastsB.wacht("Aangesloten bij Werkkamer. Je vlam brandt nu op al je apparaten.");

  // Both screens show the group of two, live.
  assert.deepEqual(await namenInVuur(pa.tab, 2), ["Werkkamer", "Zolder"]);
  assert.deepEqual(await namenInVuur(pb.tab, 2), ["Zolder", "Werkkamer"]);
  await pa.tab.locator(".ap-status").getByText("Alles loopt gelijk").waitFor();
  await pb.tab.locator(".ap-status").getByText("Alles loopt gelijk").waitFor();

  // The flame lit on A burns on B, whose user is told where it was lit. While live, B's own sync
  // waits five minutes between passes, so only the push brings it this soon.
  await naarScherm(pa.tab, "Vlam");
  await naarScherm(pb.tab, "Vlam");
  const aan = await pushduur(pa, pb, "burning", () => pa.tab.getByRole("button", { name: /Ontsteek de vlam/ }).click());
  await toastsB.wacht("De vlam brandt. Ontstoken op Werkkamer.");
  await pa.tab.getByRole("timer", { name: "Resterende tijd" }).waitFor();
  await pb.tab.getByRole("timer", { name: "Resterende tijd" }).waitFor();
  // One round, not a second one lit on B: it ends at the same moment on both.
  assert.equal((await pb.roep("beeld")).staat.roundEndsAt, (await pa.roep("beeld")).staat.roundEndsAt);
  console.log(`push: de vlam brandde ${aan} ms na de klik op A ook in het beeld van B`);

  // Put out on B, it goes out on A the same way.
  const uit = await pushduur(pb, pa, "atHearth", async () => {
    await pb.tab.getByRole("button", { name: "Doof de vlam" }).click();
    await pb.tab.getByRole("dialog", { name: "De vlam doven?" }).getByRole("button", { name: "Doof de vlam" }).click();
  });
  await toastsA.wacht("De vlam is gedoofd op Zolder.");
  await pa.tab.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
  await pb.tab.getByRole("button", { name: /Ontsteek de vlam/ }).waitFor();
  console.log(`push: de vlam was ${uit} ms na de klik op B ook in het beeld van A gedoofd`);

  // B leaves: B's screen opens again, told only that it left, and A's group is A alone.
  await naarScherm(pa.tab, "Apparaten");
  await naarScherm(pb.tab, "Apparaten");
  await pb.tab.locator(".ap-einde").getByRole("button", { name: "Verlaat dit vuur" }).click();
  await pb.tab.getByRole("dialog", { name: "Dit vuur verlaten?" }).getByRole("button", { name: "Verlaat dit vuur" }).click();
  const verlaten = "Deze computer heeft je vuur verlaten. Wat hier staat blijft staan.";
  await toastsB.wacht(verlaten);
  await pb.tab.getByRole("heading", { name: "Eén vlam op al je apparaten" }).waitFor();
  assert.deepEqual(await namenInVuur(pa.tab, 1), ["Werkkamer"]);
  await pa.tab.locator(".ap-status").getByText("Je vuur brandt").waitFor();
  await pa.tab.getByText("Nog alleen deze computer. Laat hieronder een apparaat toe.").waitFor();
  const naAansluiten = await toastsB.alle();
  assert.deepEqual(naAansluiten.slice(naAansluiten.indexOf("De vlam brandt. Ontstoken op Werkkamer.")), [
    "De vlam brandt. Ontstoken op Werkkamer.",
    "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.",
    verlaten,
  ]);

  assert.deepEqual([...pa.fouten, ...pb.fouten], []);
});
