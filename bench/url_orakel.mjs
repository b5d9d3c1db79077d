// Holds the program's reading of site names beside headless Chromium's `new URL()`.
//   node bench/url_orakel.mjs <build>/bench/torvel_adres_lezer [chromium]
// Each name is read as "https://<name>/": by Chromium, and by the program as an address (the
// guard) and as a typed rule (sites_erbij). The program tidies what Chromium keeps (trailing
// dots, leading "www." labels, an IPv4-mapped IPv6 form) and writes international names in
// Unicode, so its host is compared by handing it back to Chromium: the two agree when Chromium
// makes the same host of both.
// Prints every name with both readings, then the disagreements; exits 1 when it could not run.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [lezer, chromium = "chromium"] = process.argv.slice(2);
if (!lezer) {
  console.error("gebruik: node bench/url_orakel.mjs <torvel_adres_lezer> [chromium]");
  process.exit(1);
}

const NAMEN = [
  // Plain names, capitals, ports and user information.
  "example.org", "EXAMPLE.ORG", "www.example.org", "WWW.Example.Org", "example.org:8443", "a:b@example.org",
  "sub.example.org", "example.org.", "example.org..", "www.com", "www.www.example.org", "www.www.com", "www.xxx",
  // International names in every form.
  "münchen.de", "MÜNCHEN.de", "xn--mnchen-3ya.de", "XN--MNCHEN-3YA.de", "mu\u0308nchen.de", "faß.de", "bücher.de",
  "ｙｏｕｔｕｂｅ.com", "ｅxample.org", "ＥＸＡＭＰＬＥ．ＯＲＧ", "ｗｗｗ.example.org", "example.org。", "example.org．",
  "example.org｡", "example。org", "free\u00adporn.net", "exa\u200bmple.org", "exa\u2060mple.org", "\ufeffexample.org",
  "exa\u034fmple.org", "ab--c.example.org", "-a.example.org", "a-.example.org", "δοκιμή.gr", "пример.рф", "例え.jp",
  "مثال.إختبار", "a\u200db.com", "a\u200cb.com", "ك\u200cب.com",
  // Labels the mapping refuses.
  "xn--zz.example.org", "XN--ZZ.example.org", "xn--zz.de", "xn--b39h.example.org", "xn--dh0d.example.org",
  "\u{1FAE9}.example.org", "xn--zz.bücher.de", "xn--zz.pornhub.com", "xn--a.example.org", "xn--.example.org",
  "\u{10D70}.example.org", "a\ufffdb.example.org", "\u{E0001}.example.org", "\u2028.example.org",
  // ASCII that a host may or may not hold.
  "exa_mple.org", "exa＿mple.org", "a*b.example.org", "*.example.org", "a!b.example.org", "a$b.example.org",
  "a'b.example.org", "a~b.example.org", "a{b}.example.org", "exa<mple.org", "exa^mple.org", "exa|mple.org",
  "exa%61mple.org", "example.org%2Fevil.net", "exa%00mple.org", "ex%c3%bcample.org", "example.org／x", "exa\\mple.org",
  // IPv4 in every form the URL standard reads.
  "127.0.0.1", "0x7f.0.0.1", "0177.0.0.1", "127.1", "010.0.0.1", "10.0.258", "192.168.001.010", "0300.0250.0.1",
  "10.1", "2130706433", "4294967295", "4294967296", "1.2.3.256", "256.1.1.1", "1.2.3.4.5", "1..2.3", "1.2.3.4.",
  "0x100000000", "099.1.1.1", "0x7F.0X0.0.1", "１２７．０．０．１", "example.123", "example.0x", "example.0xg",
  "example.09", "www.1.2.3.4", "1.2.example", "0x.0x.0x.0x",
  // IPv4-mapped IPv6 hosts reach the IPv4 computer; other IPv6 hosts are no site.
  "[::ffff:192.168.0.1]", "[::ffff:c0a8:1]", "[::FFFF:C0A8:1]:8080", "[::ffff:10.0.0.1]", "[0:0:0:0:0:ffff:7f00:1]",
  "[::ffff:0.0.0.0]", "[::1]", "[::ffff:0:c0a8:1]", "[2001:db8::ffff:c0a8:1]", "[::ffff:01.2.3.4]", "[::ffff:1.2.3]",
  "[::ffff:c0a8:1:2]", "[::ffff:c0a8:1", "[::ffff:010.2.3.4]", "[::ffff:0x1.2.3.4]", "[::ffff:08.2.3.4]",
  "[::ffff:1.2.3.4.]", "[::ffff:1.2.3.0377]", "[::ｆｆｆｆ:ｃ0a8:1]", "[::ffff:c0a8:1%25eth0]",
  // A host in brackets is read through the widths and escapes of any host; the port follows the
  // last ':' after the last ASCII ']'.
  "［::ffff:7f00:1］:8999", "[%3A%3Affff:7f00:1]:8999", "[::ffff:7f00:%31]", "[::ffff:7f00:1]\u200b:8999",
  "\u200b[::ffff:7f00:1]", "[::ffff:7f00:1]\u00ad:8999", "\ufe47::ffff:7f00:1\ufe48:80", "[::ffff:7f00:1%5D",
  "［::ffff:7f00:1］", "［::1］", "%5B::ffff:7f00:1%5D", "[::ffff:7f00:1]。", "[::ffff:7f00:1]%00:80",
  // Refused labels are mapped and composed as newer tables map them; what the program answers for
  // a rule reads the same when typed.
  "\u{1FAE9}Ａ.example.org", "\u{1FAE9}e\u0301.ws", "\u{1FAE9}\u00adE\u0301.ws", "xn--a-cx5s.example.org",
  "xn--9ca5810x.ws", "\u{1FAE9}.bücher.de", "xn--b39h.bücher.de", "xn--a-cx5s.bücher.de", "xn--b39h-.bücher.de",
  "example.0x..", "www.example.0x..", "1.2.3.4..",
  "xn--zz.xn--bcher-kva.de", "xn--.xn--p1ai", "xn--.рф",
  // Where newer tables map otherwise than ours: the capital sharp s, and capitals of Unicode 16
  // and 17.
  "faẞ.de", "ẞ.de", "\u{1FAE9}ẞ.example.org", "\ua7cb.example.org", "\ua7dc.example.org", "\u1c89.example.org",
  "\ua7cc.example.org", "\ua7d2.example.org", "\u{10D50}.example.org", "\u{16EA0}.example.org",
  // Length.
  "a".repeat(64) + ".example.org", "a".repeat(300) + ".example.org",
];

const map = mkdtempSync(join(tmpdir(), "url-orakel-"));
try {
  const invoer = NAMEN.map((n) => `https://${n}/`);
  const programma = JSON.parse(execFileSync(lezer, { input: JSON.stringify(invoer), maxBuffer: 1 << 26 }).toString());
  if (programma.length !== NAMEN.length) throw new Error("de lezer gaf niet voor elke naam een antwoord");
  const gegevens = NAMEN.map((n, i) => ({ naam: n, adres: programma[i].adres, regel: programma[i].regel && programma[i].regel.split("/")[0] }));
  const pagina = join(map, "orakel.html");
  writeFileSync(pagina, `<!doctype html><meta charset="utf-8"><pre id="uit"></pre><script>
const host = (naam) => { try { return new URL("https://" + naam + "/").hostname; } catch { return null; } };
// What the program does to a host after the browser's reading: trailing dots and leading "www."
// labels go, as long as a name with a dot is left.
const netjes = (h) => {
  if (h === null) return null;
  // An IPv4-mapped IPv6 host is read as its IPv4 address, which the browser reaches through it.
  const v6 = h.match(/^\\[::ffff:([0-9a-f]{1,4}):([0-9a-f]{1,4})\\]$/);
  if (v6) return [v6[1], v6[2]].flatMap((d) => [parseInt(d, 16) >> 8, parseInt(d, 16) & 255]).join(".");
  h = h.replace(/\\.+$/, "");
  while (h.startsWith("www.") && h.indexOf(".", 4) !== -1) h = h.slice(4);
  return h.includes(".") && !h.startsWith(".") ? h : null;
};
const gegevens = ${JSON.stringify(gegevens)};
const uit = gegevens.map((g) => ({ ...g, chromium: host(g.naam), wordt: netjes(host(g.naam)),
  adresTerug: g.adres === null ? null : host(g.adres), regelTerug: g.regel === null ? null : host(g.regel) }));
document.getElementById("uit").textContent = encodeURIComponent(JSON.stringify(uit));
</script>`);
  const dom = execFileSync(chromium, ["--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + join(map, "profiel"), "--dump-dom", "file://" + pagina], {
    maxBuffer: 1 << 26,
    stdio: ["ignore", "pipe", "ignore"],
  }).toString();
  const gevonden = dom.match(/<pre id="uit">([^<]*)<\/pre>/);
  if (!gevonden || gevonden[1] === "") throw new Error("Chromium gaf geen uitkomst");
  const rijen = JSON.parse(decodeURIComponent(gevonden[1]));

  const kort = (s) => (s.length > 40 ? s.slice(0, 37) + "..." : s);
  const toon = (s) => (s === null ? "-" : kort(JSON.stringify(s).slice(1, -1)));
  const oordeel = (mijn, terug, wordt) => (mijn === null ? (wordt === null ? "=" : "GEWEIGERD") : wordt === null ? "RUIMER" : terug === wordt ? "=" : "ANDERS");
  // "=": the same host, or refused by both. GEWEIGERD: the program refuses what Chromium loads.
  // RUIMER: the program reads what Chromium refuses. ANDERS: both read it, as different hosts.
  const kop = ["naam", "chromium", "adres", "", "regel", ""].join("\t");
  const regels = rijen.map((r) => {
    const a = oordeel(r.adres, r.adresTerug, r.wordt);
    const g = oordeel(r.regel, r.regelTerug, r.wordt);
    return { verschil: a !== "=" || g !== "=", tekst: [toon(r.naam), toon(r.chromium), toon(r.adres), a, toon(r.regel), g].join("\t") };
  });
  console.log(kop);
  for (const r of regels) console.log(r.tekst);
  const anders = regels.filter((r) => r.verschil);
  console.log(`\n${rijen.length} namen; ${anders.length} met een verschil:\n${kop}`);
  for (const r of anders) console.log(r.tekst);
} finally {
  rmSync(map, { recursive: true, force: true });
}
