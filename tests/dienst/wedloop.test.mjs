// scripts/dienst.sh as root while another local user (nobody) works on the same paths: root makes,
// changes and hands over only what it made or checked itself, follows no link that user could lay,
// and every refusal is one sentence. And the smaller things a root start must get right: the
// groups of its users, an old lock, another user's TMPDIR, a home folder above --map, a key in
// another encoding.

import assert from "node:assert/strict";
import {
  chmodSync, chownSync, existsSync, lchownSync, lstatSync, mkdirSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync,
  symlinkSync, writeFileSync,
} from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { describe, test } from "node:test";

import {
  alsNobody, execFileSync, geweigerd as scriptGeweigerd, idVan, maakCertificaat, post, proefmap, spawnSync, startDienst, startScript, vrijePoort, wortel,
} from "./rand.mjs";

const alsRoot = process.getuid() === 0;
const programma = join(wortel, "build/dienst/torvel-dienst");

// Everything below a path as it is: kind, owner, mode, time of change, and what a file says or a
// link names; for comparing before and after.
function boom(pad) {
  const i = lstatSync(pad, { throwIfNoEntry: false });
  if (!i) return null;
  const hier = { uid: i.uid, gid: i.gid, modus: i.mode, mtime: i.mtimeMs, ctime: i.ctimeMs };
  if (i.isDirectory()) return { ...hier, inhoud: Object.fromEntries(readdirSync(pad).sort().map((n) => [n, boom(join(pad, n))])) };
  if (i.isSymbolicLink()) return { ...hier, doel: readlinkSync(pad) };
  return { ...hier, tekst: i.isFile() ? readFileSync(pad, "utf8") : null };
}
// The service's user, made by a first start where no earlier test made it.
async function gebruikers() {
  if (spawnSync("id", ["-u", "torvel-dienst"]).status !== 0 || spawnSync("id", ["-u", "torvel-rand"]).status !== 0) {
    await (await startDienst()).stop();
  }
}
// A refusal is one Dutch sentence of the script's own: one line, no shell's or tool's own words.
function eenZin(tekst, wat) {
  const regels = tekst.split("\n").filter(Boolean);
  assert.equal(regels.length, 1, `${wat}: één regel, niet\n${tekst}`);
  assert.doesNotMatch(regels[0], /line \d+:|integer|expression expected|No such file|Permission denied|cannot |invalid|: command not found/, wat);
}
// A start that is refused, in one sentence.
async function geweigerd(argumenten, melding, opties) {
  const log = await scriptGeweigerd(argumenten, melding, opties);
  eenZin(log, "de weigering");
  return log;
}
// A start that serves: "klaar", a request through, and a stop that ends it.
async function dient(argumenten, opties) {
  const poort = await vrijePoort();
  const s = startScript(["--poort", String(poort), ...argumenten], opties);
  const klaar = await s.klaar;
  try {
    assert.equal(klaar, true, s.log());
    assert.equal((await post(poort, "/v1/vuur", { naam: "x", platform: "x" }, { tls: argumenten.includes("--certificaat") }))?.status, 200);
  } finally {
    s.proces.kill("SIGTERM");
  }
  assert.equal(await s.einde, 0);
}

describe("als root terwijl een ander de paden verandert", () => {
  // nobody, in a sticky folder both can write (as /tmp), lays in turn: links to root's folder and
  // file, a folder of its own with links and a configuration of its own in it, a pipe, and swaps
  // these in with a rename, over and over.
  const wedloper = `
cd "$1"; k=$2
while :; do
  for n in map db; do
    ln -s "$k" $n
    rm -f $n
    mkdir $n && { ln -s "$k/nginx.conf" $n/nginx.conf; ln -s "$k" $n/dienst; ln -s "$k/geheim" $n/d.db-wal; chmod 777 $n; }
    mv -T $n weg.$n; rm -rf weg.$n
    mkdir nieuw.$n && printf 'load_module /tmp/van-nobody.so;\\n' >nieuw.$n/nginx.conf && mv -T nieuw.$n $n
    rm -rf $n nieuw.$n
    mkfifo $n; rm -f $n
    ln -s "$k/geheim" $n; ln -sfn "$k" $n; rm -f $n
  done
done 2>/dev/null`;

  // nobody may be filling a folder of its own there while root removes it: tried again until empty.
  const ruimOp = (pad) => rmSync(pad, { recursive: true, force: true, maxRetries: 50, retryDelay: 5 });

  test("200 voorbereidingen en volledige starts schrijven alleen in wat root maakte en draaien geen configuratie van een ander", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    await gebruikers();
    const t0 = proefmap("wedloop");
    const open = join(t0, "open");
    mkdirSync(open);
    chmodSync(open, 0o1777);
    // Root's canary: a folder and a file that nothing of a start may touch.
    const kanarie = join(t0, "kanarie");
    mkdirSync(kanarie, { mode: 0o755 });
    writeFileSync(join(kanarie, "nginx.conf"), "van root\n", { mode: 0o644 });
    writeFileSync(join(kanarie, "geheim"), "van root alleen\n", { mode: 0o600 });
    const voor = boom(kanarie);
    const racer = alsNobody(["bash", "-c", wedloper, "wedloper", open, kanarie], { stdio: "ignore" });
    const map = join(open, "map");
    const database = join(open, "db", "d.db");
    const conf = `pid "${map}/nginx.pid";\n# van root\n`;
    const uitkomsten = { klaar: 0, geweigerd: 0 };
    try {
      // The preparation alone, as the script runs it: root's part of every start.
      for (let i = 0; i < 200; i++) {
        const r = spawnSync(programma, ["--voorbereiden", "--database", database, "--map", map, "--dienst", "torvel-dienst", "--rand", "torvel-rand"],
          { encoding: "utf8" });
        if (r.status === 0) {
          const [gemaakt, db, rest] = r.stdout.split("\0");
          assert.equal(rest, "", "twee paden, elk met een NUL erachter");
          assert.equal(gemaakt, map, "nginx' map is de genoemde, zonder link");
          assert.equal(db, database);
          const c = spawnSync(programma, ["--nginx-conf", "--map", map], { input: conf, encoding: "utf8" });
          assert.equal(c.status, 0, c.stdout);
          // What nginx would be given: root's folder that no one else can write, root's file, root's text.
          const m = lstatSync(map);
          assert.ok(m.isDirectory() && m.uid === 0 && (m.mode & 0o022) === 0, `de map is van root alleen (${m.uid}, ${(m.mode & 0o7777).toString(8)})`);
          const n = lstatSync(join(map, "nginx.conf"));
          assert.ok(n.isFile() && n.uid === 0);
          assert.equal(readFileSync(join(map, "nginx.conf"), "utf8"), conf);
          const d = lstatSync(join(open, "db"));
          assert.ok(d.isDirectory() && d.uid === idVan("-u", "torvel-dienst") && (d.mode & 0o777) === 0o700, "de map van de database is die van de dienst");
          uitkomsten.klaar++;
        } else {
          assert.equal(r.status, 2, r.stdout + r.stderr);
          eenZin(r.stdout, "de weigering");
          uitkomsten.geweigerd++;
        }
        ruimOp(map);
        ruimOp(join(open, "db"));
      }
      // Whole starts, on the same paths.
      for (let i = 0; i < 12; i++) {
        const poort = await vrijePoort();
        const s = startScript(["--poort", String(poort), "--database", database, "--map", map]);
        if (await s.klaar) {
          try {
            const nginx = execFileSync("pgrep", ["-P", String(s.proces.pid), "-x", "nginx"], { encoding: "utf8" }).trim().split("\n")[0];
            const argumenten = readFileSync(`/proc/${nginx}/cmdline`, "utf8").split(/[\0 ]/);
            const c = argumenten[argumenten.indexOf("-c") + 1];
            assert.equal(c, join(map, "nginx.conf"));
            assert.equal(lstatSync(c).uid, 0);
            assert.equal(lstatSync(map).uid, 0);
            assert.doesNotMatch(readFileSync(c, "utf8"), /load_module/);
            assert.match(readFileSync(c, "utf8"), /worker_shutdown_timeout/);
          } finally {
            s.proces.kill("SIGTERM");
          }
          assert.equal(await s.einde, 0);
          uitkomsten.klaar++;
        } else {
          assert.equal(await s.einde, 2, s.log());
          eenZin(s.log(), "de weigering");
          uitkomsten.geweigerd++;
        }
        ruimOp(map);
        ruimOp(join(open, "db"));
      }
    } finally {
      await racer.stop();
    }
    try {
      assert.deepEqual(boom(kanarie), voor, "de map en bestanden van root zijn onveranderd");
      t.diagnostic(`klaar ${uitkomsten.klaar}, geweigerd ${uitkomsten.geweigerd}`);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });
});

describe("als root geeft het script niets over via een link", () => {
  // Links nobody or the service itself laid beside the database, to a file of root's alone: the
  // start is refused by what the file is, names no chown, and root's file stays as it was.
  const gevallen = [
    {
      naam: "een link -wal in een map die iedereen mag schrijven",
      map: async (m) => chmodSync(m, 0o777),
      eigenaar: () => idVan("-u", "nobody"),
      melding: /is door anderen te schrijven \(modus 0777\).*geef de database een map van zichzelf/,
    },
    {
      naam: "een link -wal in de eigen map van de dienst",
      map: async (m) => {
        chownSync(m, idVan("-u", "torvel-dienst"), idVan("-g", "torvel-dienst"));
        chmodSync(m, 0o700);
      },
      eigenaar: () => idVan("-u", "torvel-dienst"),
      melding: /d\.db-wal is een link, en in de map van de database, die de dienst kan schrijven, volgt dienst\.sh geen link; haal hem weg/,
    },
    {
      naam: "een bestand -shm van root in de eigen map van de dienst",
      map: async (m) => {
        chownSync(m, idVan("-u", "torvel-dienst"), idVan("-g", "torvel-dienst"));
        chmodSync(m, 0o700);
        writeFileSync(join(m, "d.db-shm"), "", { mode: 0o600 });
      },
      melding: /d\.db-shm is een bestand van gebruiker root en niet een bestand van de dienst/,
    },
  ];
  for (const { naam, map, eigenaar, melding } of gevallen) {
    test(naam, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("wedloop");
      try {
        const geheim = join(t0, "geheim");
        writeFileSync(geheim, "van root alleen\n", { mode: 0o600 });
        const db = join(t0, "db");
        mkdirSync(db, { mode: 0o755 });
        await map(db);
        if (eigenaar) {
          symlinkSync(geheim, join(db, "d.db-wal"));
          lchownSync(join(db, "d.db-wal"), eigenaar(), 0);
        }
        const voor = [boom(geheim), boom(db)];
        // Twice: a first refusal changes nothing that lets a second start through.
        for (let i = 0; i < 2; i++) {
          const log = await geweigerd(["--database", join(db, "d.db")], melding);
          assert.doesNotMatch(log, /chown/);
        }
        assert.deepEqual([boom(geheim), boom(db)], voor);
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }
});

describe("als root: groepen, het slot, TMPDIR, een thuismap en een sleutel", () => {
  // A group of the script's users that another is in reaches the service or its socket directly.
  const groepen = [
    {
      naam: "een lid van torvel-rand",
      maak: () => execFileSync("gpasswd", ["-a", "nobody", "torvel-rand"], { stdio: "ignore" }),
      terug: () => spawnSync("gpasswd", ["-d", "nobody", "torvel-rand"]),
      melding: /de groep torvel-rand heeft ook nobody als lid.*\(gpasswd -d nobody torvel-rand\)/,
    },
    {
      naam: "een gebruiker met torvel-dienst als hoofdgroep",
      maak: () => execFileSync("useradd", ["--system", "--gid", "torvel-dienst", "--no-create-home", "torvel-proef"]),
      terug: () => spawnSync("userdel", ["torvel-proef"]),
      melding: /de gebruiker torvel-proef heeft de groep torvel-dienst als hoofdgroep/,
    },
  ];
  for (const { naam, maak, terug, melding } of groepen) {
    test(`${naam} wordt geweigerd met wat helpt`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("wedloop");
      try {
        maak();
        await geweigerd(["--database", join(t0, "db", "d.db"), "--map", join(t0, "map")], melding);
        assert.deepEqual(readdirSync(t0), [], "niets gemaakt");
      } finally {
        terug();
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  // The lock's holders are found by the lock's path, also where the map's name holds what a
  // pattern reads otherwise.
  const mapnamen = ["map", "m[1]?*\\"];
  // An old lock file that another user could open (0644 from an older script, or made 0600 after
  // nobody opened it) and that nobody now holds: replaced, not trusted.
  for (const [modusNa, mapnaam] of [[0o644, mapnamen[0]], [0o600, mapnamen[0]], [0o600, mapnamen[1]]]) {
    test(`een oud slot (${modusNa.toString(8)}) dat een ander vasthoudt, houdt geen start tegen (--map ${mapnaam})`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("wedloop");
      const map = join(t0, mapnaam);
      mkdirSync(map, { mode: 0o755 });
      writeFileSync(join(map, "dienst.slot"), "", { mode: 0o644 });
      const houder = alsNobody(["bash", "-c", 'exec 3<"$1" && flock -s -n 3 && echo vast && exec sleep 300', "houder", join(map, "dienst.slot")],
        { stdio: ["ignore", "pipe", "ignore"] });
      try {
        const vast = await new Promise((los) => {
          createInterface({ input: houder.stdout }).once("line", () => los(true));
          houder.once("exit", () => los(false));
        });
        assert.ok(vast, "nobody houdt het oude slot vast");
        chmodSync(join(map, "dienst.slot"), modusNa);
        await dient(["--database", join(t0, "db", "d.db"), "--map", map]);
        assert.equal(lstatSync(join(map, "dienst.slot")).mode & 0o777, 0o600);
      } finally {
        await houder.stop();
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  for (const mapnaam of mapnamen) {
    test(`een slot dat een ander script van root vasthoudt, wordt zo genoemd (--map ${mapnaam})`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      const t0 = proefmap("wedloop");
      const map = join(t0, mapnaam);
      const d = await startDienst({ map });
      // Beside it, a lock of nobody's own whose path the map's name, read as a pattern, would match.
      const lokaas = join(t0, "m1xx");
      mkdirSync(lokaas, { mode: 0o755 });
      chownSync(lokaas, idVan("-u", "nobody"), 0);
      const houder = alsNobody(["bash", "-c", ': >"$1" && exec 3<"$1" && flock -s -n 3 && echo vast && exec sleep 300', "houder", join(lokaas, "dienst.slot")],
        { stdio: ["ignore", "pipe", "ignore"] });
      try {
        assert.ok(await new Promise((los) => {
          createInterface({ input: houder.stdout }).once("line", () => los(true));
          houder.once("exit", () => los(false));
        }), "nobody houdt zijn eigen slot vast");
        const teken = (tekst) => tekst.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
        await geweigerd(["--database", join(t0, "db2", "d.db"), "--map", map],
          new RegExp(`in ${teken(map)} draait al een scripts/dienst.sh \\(proces ${d.proces.pid} houdt het slot ${teken(map)}/dienst.slot vast\\); kies een andere --map`));
      } finally {
        await houder.stop();
        await d.stop();
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  // TMPDIR is where a new map is made without --map: checked as --map is, before anything in it.
  test("een TMPDIR van een andere gebruiker wordt geweigerd zonder dat er iets in komt", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const t0 = proefmap("wedloop");
    try {
      const tmp = join(t0, "tmp");
      mkdirSync(tmp, { mode: 0o755 });
      chownSync(tmp, idVan("-u", "nobody"), 0);
      const log = await geweigerd(["--database", join(t0, "db", "d.db")], /tmp \(TMPDIR\) is van gebruiker nobody, niet van root: .*; kies een TMPDIR die alleen root kan schrijven /,
        { env: { ...process.env, TMPDIR: tmp } });
      assert.doesNotMatch(log, /laat --map weg/);
      assert.deepEqual(readdirSync(tmp), []);
      assert.deepEqual(readdirSync(t0), ["tmp"]);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });

  // A refusal after the new folder in TMPDIR was made takes away all it made, and says why in a sentence.
  const naHetMaken = [
    {
      naam: "een deel van het pad van meer dan 255 bytes",
      database: (t0) => join(t0, "nieuw", "x".repeat(256), "d.db"),
      melding: /^dienst\.sh: --database heeft een deel van 256 bytes, en een naam in een map mag hoogstens 255 bytes lang zijn; kies een kortere: /,
    },
    {
      naam: "een volle schijf waar de map van de database komt",
      database: (t0) => {
        mkdirSync(join(t0, "vol"), { mode: 0o755 });
        execFileSync("mount", ["-t", "tmpfs", "-o", "nr_inodes=1,size=64k,mode=0755", "torvel-proef", join(t0, "vol")]);
        return join(t0, "vol", "nieuw", "d.db");
      },
      melding: /^dienst\.sh: \S+\/vol\/nieuw is niet te maken \(de schijf is vol\); kies een andere plek voor de database$/,
      opruimen: (t0) => spawnSync("umount", [join(t0, "vol")]),
    },
  ];
  for (const { naam, database, melding, opruimen } of naHetMaken) {
    test(`${naam}: de weigering zegt het en laat niets achter in TMPDIR`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("wedloop");
      const tmp = join(t0, "tmp");
      mkdirSync(tmp, { mode: 0o755 });
      try {
        await geweigerd(["--database", database(t0)], melding, { env: { ...process.env, TMPDIR: tmp } });
        assert.deepEqual(readdirSync(tmp), [], "niets in TMPDIR");
        assert.equal(existsSync(join(t0, "nieuw")), false, "geen map van de database");
      } finally {
        opruimen?.(t0);
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }

  test("een --map onder een thuismap: geen raad om die open te zetten", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    if ((lstatSync("/root").mode & 0o001) !== 0) return t.skip("/root is hier voor iedereen te doorlopen");
    const t0 = proefmap("wedloop");
    const map = join("/root", `torvel-wedloop-${process.pid}`);
    try {
      const log = await geweigerd(["--database", join(t0, "db", "d.db"), "--map", map],
        /de werkers van nginx \(gebruiker torvel-rand\) kunnen niet in \/root\/\S+: ze kunnen niet door \/root; kies een --map waar iedereen door kan/);
      assert.doesNotMatch(log, /chmod/);
      assert.equal(existsSync(map), false);
    } finally {
      rmSync(map, { recursive: true, force: true });
      rmSync(t0, { recursive: true, force: true });
    }
  });

  test("een EC-sleutel in gecomprimeerde vorm die bij het certificaat hoort, wordt genomen", async (t) => {
    if (!alsRoot) return t.skip("alleen als root");
    const t0 = proefmap("wedloop");
    try {
      const { certificaat, sleutel } = maakCertificaat(t0);
      execFileSync("openssl", ["ec", "-in", sleutel, "-conv_form", "compressed", "-out", sleutel], { stdio: "ignore" });
      assert.match(execFileSync("openssl", ["pkey", "-in", sleutel, "-pubout"], { encoding: "utf8" }), /^-----BEGIN PUBLIC KEY-----\nMDkw/);
      await dient(["--database", join(t0, "db", "d.db"), "--certificaat", certificaat, "--sleutel", sleutel]);
    } finally {
      rmSync(t0, { recursive: true, force: true });
    }
  });
});

describe("als root neemt het script de paden precies zoals ze gegeven zijn", () => {
  // Resolves with what `belofte` gives, or "te laat" once `ms` have passed.
  const binnen = (belofte, ms) => {
    let klok;
    return Promise.race([belofte, new Promise((los) => (klok = setTimeout(() => los("te laat"), ms)))]).finally(() => clearTimeout(klok));
  };
  // The processes below `pid`, the deepest first.
  const onder = (pid) => {
    const r = spawnSync("pgrep", ["-P", String(pid)], { encoding: "utf8" });
    return r.stdout.split("\n").filter(Boolean).map(Number).flatMap((kind) => [...onder(kind), kind]);
  };
  const argumenten = (pid) => readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
  const naNaam = (argv, naam) => argv[argv.indexOf(naam) + 1];

  // A path that ends in a blank, or holds what a line-based answer, nginx's configuration or the
  // filling of its template could read otherwise. Where the path without its end would be, nobody
  // keeps a folder of its own: nothing of a start may be made, written or run there.
  const zonder = (t0) => join(t0, "m");
  const dbZonder = (t0) => join(t0, "db", "d.db");
  const gevallen = [
    ...[[" ", "een spatie"], ["\t", "een tab"]].flatMap(([eind, naam]) => [
      { naam: `een --map die op ${naam} eindigt`, map: (t0) => zonder(t0) + eind, vanNobody: zonder },
      { naam: `een --database die op ${naam} eindigt`, database: (t0) => dbZonder(t0) + eind, vanNobody: dbZonder },
    ]),
    { naam: "een --map die op een regeleinde eindigt", map: (t0) => `${zonder(t0)}\n`, vanNobody: zonder, melding: /kies een pad zonder: \S+\/m\\n$/ },
    {
      naam: "een --database die op een regeleinde eindigt",
      database: (t0) => `${dbZonder(t0)}\n`,
      vanNobody: dbZonder,
      melding: /zonder regeleinde: \S+\/d\.db\\n$/,
    },
    { naam: "een --map met spaties, aanhalingstekens, een backslash, ; { } # en een tab erin", map: (t0) => join(t0, "m \"a\" 'b' \\c;{d}#\te") },
    { naam: "een --map met @MAP@ erin", map: (t0) => join(t0, "m@MAP@x") },
    { naam: "een certificaat onder een map met @MAP@, @TLS@ en een spatie erin", certificaat: (t0) => join(t0, "c @MAP@@TLS@") },
    { naam: "een --map met een $ erin", map: (t0) => join(t0, "m$a"), melding: /in een pad leest nginx een \$ als variabele, en een regeleinde kan er niet in; kies een pad zonder: \S+\/m\$a$/ },
  ];
  for (const g of gevallen) {
    test(`${g.naam}: ${g.melding ? "geweigerd" : "precies dat pad"}, en verder niets`, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("precies");
      try {
        const dienst = idVan("-u", "torvel-dienst");
        const map = g.map?.(t0);
        const database = g.database?.(t0) ?? join(t0, "db", "d.db");
        if (g.database) {
          // The service's own folder, as the script makes it.
          mkdirSync(join(t0, "db"), { mode: 0o700 });
          chownSync(join(t0, "db"), dienst, idVan("-g", "torvel-dienst"));
        }
        const vanNobody = g.vanNobody?.(t0);
        if (vanNobody) {
          mkdirSync(vanNobody, { mode: 0o755 });
          chownSync(vanNobody, idVan("-u", "nobody"), idVan("-g", "nobody"));
        }
        const voor = vanNobody && boom(vanNobody);
        const args = ["--database", database, ...(map ? ["--map", map] : [])];
        let ca;
        if (g.certificaat) {
          const waar = g.certificaat(t0);
          mkdirSync(waar, { mode: 0o755 });
          const c = maakCertificaat(waar);
          args.push("--certificaat", c.certificaat, "--sleutel", c.sleutel);
          ca = c.certificaat;
        }

        if (g.melding) {
          await geweigerd(args, g.melding);
          if (map) assert.equal(existsSync(map), false, "de map is niet gemaakt");
        } else {
          const poort = await vrijePoort();
          const s = startScript(["--poort", String(poort), ...args], { ca });
          const klaar = await binnen(s.klaar, 60_000);
          if (klaar === "te laat") {
            for (const pid of [...onder(s.proces.pid), s.proces.pid]) process.kill(pid, "SIGKILL");
            assert.fail(`het script hing:\n${s.log()}`);
          }
          try {
            assert.equal(klaar, true, s.log());
            const [nginx] = execFileSync("pgrep", ["-P", String(s.proces.pid), "-x", "nginx"], { encoding: "utf8" }).trim().split("\n");
            const [service] = execFileSync("pgrep", ["-P", String(s.proces.pid), "-x", "torvel-dienst"], { encoding: "utf8" }).trim().split("\n");
            assert.equal(naNaam(argumenten(service), "--database"), database);
            // nginx's folder, where the service's socket is.
            const nginxMap = dirname(dirname(naNaam(argumenten(service), "--socket")));
            if (map) assert.equal(nginxMap, map);
            // nginx names its master process after its command line, spaces and all.
            assert.ok(readFileSync(`/proc/${nginx}/cmdline`, "utf8").includes(` -p ${nginxMap} -c ${join(nginxMap, "nginx.conf")} -e `),
              "nginx draait met die map en zijn configuratie");
            // nginx read the very paths there: its pid file is in that folder.
            assert.equal(readFileSync(join(nginxMap, "nginx.pid"), "utf8").trim(), nginx);
            if (ca) assert.match(readFileSync(join(nginxMap, "nginx.conf"), "utf8"), /ssl_certificate "\S+\/c @MAP@@TLS@\/cert\.pem";/);
            assert.equal((await post(poort, "/v1/vuur", { naam: "x", platform: "x" }, { tls: Boolean(ca) }))?.status, 200);
            const db = lstatSync(database);
            assert.ok(db.isFile() && db.uid === dienst, "de database is het bestand van de dienst op dat pad");
          } finally {
            s.proces.kill("SIGTERM");
          }
          assert.equal(await binnen(s.einde, 60_000), 0, s.log());
        }
        if (vanNobody) assert.deepEqual(boom(vanNobody), voor, "in de map van nobody kwam niets");
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }
});

describe("als root draait als root alleen wat niemand anders kan veranderen", () => {
  // A stand-in torvel-dienst that notes the user it runs as, then is the real one.
  const notulist = (log) => `#!/bin/sh\necho "$(id -u) $1" >>"${log}"\nexec "${programma}" "$@"\n`;
  // Whether no one but root can change `pad`, as given (where a link is root's) and resolved: the
  // file and every folder above it root's and writable by no one else, or a sticky folder of root's above.
  function vanRootAlleen(pad) {
    return [pad, realpathSync(pad)].every((p) => {
      const delen = p.split("/").slice(1);
      return ["/", ...delen.map((_, i) => `/${delen.slice(0, i + 1).join("/")}`)].every((deel, i, alle) => {
        const st = lstatSync(deel);
        return st.uid === 0 && (st.isSymbolicLink() || (st.mode & 0o022) === 0 || (i < alle.length - 1 && (st.mode & 0o1000) !== 0));
      });
    });
  }
  // The stand-in in `map` of `t0` (and each folder on the way in it), all nobody's.
  function vanNobody(t0, log, map) {
    let pad = t0;
    for (const deel of map.split("/")) {
      pad = join(pad, deel);
      mkdirSync(pad, { mode: 0o755 });
      chownSync(pad, idVan("-u", "nobody"), 0);
    }
    writeFileSync(join(pad, "torvel-dienst"), notulist(log), { mode: 0o755 });
    chownSync(join(pad, "torvel-dienst"), idVan("-u", "nobody"), 0);
    return join(pad, "torvel-dienst");
  }
  // A copy of the checkout's script whose build is nobody's.
  function kopie(t0, log) {
    mkdirSync(join(t0, "kopie", "scripts"), { recursive: true, mode: 0o755 });
    writeFileSync(join(t0, "kopie", "scripts", "dienst.sh"), readFileSync(join(wortel, "scripts/dienst.sh")), { mode: 0o755 });
    vanNobody(join(t0, "kopie"), log, "build/dienst");
    return join(t0, "kopie", "scripts", "dienst.sh");
  }
  const gevallen = [
    {
      naam: "een --programma in een map van nobody",
      // This checkout's own build prepares, when no one but root can change it.
      maak: (t0, log) => ({ programma: vanNobody(t0, log, "van-nobody") }),
      dient: vanRootAlleen(programma),
      melding: new RegExp(`als root voert dienst\\.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij \\S+/van-nobody/torvel-dienst \\(naast --programma\\) \\S+/van-nobody is van gebruiker nobody, die het kan veranderen, en bij ${programma} `),
    },
    {
      // The link is nobody's to change: it would choose which of root's programs runs as root.
      naam: "een --programma in een map van nobody, naast een link naar een torvel-dienst van root",
      maak: (t0, log) => {
        const vanRoot = join(t0, "van-root");
        mkdirSync(vanRoot, { mode: 0o755 });
        writeFileSync(join(vanRoot, "torvel-dienst"), notulist(log), { mode: 0o755 });
        const gegeven = vanNobody(t0, log, "van-nobody");
        const link = join(dirname(gegeven), "torvel-dienst");
        rmSync(link);
        symlinkSync(join(vanRoot, "torvel-dienst"), link);
        lchownSync(link, idVan("-u", "nobody"), 0);
        const wrapper = join(dirname(gegeven), "wrapper");
        writeFileSync(wrapper, notulist(log), { mode: 0o755 });
        chownSync(wrapper, idVan("-u", "nobody"), 0);
        return { programma: wrapper };
      },
      dient: vanRootAlleen(programma),
      melding: /als root voert dienst\.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij \S+\/van-nobody\/torvel-dienst \(naast --programma\) \S+\/van-nobody is van gebruiker nobody, die het kan veranderen, en bij /,
    },
    {
      naam: "een --programma in een map van nobody, met de build van de checkout ook van nobody",
      maak: (t0, log) => ({ programma: vanNobody(t0, log, "van-nobody"), script: kopie(t0, log) }),
      dient: false,
      melding: /^dienst\.sh: als root voert dienst\.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij \S+\/van-nobody\/torvel-dienst \(naast --programma\) \S+\/van-nobody is van gebruiker nobody, die het kan veranderen, en bij \S+\/kopie\/build\/dienst\/torvel-dienst \S+\/kopie\/build is van gebruiker nobody, die het kan veranderen; bouw Torvel in een map die alleen root kan schrijven$/,
    },
    {
      naam: "zonder --programma, met de build van de checkout van nobody",
      maak: (t0, log) => ({ script: kopie(t0, log) }),
      dient: false,
      melding: /^dienst\.sh: als root voert dienst\.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij \S+\/kopie\/build\/dienst\/torvel-dienst \S+\/kopie\/build is van gebruiker nobody, die het kan veranderen; bouw Torvel in een map die alleen root kan schrijven$/,
    },
    {
      naam: "een oudere torvel-dienst die --voorbereiden niet kent",
      maak: (t0, log) => {
        const map = join(t0, "oud");
        mkdirSync(map, { mode: 0o755 });
        writeFileSync(join(map, "torvel-dienst"), `#!/bin/sh\necho "$(id -u) $1" >>"${log}"\n` +
          'printf \'onbekend argument: %s\\ngebruik: torvel-dienst [opties]\\n\' "$1" >&2\nexit 2\n', { mode: 0o755 });
        return { programma: join(map, "torvel-dienst") };
      },
      dient: false,
      melding: /^dienst\.sh: \S+\/oud\/torvel-dienst, die de mappen voorbereidt, is een oudere torvel-dienst die --voorbereiden niet kent; bouw hem opnieuw/,
      alsRootGedraaid: true,
    },
  ];
  for (const { naam, maak, dient: zouDienen, melding, alsRootGedraaid } of gevallen) {
    test(naam, async (t) => {
      if (!alsRoot) return t.skip("alleen als root");
      await gebruikers();
      const t0 = proefmap("programma");
      const log = join(t0, "uids.log");
      writeFileSync(log, "");
      chmodSync(log, 0o666);
      try {
        const { programma: gegeven, script } = maak(t0, log);
        const argumenten = ["--database", join(t0, "db", "d.db"), ...(gegeven ? ["--programma", gegeven] : [])];
        if (zouDienen) await dient(argumenten, { script });
        else await geweigerd(argumenten, melding, { script });
        const regels = readFileSync(log, "utf8").split("\n").filter(Boolean);
        if (alsRootGedraaid) {
          // Root's own program in a folder of root's alone is run as root, to ask what it knows.
          assert.ok(regels.every((r) => r.startsWith("0 --voorbereiden")), regels.join("\n"));
        } else {
          const dienstUid = idVan("-u", "torvel-dienst");
          assert.deepEqual(regels.filter((r) => !r.startsWith(`${dienstUid} `)), [], "alleen als de gebruiker van de dienst");
          assert.equal(regels.length, zouDienen ? 1 : 0, regels.join("\n"));
        }
      } finally {
        rmSync(t0, { recursive: true, force: true });
      }
    });
  }
});
