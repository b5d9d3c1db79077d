// A key that stands for a control does what that control does, and only when it could be used:
// not while the control is disabled by its own state, nor while every control of the window is
// (the program out of reach disables them all through the fieldset around the window). So a key
// asks the control itself, never a copy of its condition.

// Whether an element can be used now: present, not disabled, and in no disabled fieldset. For an
// element that is no control (a dialog), whether the controls around it can be.
export function bruikbaar(e: Element | null | undefined): e is HTMLElement {
  return e instanceof HTMLElement && e.isConnected && !e.matches(":disabled") && e.closest("fieldset:disabled") === null;
}

// Presses the button a key stands for, as a click would; nothing when it cannot be pressed.
export function drukOp(knop: Element | null | undefined): boolean {
  if (!bruikbaar(knop)) return false;
  knop.click();
  return true;
}
