// A paste of any length reaches the program in parts, each of which fits in one message of the
// page's channel: the program's page host takes a message up to a bound (`api.maxBericht`) and
// closes the channel on a longer one. Plain functions, so the add box only draws what they report.

// A paste this long (characters) stays out of the field: the browser takes about 150 ms to draw
// 250 KB of text on one line there, and seconds for a few MB.
export const GROTE_PLAK = 20_000;

// Room in a message for what surrounds the rules: its number, the command's name and the keys.
export const ENVELOP = 512;

const EENVOUDIG = /^[\x20\x21\x23-\x5b\x5d-\x7e]*$/;

// The bytes one rule adds to the message that carries it. The arguments travel as JSON text inside
// the message's JSON, so a rule is escaped twice, and the channel counts UTF-8 bytes: "a.nl" takes
// its quotes, their escapes and a comma, 9 bytes; a character outside ASCII up to 4, a control
// character up to 7.
export function gewicht(regel: string): number {
  if (EENVOUDIG.test(regel)) return regel.length + 5;
  const dubbel = JSON.stringify(JSON.stringify(regel));
  return utf8Lengte(dubbel) - 2 + 1;
}

function utf8Lengte(tekst: string): number {
  let n = 0;
  for (let i = 0; i < tekst.length; i++) {
    const c = tekst.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < tekst.length && (tekst.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Where the parts of `regels` end: each part as long as fits in `maxBericht`, and at least one rule
// (a rule too long alone is sent alone, and refused for what it is).
export function deelGrenzen(regels: readonly string[], maxBericht: number): number[] {
  const ruimte = Math.max(0, maxBericht - ENVELOP);
  const grenzen: number[] = [];
  let gebruikt = 0;
  for (let i = 0; i < regels.length; i++) {
    const g = gewicht(regels[i]!);
    if (gebruikt > 0 && gebruikt + g > ruimte) {
      grenzen.push(i);
      gebruikt = 0;
    }
    gebruikt += g;
  }
  if (regels.length > 0) grenzen.push(regels.length);
  return grenzen;
}

export interface Uitkomst {
  // For every rule sent and taken, the entry on the list that holds it (the program's replies).
  opgeschreven: string[];
  // How many rules were sent and taken, from the first on.
  klaar: number;
  // The refusal that stopped it, when one did.
  fout?: unknown;
}

// Sends the rules part after part, each once the one before was taken, and tells `voortgang` how
// many are in after each. Stops at the first refusal: what went in before stays in. Each part is a
// task of its own, so the page stays free between them.
export async function voegToeInDelen(
  regels: readonly string[],
  grenzen: readonly number[],
  stuur: (deel: string[]) => Promise<unknown>,
  voortgang: (klaar: number) => void = () => {},
): Promise<Uitkomst> {
  const opgeschreven: string[] = [];
  let klaar = 0;
  for (const grens of grenzen) {
    let antwoord: unknown;
    try {
      antwoord = await stuur(regels.slice(klaar, grens));
    } catch (fout) {
      return { opgeschreven, klaar, fout };
    }
    if (Array.isArray(antwoord)) for (const s of antwoord) opgeschreven.push(String(s));
    klaar = grens;
    voortgang(klaar);
  }
  return { opgeschreven, klaar };
}

export const aantalTekst = (n: number) => n.toLocaleString("nl-NL");

// What the add box says while a paste goes in, and after.
export function voortgangTekst(klaar: number, totaal: number): string {
  return `Bezig met toevoegen: ${aantalTekst(klaar)} van ${aantalTekst(totaal)} websites…`;
}

export const geplaktTekst = (n: number) => `${n === 1 ? "1 website" : `${aantalTekst(n)} websites`} geplakt, klaar om toe te voegen.`;

export function uitkomstTekst(nieuw: number, klaar: number, totaal: number): string {
  const erbij = nieuw === 1 ? "1 nieuwe website staat op de lijst." : `${aantalTekst(nieuw)} nieuwe websites staan op de lijst.`;
  return klaar < totaal ? `Gestopt na ${aantalTekst(klaar)} van ${aantalTekst(totaal)}: ${erbij}` : erbij;
}
