// The lock page in headless Chromium, served by the whole program (build/app/torvel) on its own
// loopback port: the texts and the flame, the buttons, the resting state, and a hostile name and
// return address in the query, which must show as text and run nothing.
//
// TORVEL_PROGRAMMA names the program (default: the one in build/), CHROMIUM the browser.
// TORVEL_SCHERMAFDRUK, when set, is a folder for a screenshot of the page.

import { createHmac } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import assert from "node:assert/strict";
import { startChromium } from "./chromium.mjs";
import { ruimOp, startProgramma, wisselDatamap } from "./programma.mjs";

const ruim = { timeout: 120_000 };
const NIET_BEWAARD = "Deze wijziging is niet bewaard: je gegevensmap is weggehaald of in gebruik bij een ander Torvel-programma.";

let gestart;
let context;
let hoofd;
let poort;
let geheim;

// The signature the program puts in a lock-page address.
function handtekening(soort, naam, terug) {
  return createHmac("sha256", geheim).update(`${soort}\0${naam}\0${terug}`).digest("hex").slice(0, 16);
}

function slotAdres({ soort = "slot", naam, terug = "", h = handtekening(soort, naam, terug) }) {
  const vraag = new URLSearchParams({ soort, naam });
  if (terug) vraag.set("terug", terug);
  vraag.set("h", h);
  return `http://127.0.0.1:${poort}/slot?${vraag}`;
}

async function wachtOpPoort(thuis) {
  const log = join(thuis, ".local/share/com.ovrand.torvel.desktop/torvel.log");
  for (let i = 0; i < 600; i++) {
    try {
      const gevonden = /slotpagina op poort (\d+)/.exec(readFileSync(log, "utf8"));
      if (gevonden) return Number(gevonden[1]);
    } catch {
      // not written yet
    }
    await new Promise((los) => setTimeout(los, 50));
  }
  throw new Error("the program logged no lock-page port");
}

async function roep(opdracht, args = {}) {
  return hoofd.evaluate(([o, a]) => window.__TORVEL_SCHIL__.invoke(o, a), [opdracht, args]);
}

// A fresh tab with the lock page at `adres`; `verzoeken` collects the API requests it makes.
async function open(adres) {
  const pagina = await context.newPage();
  const verzoeken = [];
  pagina.on("request", (v) => {
    if (new URL(v.url()).pathname.startsWith("/api/")) verzoeken.push(v);
  });
  pagina.on("dialog", (d) => d.dismiss());
  await pagina.goto(adres);
  return { pagina, verzoeken };
}

before(async () => {
  gestart = await startProgramma();
  poort = await wachtOpPoort(gestart.thuis);
  const html = await (await fetch(`http://127.0.0.1:${poort}/slot`)).text();
  geheim = /const GEHEIM = "([0-9a-f]{32})";/.exec(html)?.[1];
  assert.ok(geheim, "the page carries no lock secret");
  context = await startChromium();
  hoofd = await context.newPage();
  await hoofd.goto(gestart.adres);
  await hoofd.waitForFunction(() => window.__TORVEL_SCHIL__ && window.__TORVEL_BRUG__?.status === "verbonden");
});

// Each test starts from an unlit flame, locked during rounds only, with the main page alone open,
// also when the one before it failed half way.
afterEach(async () => {
  for (const pagina of context?.pages() ?? []) if (pagina !== hoofd) await pagina.close();
  if (!gestart?.gestopt) {
    await roep("doof").catch(() => {});
    await roep("zet_bereik", { bereik: "ronde" }).catch(() => {});
  }
});

after(async () => {
  await context?.close();
  await ruimOp(gestart);
});

test("a burning round: the texts, the flame and its ring, the font; the plain button rests", ruim, async () => {
  await roep("start_ronde");
  const { pagina, verzoeken } = await open(slotAdres({ naam: "YouTube", terug: "https://www.youtube.com/watch?v=1" }));
  await pagina.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  assert.match(await pagina.locator("#onder").textContent(), /YouTube wacht wel tot je ronde klaar is\./);
  assert.equal(await pagina.title(), "De vlam brandt · Torvel");
  const knop = pagina.getByRole("button", { name: "Terug naar focus" });
  await knop.waitFor();
  assert.equal(await pagina.locator("#actie").isHidden(), true);

  // The flame and the ring are drawn: their canvases hold painted pixels. A busy machine may
  // take a while to show the first frames, so this waits for them rather than a fixed time.
  // Painted pixels of the flame and of the ring, or null while one holds no more than `minstens`.
  const geverfd = (minstens) => {
    const n = ["vlam", "ring"].map((id) => {
      const c = document.getElementById(id);
      const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let geteld = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) geteld++;
      return geteld;
    });
    return n.every((x) => x > minstens) ? n : null;
  };
  await pagina.waitForFunction(geverfd, 1000);
  const [vlam, ring] = await pagina.evaluate(geverfd, -1);
  assert.ok(vlam > 1000, `flame: ${vlam} painted pixels`);
  assert.ok(ring > 1000, `ring: ${ring} painted pixels`);
  assert.equal(await pagina.evaluate(() => document.fonts.check("800 30px Nunito")), true);
  assert.equal(await pagina.evaluate(async () => (await document.fonts.load("800 30px Nunito")).length > 0), true);
  if (process.env.TORVEL_SCHERMAFDRUK) {
    await pagina.screenshot({ path: join(process.env.TORVEL_SCHERMAFDRUK, "slotpagina.png") });
  }
  assert.ok(verzoeken.length >= 1);
  assert.ok(verzoeken.every((v) => v.url().includes(`t=${geheim}`)));

  await knop.click();
  await pagina.getByRole("heading", { name: "Goed bezig" }).waitFor();
  assert.equal(new URL(pagina.url()).pathname, "/rust");
  assert.equal(await pagina.locator("#primair").isHidden(), true);

  // Reloading the resting page shows its text at once and asks the program nothing.
  const voor = verzoeken.length;
  await pagina.reload();
  await pagina.getByRole("heading", { name: "Goed bezig" }).waitFor();
  await pagina.waitForTimeout(2500);
  assert.equal(verzoeken.length, voor);
  await pagina.close();
  await roep("doof");
});

test("the action button acts once per click, and an open lock follows only a signed address", ruim, async () => {
  // Locked always, at the hearth, no credit: the page offers to light the flame.
  await roep("zet_bereik", { bereik: "altijd" });
  const { pagina, verzoeken } = await open(slotAdres({ naam: "YouTube", terug: `http://127.0.0.1:${poort}/rust?terug` }));
  const ontsteek = pagina.getByRole("button", { name: /^Ontsteek de vlam/ });
  await ontsteek.waitFor();
  const acties = () => verzoeken.filter((v) => v.method() === "POST");
  await ontsteek.dblclick();
  await pagina.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  assert.equal(acties().length, 1);
  const h = handtekening("slot", "YouTube", `http://127.0.0.1:${poort}/rust?terug`);
  assert.deepEqual(JSON.parse(acties()[0].postData()), { t: geheim, actie: "ontsteek", soort: "slot", naam: "YouTube", h });
  await pagina.close();

  // The lock opens (no round, scope "ronde"): "Ga verder" follows a signed return address...
  await roep("doof");
  await roep("zet_bereik", { bereik: "ronde" });
  const terug = `http://127.0.0.1:${poort}/slot?soort=slot&naam=Gevolgd`;
  const vertrouwd = (await open(slotAdres({ naam: "YouTube", terug }))).pagina;
  await vertrouwd.getByRole("heading", { name: "Het slot is open" }).waitFor();
  await vertrouwd.getByRole("button", { name: "Ga verder" }).click();
  await vertrouwd.waitForURL(terug);
  await vertrouwd.close();

  // ...and never a forged one: that ends at rest.
  const vals = (await open(slotAdres({ naam: "YouTube", terug, h: "0000000000000000" }))).pagina;
  await vals.getByText("Je kunt verder naar Deze website.").waitFor();
  await vals.getByRole("button", { name: "Ga verder" }).click();
  await vals.getByRole("heading", { name: "Goed bezig" }).waitFor();
  assert.equal(new URL(vals.url()).pathname, "/rust");
  await vals.close();
});

test("a refused ignite says why, and the next try lights the flame", ruim, async () => {
  // Locked always, at the hearth, no credit: the page offers to light the flame. Without its data
  // folder the program cannot keep a lit flame, so it refuses, and the page says why.
  await roep("zet_bereik", { bereik: "altijd" });
  const { pagina } = await open(slotAdres({ naam: "YouTube" }));
  const ontsteek = pagina.getByRole("button", { name: /^Ontsteek de vlam/ });
  await ontsteek.waitFor();
  const waarom = pagina.getByRole("alert");
  assert.equal(await waarom.isHidden(), true);
  wisselDatamap(gestart.thuis);
  try {
    await ontsteek.click();
    await waarom.filter({ hasText: NIET_BEWAARD }).waitFor();
    assert.equal(await waarom.textContent(), NIET_BEWAARD);
    // The page polls on and still offers the flame: nothing was lit.
    await pagina.waitForFunction(() => !document.getElementById("actie").disabled);
    assert.notEqual(await pagina.locator("#titel").textContent(), "De vlam brandt");
    await ontsteek.waitFor();
  } finally {
    wisselDatamap(gestart.thuis);
  }
  await ontsteek.click();
  await pagina.getByRole("heading", { name: "De vlam brandt" }).waitFor();
  assert.equal(await waarom.isHidden(), true);
  await pagina.close();
});

test("a hostile name and return address show as text and run nothing", ruim, async () => {
  const naam = `<img src=x onerror="window.__geraakt=1"><script>window.__geraakt=2</script>`;
  const terug = "javascript:window.__geraakt=3";
  // Even signed, a return address that is no web address is never followed.
  const { pagina } = await open(slotAdres({ naam, terug }));
  await pagina.getByRole("heading", { name: "Het slot is open" }).waitFor();
  assert.equal(await pagina.locator("#onder").textContent(), `Je kunt verder naar ${naam}.`);
  await pagina.getByRole("button", { name: "Ga verder" }).click();
  await pagina.getByRole("heading", { name: "Goed bezig" }).waitFor();
  assert.equal(await pagina.evaluate(() => window.__geraakt), undefined);
  assert.equal(await pagina.locator("main img, main script").count(), 0);
  await pagina.close();
});

test("with the program gone the page says so, and goes on only to rest", ruim, async () => {
  const { pagina } = await open(slotAdres({ naam: "YouTube", terug: "https://www.youtube.com/" }));
  await pagina.getByRole("heading", { name: "Het slot is open" }).waitFor();
  gestart.gestopt = true;
  await gestart.stop();
  await pagina.getByRole("heading", { name: "Torvel staat uit" }).waitFor();
  await pagina.getByRole("button", { name: "Ga verder" }).click();
  await pagina.getByRole("heading", { name: "Goed bezig" }).waitFor();
  assert.equal(new URL(pagina.url()).pathname, "/rust");
  await pagina.close();
});
