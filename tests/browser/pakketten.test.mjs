// scripts/pakketten.sh, which every build folder and test run calls before it uses the npm packages
// of ui/ or tests/browser/: `npm ci` only when package.json or package-lock.json changed in content
// since the last install, one install at a time. Here npm is a stand-in that records its calls and
// does what `npm ci` does to node_modules (delete it, make it anew).

import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const script = resolve(dirname(fileURLToPath(import.meta.url)), "../../scripts/pakketten.sh");
const voerUit = promisify(execFile);

function opzet() {
  const map = mkdtempSync(join(tmpdir(), "torvel-pakketten-"));
  const npm = join(map, "npm");
  const log = join(map, "npm.log");
  writeFileSync(
    npm,
    `#!/bin/sh\necho "$*" >>"${log}"\nrm -rf node_modules\nmkdir node_modules\necho pakket >node_modules/pakket\n[ ! -e "${map}/mislukt" ]\n`,
  );
  chmodSync(npm, 0o755);
  const pakketten = join(map, "ui");
  mkdirSync(pakketten);
  writeFileSync(join(pakketten, "package.json"), '{"name":"proef"}\n');
  writeFileSync(join(pakketten, "package-lock.json"), '{"lockfileVersion":3}\n');
  const installeer = () => voerUit("sh", [script, pakketten], { env: { ...process.env, NPM: npm } });
  const aanroepen = () => (existsSync(log) ? readFileSync(log, "utf8").trim().split("\n").length : 0);
  return { map, pakketten, installeer, aanroepen, weg: () => rmSync(map, { recursive: true, force: true }) };
}

test("npm ci runs when the lock file's content changed, never because a file is newer", async () => {
  const p = opzet();
  try {
    await p.installeer();
    assert.equal(p.aanroepen(), 1, "no packages yet: install");
    assert.ok(existsSync(join(p.pakketten, "node_modules/pakket")));

    // A new build folder, a checkout that touched the lock file: the packages stay as they are.
    const later = new Date(Date.now() + 60_000);
    utimesSync(join(p.pakketten, "package-lock.json"), later, later);
    await p.installeer();
    await p.installeer();
    assert.equal(p.aanroepen(), 1);

    writeFileSync(join(p.pakketten, "package-lock.json"), '{"lockfileVersion":3,"packages":{}}\n');
    await p.installeer();
    assert.equal(p.aanroepen(), 2, "a changed lock file: install");
    writeFileSync(join(p.pakketten, "package.json"), '{"name":"proef","version":"2.0.0"}\n');
    await p.installeer();
    assert.equal(p.aanroepen(), 3, "a changed package.json: install");

    // An install that failed left no record, so the next run tries again.
    writeFileSync(join(p.pakketten, "package-lock.json"), '{"lockfileVersion":3,"packages":{"a":{}}}\n');
    writeFileSync(join(p.map, "mislukt"), "");
    await assert.rejects(p.installeer());
    rmSync(join(p.map, "mislukt"));
    await p.installeer();
    assert.equal(p.aanroepen(), 5);
    await p.installeer();
    assert.equal(p.aanroepen(), 5);
  } finally {
    p.weg();
  }
});

test("builds that start side by side install once, one after the other", async () => {
  const p = opzet();
  try {
    await Promise.all(Array.from({ length: 4 }, () => p.installeer()));
    assert.equal(p.aanroepen(), 1);
    assert.ok(existsSync(join(p.pakketten, "node_modules/pakket")));
  } finally {
    p.weg();
  }
});
