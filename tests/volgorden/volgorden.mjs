// Plays the shared command sequences against any command function, the development mock's or the
// program's: each step's reply, refusal or snapshot fields must be the ones written down.
import volgorden from "./volgorden.json" with { type: "json" };

export { volgorden };

function veld(waarde, pad) {
  return pad.split(".").reduce((w, stuk) => (w == null ? undefined : w[stuk]), waarde);
}

function gelijk(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// vraag(naam, args) returns a promise of the reply, rejected with the refusal text.
export async function speelAf(vraag, volgorde) {
  for (const [i, stap] of volgorde.stappen.entries()) {
    const waar = `${volgorde.naam}, stap ${i + 1} (${stap.opdracht})`;
    let antwoord;
    let fout;
    try {
      antwoord = await vraag(stap.opdracht, stap.args ?? {});
    } catch (f) {
      fout = typeof f === "string" ? f : String(f?.message ?? f);
    }
    if ("fout" in stap) {
      if (fout !== stap.fout) throw new Error(`${waar}: weigering ${JSON.stringify(stap.fout)} verwacht, kreeg ${fout === undefined ? JSON.stringify(antwoord) : JSON.stringify(fout)}`);
      continue;
    }
    if (fout !== undefined) throw new Error(`${waar}: geweigerd met ${JSON.stringify(fout)}`);
    if ("antwoord" in stap && !gelijk(antwoord, stap.antwoord)) {
      throw new Error(`${waar}: antwoord ${JSON.stringify(stap.antwoord)} verwacht, kreeg ${JSON.stringify(antwoord)}`);
    }
    for (const [pad, verwacht] of Object.entries(stap.beeld ?? {})) {
      if (!gelijk(veld(antwoord, pad), verwacht)) {
        throw new Error(`${waar}: ${pad} ${JSON.stringify(verwacht)} verwacht, kreeg ${JSON.stringify(veld(antwoord, pad))}`);
      }
    }
  }
}
