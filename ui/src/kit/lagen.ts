// The modal layers of this window (dialog sheets and the celebration), the newest on top. Only the
// top layer handles keys and hands out the focus. A control beneath that asks for the focus (the
// action of the moment appearing) waits until no layer covers it any more, and then gets it.

const lagen: HTMLElement[] = [];
let wachtend: HTMLElement | null = null;

function bedekt(e: HTMLElement): boolean {
  const boven = lagen.at(-1);
  return boven !== undefined && !boven.contains(e);
}

export function isBovenste(laag: HTMLElement): boolean {
  return lagen.at(-1) === laag;
}

// Opens a layer; the function returned closes it. A layer gives the focus back on closing before it
// calls that function, so that a control which asked meanwhile comes after it and wins.
export function openLaag(laag: HTMLElement): () => void {
  lagen.push(laag);
  return () => {
    const i = lagen.lastIndexOf(laag);
    if (i >= 0) lagen.splice(i, 1);
    const e = wachtend;
    if (e && !bedekt(e)) {
      wachtend = null;
      if (e.isConnected) e.focus();
    }
  };
}

// The focus for a control that takes it when shown: now, or once the layers above it have closed.
export function vraagFocus(e: HTMLElement): void {
  if (bedekt(e)) wachtend = e;
  else e.focus();
}

export function vergeetFocus(e: HTMLElement): void {
  if (wachtend === e) wachtend = null;
}
