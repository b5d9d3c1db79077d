// Set-up for every unit test: jsdom lays nothing out, so an element counts as rendered while it
// and its ancestors are displayed; the DOM is cleaned after each test.
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

process.env.TZ = "Europe/Amsterdam";

HTMLElement.prototype.getClientRects = function (this: HTMLElement) {
  for (let e: HTMLElement | null = this; e; e = e.parentElement) {
    if (getComputedStyle(e).display === "none") return [] as unknown as DOMRectList;
  }
  return (this.isConnected ? [{ x: 0, y: 0, width: 1, height: 1 }] : []) as unknown as DOMRectList;
};

afterEach(() => cleanup());
