// Reads the alpha of the top row's pixels from a PNG screenshot (8-bit RGBA or RGB, not
// interlaced; RGB has no alpha, so every pixel counts as opaque):
// enough to see whether a window's corners are transparent. The row above the top row is zero, so
// every filter of the top row needs only the pixels to its left.

import { inflateSync } from "node:zlib";

export function alfaBovenrij(png) {
  let plek = 8;
  let breedte = 0;
  let kanalen = 4;
  const delen = [];
  while (plek < png.length) {
    const lengte = png.readUInt32BE(plek);
    const soort = png.toString("latin1", plek + 4, plek + 8);
    const data = png.subarray(plek + 8, plek + 8 + lengte);
    if (soort === "IHDR") {
      breedte = data.readUInt32BE(0);
      if (data[8] !== 8 || (data[9] !== 6 && data[9] !== 2) || data[12] !== 0) {
        throw new Error("alleen 8-bit RGBA of RGB zonder interlace");
      }
      kanalen = data[9] === 6 ? 4 : 3;
    } else if (soort === "IDAT") {
      delen.push(data);
    }
    plek += 12 + lengte;
  }
  const ruw = inflateSync(Buffer.concat(delen));
  const filter = ruw[0];
  if (kanalen === 3) return new Array(breedte).fill(255);
  const rij = Buffer.alloc(breedte * 4);
  for (let i = 0; i < rij.length; i++) {
    const links = i >= 4 ? rij[i - 4] : 0;
    const x = ruw[1 + i];
    // None and Up add nothing (the row above is zero); Sub and Paeth add the left byte; Avg half.
    rij[i] = (x + (filter === 1 || filter === 4 ? links : filter === 3 ? links >> 1 : 0)) & 0xff;
  }
  return Array.from({ length: breedte }, (_, x) => rij[x * 4 + 3]);
}
