// What a change costs the lock screen's page with a heavy user's block list: the real program with
// a state of that many sites, its main page in headless Chromium on the lock screen, and per change
// the tasks that held the page's main thread for more than 50 ms (Chromium's long tasks): the
// longest, their sum (the time the page could not answer) and the time until the change showed.
// The changes: opening the lock screen, a key typed in the add box, removing one site, switching
// an app in the picker, a paste of 10,000 and then of 100,000 new sites into the add box (which
// sends a long paste in parts), and 100,000 more filled in rather than pasted. Also prints how
// many elements the page holds, the page's script heap and the program's resident memory.
//
// Usage: node bench/slot_lijsten.mjs [sites ...] (default 3 100000 1000000). BOUWMAP picks the
// build folder (default build), TORVEL_PROGRAMMA another program; to set one build against
// another, run it once with each. Needs `npm ci` in tests/browser once.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const wortel = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const map = resolve(wortel, process.env.BOUWMAP ?? "build");
process.env.TORVEL_PROGRAMMA ??= join(map, "app/torvel");
const { startProgramma } = await import("../tests/browser/programma.mjs");
const { startChromium } = await import("../tests/browser/chromium.mjs");

const groottes = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [3, 100_000, 1_000_000];
// A change that has not shown after this long is reported as such; the page may be frozen for good.
const GEDULD = 300_000;
// A window that has not shown its list after this long does not open at that size.
const OPENEN = 120_000;

// Every long task of the page, from its start on.
const volgLangeTaken = () => {
  window.__langeTaken = [];
  new PerformanceObserver((l) => window.__langeTaken.push(...l.getEntries().map((e) => ({ start: e.startTime, duur: e.duration })))).observe({ type: "longtask", buffered: true });
};

const rss = (pid) => {
  try {
    return `${Math.round(Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024)} MB`;
  } catch {
    return "?";
  }
};
const heap = (tab) => tab.evaluate(() => (performance.memory ? `${Math.round(performance.memory.usedJSHeapSize / 2 ** 20)} MB` : "?"));

function regel(naam, getoond, taken, geduld = GEDULD) {
  const langst = Math.max(0, ...taken.map((t) => t.duur));
  const som = taken.reduce((s, t) => s + t.duur, 0);
  console.log(
    `  ${naam.padEnd(26)} ${getoond === null ? `niet getoond binnen ${geduld / 1000} s` : `getoond na ${getoond.toFixed(0).padStart(6)} ms`}; ` +
      `lange taken: ${String(taken.length).padStart(3)}, langste ${langst.toFixed(0).padStart(5)} ms, samen ${som.toFixed(0).padStart(6)} ms`,
  );
}

async function meet(tab, naam, doe, klaar) {
  const begin = await tab.evaluate(() => performance.now());
  let gelukt = true;
  try {
    await doe();
    await klaar();
  } catch {
    gelukt = false;
  }
  // Two frames and a quiet moment, so that the tasks the change set off are over and reported.
  await tab.evaluate(() => new Promise((los) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(los, 300)))));
  const { taken, nu } = await tab.evaluate((b) => ({ taken: window.__langeTaken.filter((t) => t.start >= b), nu: performance.now() }), begin);
  regel(naam, gelukt ? nu - begin - 300 : null, taken);
}

for (const sites of groottes) {
  const thuis = mkdtempSync(join(tmpdir(), "torvel-slotlijst-"));
  execFileSync(join(map, "bench/torvel_grote_staat"), [
    join(thuis, ".local/share/com.ovrand.torvel.desktop"),
    join(thuis, ".local/state/com.ovrand.torvel.desktop"),
    "30",
    String(sites),
  ]);
  const bureau = join(thuis, "bureau.json");
  const menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
  writeFileSync(
    bureau,
    JSON.stringify({
      programmas: [{ pad: "C:\\Tools\\Kladblok.exe", naam: "Kladblok" }, { pad: "C:\\Spellen\\Spel.exe", naam: "Het Spel" }],
      snelkoppelingen: [{ pad: `${menu}\\Kladblok.lnk`, doel: "C:\\Tools\\Kladblok.exe" }, { pad: `${menu}\\Het Spel.lnk`, doel: "C:\\Spellen\\Spel.exe" }],
    }),
  );
  const programma = await startProgramma({ TORVEL_BUREAU: bureau }, thuis);
  let context;
  try {
    context = await startChromium();
    const tab = await context.newPage();
    tab.setDefaultTimeout(GEDULD);
    await tab.setViewportSize({ width: 1280, height: 800 });
    await tab.addInitScript(volgLangeTaken);
    await tab.goto(programma.adressen().hoofd);
    const eigen = tab.getByRole("list", { name: "Eigen websites" });
    // The window opened: its first own site shows on the lock screen. A window that stays blank or
    // says the program is out of reach does not work at this size.
    let open = "open";
    try {
      const tot = { timeout: OPENEN };
      await tab.waitForFunction(() => window.__TORVEL_BRUG__?.status === "verbonden", null, tot);
      await tab.evaluate(() => window.__TORVEL_SCHIL__.invoke("zet_voorkeur", { naam: "ingewerkt", waarde: true }));
      await tab.getByRole("navigation", { name: "Schermen" }).getByRole("button", { name: "Slot" }).click(tot);
      await eigen.getByRole("listitem").first().waitFor(tot);
    } catch {
      open = (await tab.evaluate(() => document.querySelector("[role=alert]")?.textContent ?? "")) || "leeg";
    }
    const { taken, nu } = await tab.evaluate(() => ({ taken: window.__langeTaken, nu: performance.now() }));
    console.log(`${sites} eigen sites: ${await tab.evaluate(() => document.querySelectorAll("*").length)} elementen op de pagina; heap ${await heap(tab)}; programma ${rss(programma.proces.pid)}`);
    regel("venster openen", open === "open" ? nu : null, taken, OPENEN);
    if (open !== "open") {
      console.log(`  het venster werkt niet: ${open}`);
      continue;
    }

    const veld = tab.getByLabel("Voeg een website toe");
    await veld.focus();
    for (const [i, letter] of ["a", "b", "c"].entries()) {
      await meet(tab, `toets ${i + 1} in het veld`, () => tab.keyboard.press(letter), () => tab.waitForFunction((w) => document.getElementById("slot-site")?.value === w, "abc".slice(0, i + 1)));
    }
    await veld.fill("");

    const eerste = eigen.getByRole("button", { name: /^Haal .* van de lijst$/ }).first();
    const weg = await eerste.getAttribute("aria-label");
    await meet(tab, "een site weghalen", () => eerste.click(), () => eigen.getByRole("button", { name: weg, exact: true }).waitFor({ state: "detached" }));

    await tab.getByRole("button", { name: "Kies apps" }).click();
    const kiezer = tab.getByRole("dialog", { name: "Kies apps" });
    await kiezer.getByRole("switch", { name: "Kladblok" }).waitFor();
    for (const aan of [true, false]) {
      await meet(tab, `app ${aan ? "aan" : "uit"} in de kiezer`, () => kiezer.getByRole("switch", { name: "Kladblok" }).click(), async () => {
        // Refused, the switch stays as it was and the toast says why.
        const melding = await tab.waitForFunction(
          (aan) => document.querySelector('[role=dialog] [role=switch][aria-label="Kladblok"]')?.getAttribute("aria-checked") === String(aan) || document.querySelector("[role=status]")?.textContent,
          aan,
        );
        const tekst = await melding.jsonValue();
        if (typeof tekst === "string") console.log(`  melding bij de app: ${tekst}`);
      });
    }
    await kiezer.getByRole("button", { name: "Sluit" }).click();
    await kiezer.waitFor({ state: "detached" });

    const telling = () => tab.evaluate(() => document.querySelector(".slot-stand .onder")?.textContent ?? "");
    for (const [n, naam, vul] of [
      [10_000, "10.000 sites plakken", false],
      [100_000, "100.000 sites plakken", false],
      [100_000, "100.000 sites ingevuld", true],
    ]) {
      // A toast of the change before would read as this one's refusal.
      await tab.waitForFunction(() => !document.querySelector("[role=status]"));
      const voor = await telling();
      const plak = Array.from({ length: n }, (_, i) => `${vul ? "vul" : "plak"}-${n}-${i}.voorbeeld.nl`).join(" ");
      await meet(
        tab,
        naam,
        async () => {
          // Pasted as the browser hands a paste to the page; a page that lets the browser put it
          // into the field itself (no handler of its own: an untrusted paste inserts nothing) gets
          // it typed in whole instead, as the case that fills it in does (an insertion of the whole
          // text, no paste).
          const genomen = !vul && await veld.evaluate((v, t) => {
            const data = new DataTransfer();
            data.setData("text/plain", t);
            return !v.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
          }, plak);
          if (!genomen) await veld.fill(plak);
          await tab.getByRole("button", { name: "Voeg toe" }).click();
        },
        // Taken: the status card counts the new sites, and a paste in parts has no bar any more.
        // Refused: the toast says why.
        async () => {
          const melding = await tab.waitForFunction(
            (voor) =>
              (document.querySelector(".slot-stand .onder")?.textContent !== voor && !document.querySelector(".slot-plak progress")) ||
              document.querySelector("[role=status]")?.textContent,
            voor,
          );
          const tekst = await melding.jsonValue();
          if (typeof tekst === "string") console.log(`  melding na het plakken: ${tekst}`);
        },
      );
      console.log(`  telling: ${voor} -> ${await telling()}`);
    }
    console.log(`  daarna ${await tab.evaluate(() => document.querySelectorAll("*").length)} elementen op de pagina; heap ${await heap(tab)}; programma ${rss(programma.proces.pid)}`);
  } finally {
    await context?.close();
    await programma.stop();
  }
}
