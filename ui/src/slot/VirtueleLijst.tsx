// The long lists: the lock screen's sites and apps, the settings' opening times. A heavy user keeps
// tens of thousands of sites; drawing every row made each change stall the window for seconds, so a
// list draws only the rows in its box, which scrolls on its own once the rows pass its height.
// A list of one-line rows gives every row one fixed height: nothing is measured, and a row's place
// is a sum. A list whose rows wrap with the window's width has its drawn rows measured instead.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type MouseEvent, type ReactNode } from "react";
import { defaultRangeExtractor, measureElement, observeElementRect, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";

// As `.slot-lijst-bak`'s max-height and `.slot-lijst`'s gap in slot.css.
const BAK_HOOGSTE = 440;
const TUSSENRUIMTE = 4;
const LIJST = { bak: "slot-lijst-bak", lijst: "slot-lijst", tussen: TUSSENRUIMTE };
// Rows drawn beyond each edge of the box, so that a short scroll or the keyboard finds them there.
const ERBUITEN = 8;

// A box not laid out yet (its window still hidden) has no height: it then draws as many rows as it
// can hold, instead of none until the first layout.
function meetBak(v: Virtualizer<HTMLDivElement, Element>, zet: (r: { width: number; height: number }) => void) {
  return observeElementRect(v, (r) => zet(r.height > 0 ? r : { width: r.width, height: BAK_HOOGSTE }));
}

// What a row's focus can land on, in the row's order.
const FOCUSBAAR = 'button:not(:disabled), a[href], input:not(:disabled), [tabindex]:not([tabindex="-1"])';

// The control last pressed in a row: its row's place in the list and its place in the row.
interface Gedrukt {
  knop: HTMLElement;
  index: number;
  plek: number;
}

interface Props<T> {
  label: string;
  items: readonly T[];
  // Stable functions (module-level or memoised): a new one draws every visible row again.
  sleutel: (item: T, i: number) => string;
  rij: (item: T, i: number) => ReactNode;
  titel?: (item: T) => string | undefined;
  // A row's own name, for a row that is more than its text.
  rijLabel?: (item: T, i: number) => string;
  hoogte: number;
  // The rows are as high as their content lays them out, measured when drawn and whenever that
  // changes (a narrower window wraps them); `hoogte` is then only the first guess for a row not
  // drawn yet, which the last row measured replaces.
  gemeten?: boolean;
  // The classes of the box and the list, and the room between rows, as their style sheet sets them.
  vorm?: { bak: string; lijst: string; tussen: number };
  // The row with this key is scrolled into the box once, as soon as it is there: one just added
  // lands at the end, which may lie below the box.
  toon?: string | null;
}

function Lijst<T>({ label, items, sleutel, rij, titel, rijLabel, hoogte, gemeten = false, vorm = LIJST, toon = null }: Props<T>) {
  const bak = useRef<HTMLDivElement>(null);
  // What a row not drawn yet is taken to be: the height given, or the last one measured.
  const geschat = useRef(hoogte);
  if (!gemeten) geschat.current = hoogte;
  const meet = useCallback((rij: Element, entry: ResizeObserverEntry | undefined, v: Virtualizer<HTMLDivElement, Element>) => {
    const h = measureElement(rij, entry, v);
    // A row not laid out (its window hidden) has no height, and keeps what it was taken to be.
    if (h <= 0) return v.options.estimateSize(v.indexFromElement(rij));
    geschat.current = h;
    return h;
  }, []);
  // The row holding the focus stays drawn when the box scrolls away from it, so the focus is not
  // lost to the page and the next Tab goes on from there.
  const [focusRij, zetFocusRij] = useState<number | null>(null);
  // A row that goes after its button was pressed (a removal) hands the focus to the row taking its
  // place, or to the one before when it was the last, at the same place in the row: without a
  // focused element the focus falls back to the page, and the keyboard starts over from its top.
  const gedrukt = useRef<Gedrukt | null>(null);
  const [focusNaar, zetFocusNaar] = useState<Omit<Gedrukt, "knop"> | null>(null);
  const inFocus = (e: FocusEvent) => {
    const plek = Number(e.target.closest("li")?.getAttribute("aria-posinset"));
    zetFocusRij(plek > 0 ? plek - 1 : null);
    if (e.target !== gedrukt.current?.knop) gedrukt.current = null;
  };
  const uitFocus = (e: FocusEvent<HTMLElement>) => {
    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) zetFocusRij(null);
    // Focus moved on elsewhere; a removed button gives no element to move to.
    if (e.relatedTarget) gedrukt.current = null;
  };
  const bijKlik = (e: MouseEvent) => {
    const doel = e.target as Element;
    const knop = doel.closest<HTMLElement>(FOCUSBAAR);
    const rij = knop?.closest("li");
    if (!knop || !rij) return;
    gedrukt.current = { knop, index: Number(rij.getAttribute("aria-posinset")) - 1, plek: [...rij.querySelectorAll(FOCUSBAAR)].indexOf(knop) };
  };
  useLayoutEffect(() => {
    const g = gedrukt.current;
    if (!g || g.knop.isConnected) return;
    gedrukt.current = null;
    const nu = document.activeElement;
    if (items.length === 0 || (nu !== null && nu !== document.body)) return;
    const index = Math.min(g.index, items.length - 1);
    zetFocusRij(index);
    zetFocusNaar({ index, plek: g.plek });
  }, [items]);
  useLayoutEffect(() => {
    if (!focusNaar) return;
    const rij = bak.current?.querySelector(`li[aria-posinset="${focusNaar.index + 1}"]`);
    if (!rij) return; // drawn in the next render, as the focused row
    zetFocusNaar(null);
    const knoppen = rij.querySelectorAll<HTMLElement>(FOCUSBAAR);
    (knoppen[focusNaar.plek] ?? knoppen[0])?.focus();
  });
  const bereik = useCallback(
    (r: Range) => {
      const rijen = defaultRangeExtractor(r);
      if (focusRij === null || focusRij >= r.count || rijen.includes(focusRij)) return rijen;
      return [...rijen, focusRij].sort((a, b) => a - b);
    },
    [focusRij],
  );
  const v = useVirtualizer({
    count: items.length,
    getScrollElement: () => bak.current,
    estimateSize: useCallback(() => geschat.current, []),
    ...(gemeten ? { measureElement: meet } : {}),
    getItemKey: useCallback((i: number) => sleutel(items[i]!, i), [items, sleutel]),
    observeElementRect: meetBak,
    rangeExtractor: bereik,
    gap: vorm.tussen,
    overscan: ERBUITEN,
    // A scroll draws in the next frame; drawing inside the scroll event only holds it up.
    useFlushSync: false,
  });
  // Rows of a fixed height placed for another height are placed again.
  const geplaatst = useRef(hoogte);
  useLayoutEffect(() => {
    if (gemeten || geplaatst.current === hoogte) return;
    geplaatst.current = hoogte;
    v.measure();
  }, [gemeten, hoogte, v]);
  const getoond = useRef<string | null>(null);
  useEffect(() => {
    if (toon === null || getoond.current === toon) return;
    const i = items.findIndex((x, j) => sleutel(x, j) === toon);
    if (i < 0) return;
    getoond.current = toon;
    v.scrollToIndex(i, { align: "auto" });
  }, [toon, items, sleutel, v]);
  return (
    <div ref={bak} className={`${vorm.bak} rol`}>
      <ul className={`${vorm.lijst} virtueel`} aria-label={label} style={{ height: v.getTotalSize() }} onFocus={inFocus} onBlur={uitFocus} onClickCapture={bijKlik}>
        {v.getVirtualItems().map((r) => {
          const item = items[r.index]!;
          return (
            <li
              key={r.key}
              ref={gemeten ? v.measureElement : undefined}
              data-index={gemeten ? r.index : undefined}
              aria-setsize={items.length}
              aria-posinset={r.index + 1}
              title={titel?.(item)}
              aria-label={rijLabel?.(item, r.index)}
              style={{ height: gemeten ? undefined : hoogte, transform: `translateY(${r.start}px)` }}
            >
              {rij(item, r.index)}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export const VirtueleLijst = memo(Lijst) as typeof Lijst;

const zelfde = <T,>(a: readonly T[], b: readonly T[], gelijk: (x: T, y: T) => boolean) => a.length === b.length && a.every((x, i) => gelijk(x, b[i]!));

// Every snapshot brings its lists as new arrays. This gives back the array of the previous render
// while the content is the same, so that what is derived from it, and the rows, stay as they are.
export function useVasteLijst<T>(lijst: readonly T[], gelijk: (x: T, y: T) => boolean = Object.is): readonly T[] {
  const vorig = useRef(lijst);
  if (vorig.current !== lijst && !zelfde(vorig.current, lijst, gelijk)) vorig.current = lijst;
  return vorig.current;
}
