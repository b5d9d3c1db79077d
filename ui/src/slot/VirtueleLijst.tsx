// The lock screen's long lists. A heavy user keeps tens of thousands of sites; drawing every row
// made each change stall the window for seconds, so a list draws only the rows in its box, which
// scrolls on its own once the rows pass its height. Every row has one fixed height: nothing is
// measured, and a row's place is a sum.
import { memo, useCallback, useRef, useState, type FocusEvent, type ReactNode } from "react";
import { defaultRangeExtractor, observeElementRect, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";

// As `.slot-lijst-bak`'s max-height and `.slot-lijst`'s gap in slot.css.
const BAK_HOOGSTE = 440;
const TUSSENRUIMTE = 4;
// Rows drawn beyond each edge of the box, so that a short scroll or the keyboard finds them there.
const ERBUITEN = 8;

// A box not laid out yet (its window still hidden) has no height: it then draws as many rows as it
// can hold, instead of none until the first layout.
function meetBak(v: Virtualizer<HTMLDivElement, Element>, zet: (r: { width: number; height: number }) => void) {
  return observeElementRect(v, (r) => zet(r.height > 0 ? r : { width: r.width, height: BAK_HOOGSTE }));
}

interface Props<T> {
  label: string;
  items: readonly T[];
  // Stable functions (module-level or memoised): a new one draws every visible row again.
  sleutel: (item: T, i: number) => string;
  rij: (item: T) => ReactNode;
  titel?: (item: T) => string | undefined;
  hoogte: number;
}

function Lijst<T>({ label, items, sleutel, rij, titel, hoogte }: Props<T>) {
  const bak = useRef<HTMLDivElement>(null);
  // The row holding the focus stays drawn when the box scrolls away from it, so the focus is not
  // lost to the page and the next Tab goes on from there.
  const [focusRij, zetFocusRij] = useState<number | null>(null);
  const inFocus = (e: FocusEvent) => {
    const plek = Number(e.target.closest("li")?.getAttribute("aria-posinset"));
    zetFocusRij(plek > 0 ? plek - 1 : null);
  };
  const uitFocus = (e: FocusEvent<HTMLElement>) => {
    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) zetFocusRij(null);
  };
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
    estimateSize: useCallback(() => hoogte, [hoogte]),
    getItemKey: useCallback((i: number) => sleutel(items[i]!, i), [items, sleutel]),
    observeElementRect: meetBak,
    rangeExtractor: bereik,
    gap: TUSSENRUIMTE,
    overscan: ERBUITEN,
    // A scroll draws in the next frame; drawing inside the scroll event only holds it up.
    useFlushSync: false,
  });
  return (
    <div ref={bak} className="slot-lijst-bak rol">
      <ul className="slot-lijst virtueel" aria-label={label} style={{ height: v.getTotalSize() }} onFocus={inFocus} onBlur={uitFocus}>
        {v.getVirtualItems().map((r) => {
          const item = items[r.index]!;
          return (
            <li key={r.key} aria-setsize={items.length} aria-posinset={r.index + 1} title={titel?.(item)} style={{ height: hoogte, transform: `translateY(${r.start}px)` }}>
              {rij(item)}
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
