// Floods that read full answers of groups at their bounds, and a device elsewhere syncing meanwhile,
// against one service behind nginx:
//
//   node tests/dienst/vloeden.mjs [groups [device syncs]]
//
// Prints one JSON object: per flood ("grenzen": 4 kept-alive readers per group from one address;
// "net24": every request from the next of the 250 addresses of one /24; "net48": every request from a
// fresh /64 of one /48, only where this runs in a network namespace of its own) the device's sync
// times in ms (null for one that failed within the program's 20 s) and the answers the flood read.
// Run it through `unshare -n` (as root) with TORVEL_NET48 set to the /48 (as "2001:db8:48") to
// include the IPv6 flood; it then brings the namespace's loopback up itself.

import { apparaatSyncs, groepen, groepenOpDeGrenzen, leesVloeden, rondVan24, slaap, startDienst, versUit48, zetNaamruimteOp } from "./rand.mjs";

const aantalGroepen = Number(process.argv[2] ?? 20);
const aantalSyncs = Number(process.argv[3] ?? 20);
const net48 = process.env.TORVEL_NET48;
if (net48) zetNaamruimteOp(net48);

const d = await startDienst();
try {
  const [apparaat] = await groepen(d.poort, "127.0.0.1", 1);
  const { tokens, grootte } = await groepenOpDeGrenzen(d.poort, aantalGroepen);
  const vloeden = { grenzen: "127.0.0.2", net24: rondVan24() };
  if (net48) vloeden.net48 = versUit48(net48);
  const uit = { grootte };
  for (const [naam, bron] of Object.entries(vloeden)) {
    const stop = leesVloeden(d.poort, tokens, bron);
    // The flood first fills the service's turns, then the device syncs.
    await slaap(2000);
    const tijden = await apparaatSyncs(d.poort, apparaat, aantalSyncs);
    const gelezen = stop.stand.gelezen;
    await stop();
    uit[naam] = { tijden: tijden.map((t) => (Number.isFinite(t) ? Math.round(t) : null)), gelezen };
    // The tokens' rate at nginx comes back before the next flood.
    await slaap(10_000);
  }
  console.log(JSON.stringify(uit));
} finally {
  await d.stop();
}
