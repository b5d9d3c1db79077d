// Local calendar helpers of the mock: day keys, midnights and weekdays in the computer's zone.
export const MINUUT = 60_000;
export const UUR = 60 * MINUUT;

const twee = (n: number) => String(n).padStart(2, "0");

export function dagSleutel(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}-${twee(d.getMonth() + 1)}-${twee(d.getDate())}`;
}

// Local midnight of the day `dagen` days after the day of t (negative: before).
export function middernacht(t: number, dagen = 0): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + dagen).getTime();
}

export function dagVan(sleutel: string): number {
  const [j, m, d] = sleutel.split("-").map(Number) as [number, number, number];
  return new Date(j, m - 1, d).getTime();
}
