// The devices screen against the real program: two programs and one sync service on loopback.
// A admits B by the code B shows, all through the screen, and both lists end with both devices.
// Screenshots of each state at 800×600 and 1280×800 go to TORVEL_SCHERMEN when it names a folder.

import { mkdirSync } from "node:fs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { bewaar, rustig } from "./hoofdhulp.mjs";
import { apparatenScherm, namenInVuur, tweeProgrammasPerBestand } from "./vuurhulp.mjs";

const stand = tweeProgrammasPerBestand();
const MATEN = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];

// The screen in the state that `naam` starts with, at each size (ending at the large one), with
// `zicht` scrolled into view when given, as the screen itself does when the user got there.
async function schermen(p, naam, zicht) {
  await p.tab.locator(`.pagina.apparaten[data-stand="${naam.split("-")[0]}"]`).waitFor();
  for (const maat of MATEN) {
    await p.tab.setViewportSize(maat);
    await zicht?.scrollIntoViewIfNeeded();
    await rustig(p.tab);
    bewaar(`apparaten-${naam}-${maat.width}x${maat.height}`, await p.tab.screenshot());
  }
}

test("a device is admitted by its code through the devices screen", { timeout: 240_000 }, async () => {
  if (process.env.TORVEL_SCHERMEN) mkdirSync(process.env.TORVEL_SCHERMEN, { recursive: true });
  const pa = await apparatenScherm(stand, stand.a, "Werkkamer");
  const pb = await apparatenScherm(stand, stand.b, "Zolder");
  await schermen(pa, "open");

  // B asks to join: the screen shows the code of the snapshot, in letters and as a QR code.
  await pb.tab.getByRole("button", { name: "Sluit aan bij je vuur" }).click();
  await pb.tab.getByRole("heading", { name: "Wacht op goedkeuring" }).waitFor();
  const { code } = (await pb.roep("beeld")).sync.verzoek;
  assert.match(code, /^[A-HJ-NP-Z2-9]{8}$/);
  await pb.tab.getByRole("img", { name: `Code ${code.split("").join(" ")}` }).waitFor();
  await pb.tab.getByRole("img", { name: "QR-code om deze computer aan te sluiten" }).waitFor();
  assert.match(await pb.tab.getByRole("timer").textContent(), /^\s*Nog \d+:\d\d geldig$/);
  await schermen(pb, "wacht", pb.tab.locator(".ap-wacht"));

  // A, in no group yet, types the code as a user would (lower case, with the dash), sees who asks
  // and admits it; admitting starts A's group.
  const veld = pa.tab.getByRole("textbox", { name: "Code van het nieuwe apparaat, acht tekens" });
  await veld.click();
  await pa.tab.keyboard.type(`${code.slice(0, 4)}-${code.slice(4)}`.toLowerCase());
  assert.equal(await veld.inputValue(), code);
  await pa.tab.getByText("Zolder wil aansluiten").waitFor();
  await schermen(pa, "open-gevonden", pa.tab.locator(".ap-gevonden"));
  await pa.tab.getByRole("button", { name: "Laat toe" }).click();
  await pa.tab.getByText("Zolder zit nu in je vuur").waitFor();

  // Both screens turn to the group and list both devices, this computer first.
  await pa.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.apparaten.length === 2);
  await pb.wacht((beeld) => beeld.sync.gekoppeld && beeld.sync.verzoek === null && beeld.sync.apparaten.length === 2);
  assert.deepEqual(await namenInVuur(pa.tab, 2), ["Werkkamer", "Zolder"]);
  assert.deepEqual(await namenInVuur(pb.tab, 2), ["Zolder", "Werkkamer"]);
  await pa.wacht((beeld) => beeld.sync.status === "live");
  await pb.wacht((beeld) => beeld.sync.status === "live");
  await pa.tab.getByText("Alles loopt gelijk").waitFor();
  await pb.tab.getByText("Alles loopt gelijk").waitFor();
  await schermen(pa, "gekoppeld");
  await schermen(pb, "gekoppeld-aangesloten");

  assert.deepEqual([...pa.fouten, ...pb.fouten], []);
});
