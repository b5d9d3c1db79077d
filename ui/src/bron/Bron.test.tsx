import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import beeldRijk from "../../../app/testdata/beeld_rijk.json";
import { zetBackend, type Backend } from "../brug/backend";
import { heleLijst, proefBackend } from "../proef/brug";
import type { Beeld, CatalogusRij } from "../soorten/beeld";
import { Bron, useSites, ONBEREIKBAAR_NA, TOAST_VERVAAGT, TOAST_WEG, useActie, useBeeld, useCatalogus, useMelding, useToast, ToastRegel } from "./Bron";
import { klokNu, useKlok, useMedia, usePixelRatio, volgendeTik, zetKlokVerschil } from "./klok";

const golden = beeldRijk as Beeld;

// A bridge whose replies and events the test hands out by hand.
function handBrug() {
  let beeld!: (b: Beeld) => void;
  let catalogus!: { los: (c: CatalogusRij[]) => void; weiger: (f: unknown) => void };
  const { b, zend, luisteraars } = proefBackend(((naam: string) => {
    if (naam === "beeld") return new Promise((los) => (beeld = los as (b: Beeld) => void));
    if (naam === "site_catalogus") return new Promise((los, weiger) => (catalogus = { los: los as (c: CatalogusRij[]) => void, weiger }));
    if (naam === "sites_lijst") return Promise.resolve(heleLijst(golden.bureaublad.sitesVersie));
    return Promise.reject("Er loopt al een ronde.");
  }) as Backend["vraag"]);
  return { b, beeld: (x: Beeld) => beeld(x), catalogus: () => catalogus, zend, luisteraars };
}

function Status() {
  const b = useBeeld();
  return <p>{`${b.statusRegel} · ${useCatalogus().length} sites`}</p>;
}

beforeEach(() => zetKlokVerschil(0));
afterEach(() => {
  vi.useRealTimers();
  zetKlokVerschil(0);
});

describe("Bron", () => {
  it("renders nothing until both the snapshot and the catalogue are there", async () => {
    const brug = handBrug();
    zetBackend(brug.b);
    const { container } = render(
      <Bron>
        <Status />
      </Bron>,
    );
    await act(async () => brug.beeld(golden));
    expect(container.innerHTML).toBe("");
    await act(async () => brug.catalogus().los([{ naam: "YouTube", domeinen: ["youtube.com"], groep: "video" }]));
    expect(screen.getByText("Focus · de vlam brandt · 1 sites")).toBeTruthy();
  });

  it("a failed catalogue gives an empty list, and a late start-up snapshot never hides an event", async () => {
    const brug = handBrug();
    zetBackend(brug.b);
    const { container } = render(
      <Bron>
        <Status />
      </Bron>,
    );
    await act(async () => brug.catalogus().weiger("kapot"));
    expect(container.innerHTML).toBe("");
    await act(async () => brug.zend("beeld", { ...golden, statusRegel: "De vlam wacht op jou" }));
    expect(screen.getByText("De vlam wacht op jou · 0 sites")).toBeTruthy();
    // The start-up reply arrives after the event: it may have been made before the change that
    // event carries, so it is dropped; the event is never older than any snapshot sent before it.
    await act(async () => brug.beeld(golden));
    expect(screen.getByText("De vlam wacht op jou · 0 sites")).toBeTruthy();
    await act(async () => brug.zend("beeld", golden));
    expect(screen.getByText("Focus · de vlam brandt · 0 sites")).toBeTruthy();
  });

  it("asks again for what start-up could not get, once the channel to the program opens", async () => {
    let pogingen = 0;
    const { b, kanaal } = proefBackend(((naam: string) => {
      if (naam === "beeld") return ++pogingen === 1 ? Promise.reject("Geen verbinding met Torvel.") : Promise.resolve(golden);
      if (naam === "site_catalogus") return pogingen === 1 ? Promise.reject("Geen verbinding met Torvel.") : Promise.resolve([]);
      if (naam === "sites_lijst") return Promise.resolve(heleLijst(golden.bureaublad.sitesVersie));
      return Promise.resolve(null);
    }) as Backend["vraag"]);
    kanaal(false);
    zetBackend(b);
    const { container } = render(
      <Bron>
        <Status />
      </Bron>,
    );
    await act(async () => {});
    expect(container.textContent).toBe("");
    await act(async () => kanaal(true));
    expect(screen.getByText("Focus · de vlam brandt · 0 sites")).toBeTruthy();
    expect(pogingen).toBe(2);
  });

  it.each([
    ["lost", ["weg"], "Torvel is niet bereikbaar.", "Je knoppen doen het weer zodra Torvel weer draait."],
    // A restarted program refuses the page's secret: the channel never opens again by itself.
    ["refused", ["geweigerd"], "Torvel is opnieuw gestart.", "Sluit het en open Torvel opnieuw"],
    ["lost, then refused", ["weg", "geweigerd"], "Torvel is opnieuw gestart.", "Sluit het en open Torvel opnieuw"],
  ] as const)("a channel %s says what the user can do", async (_, standen, kop, tekst) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { b, kanaal } = proefBackend(((naam: string) => Promise.resolve(naam === "beeld" ? golden : naam === "sites_lijst" ? heleLijst(golden.bureaublad.sitesVersie) : [])) as Backend["vraag"]);
    zetBackend(b);
    render(
      <Bron>
        <Status />
      </Bron>,
    );
    await act(async () => {});
    act(() => kanaal(standen[0]));
    act(() => void vi.advanceTimersByTime(ONBEREIKBAAR_NA));
    for (const s of standen.slice(1)) act(() => kanaal(s));
    const melding = screen.getByRole("alert");
    expect(melding.querySelector("strong")?.textContent).toBe(kop);
    expect(melding.textContent).toContain(tekst);
    act(() => kanaal("open"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the list the snapshot names once it is there, asks only when the version moves, and not at all in a window without sites", async () => {
    const oproepen: (string | undefined)[] = [];
    let antwoord: (a: unknown) => void = () => {};
    const { b, zend } = proefBackend(((naam: string, args?: Record<string, unknown>) => {
      if (naam === "beeld") return Promise.resolve(golden);
      if (naam === "site_catalogus") return Promise.resolve([{ naam: "YouTube", domeinen: ["youtube.com"], groep: "video" }]);
      oproepen.push(args?.sinds as string | undefined);
      return new Promise<unknown>((los) => (antwoord = los));
    }) as Backend["vraag"]);
    zetBackend(b);
    function Lijst() {
      const { lijst, verdeling } = useSites();
      return <p>{`${lijst.sites.join(" ")} · ${verdeling.aantal}`}</p>;
    }
    const { container, unmount } = render(
      <Bron>
        <Lijst />
      </Bron>,
    );
    await act(async () => {});
    expect([container.textContent, oproepen]).toEqual(["", [undefined]]);
    const versie = golden.bureaublad.sitesVersie;
    await act(async () => antwoord({ versie, sites: ["youtube.com", "eigen.nl"], vormen: ["youtube.com", "eigen.nl"] }));
    screen.getByText("youtube.com eigen.nl · 2");
    await act(async () => zend("beeld", { ...golden, statusRegel: "De vlam wacht op jou" }));
    expect(oproepen).toHaveLength(1);
    await act(async () => zend("beeld", { ...golden, bureaublad: { ...golden.bureaublad, sitesVersie: "RUN-3" } }));
    expect(oproepen).toEqual([undefined, versie]);
    await act(async () => antwoord({ versie: "RUN-3", sinds: versie, weg: ["youtube.com"], erbij: ["nieuw.nl"], erbijVormen: ["nieuw.nl"] }));
    screen.getByText("eigen.nl nieuw.nl · 2");
    unmount();

    oproepen.length = 0;
    render(
      <Bron metSites={false}>
        <Status />
      </Bron>,
    );
    await act(async () => {});
    screen.getByText("Focus · de vlam brandt · 1 sites");
    expect(oproepen).toEqual([]);
  });

  it("takes the clock offset from the snapshot", async () => {
    const brug = handBrug();
    zetBackend(brug.b);
    render(<Bron>{null}</Bron>);
    await act(async () => brug.zend("beeld", golden));
    const nu = Date.now();
    expect(klokNu() - nu).toBeGreaterThanOrEqual(-1500);
    expect(klokNu() - nu).toBeLessThan(-1400);
  });

  it("shows a bericht as a toast and ends both subscriptions on unmount", async () => {
    const brug = handBrug();
    zetBackend(brug.b);
    const { unmount } = render(<Bron>{null}</Bron>);
    await act(async () => {
      brug.beeld(golden);
      brug.catalogus().los([]);
    });
    act(() => brug.zend("bericht", { tekst: "Vlam teruggelegd bij de haard.", stijl: "info" }));
    expect(screen.getByRole("status").textContent).toBe("Vlam teruggelegd bij de haard.");
    unmount();
    expect([...brug.luisteraars.values()].every((s) => s.size === 0)).toBe(true);
  });

  it("useBeeld outside Bron throws; the other hooks fall back", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useBeeld())).toThrow("useBeeld() buiten <Bron>");
    expect(() => renderHook(() => useSites())).toThrow("useSites() buiten <Bron>");
    expect(renderHook(() => useCatalogus()).result.current).toEqual([]);
    expect(() => renderHook(() => useMelding()).result.current("x")).not.toThrow();
  });
});

describe("toasts", () => {
  function Toasts({ zet }: { zet: (t: (tekst: string, stijl?: "info" | "waarschuwing") => void) => void }) {
    const [toast, toon] = useToast();
    zet(toon);
    return <ToastRegel toast={toast} />;
  }

  it("fade at 3.2 s and leave at 3.5 s; a second replaces the first and lives its own time", () => {
    vi.useFakeTimers();
    let toon!: (tekst: string, stijl?: "info" | "waarschuwing") => void;
    render(<Toasts zet={(t) => (toon = t)} />);
    act(() => toon("Eerste"));
    const eerste = screen.getByRole("status");
    expect(eerste.className).toBe("toast");
    act(() => vi.advanceTimersByTime(2000));
    act(() => toon("Tweede", "waarschuwing"));
    const tweede = screen.getByRole("status");
    expect(tweede.textContent).toBe("Tweede");
    expect(tweede).not.toBe(eerste);
    expect(tweede.className).toBe("toast waarschuwing");
    act(() => vi.advanceTimersByTime(TOAST_VERVAAGT - 1));
    expect(screen.getByRole("status").className).toBe("toast waarschuwing");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("status").className).toBe("toast waarschuwing weg");
    act(() => vi.advanceTimersByTime(TOAST_WEG - TOAST_VERVAAGT - 1));
    expect(screen.queryByRole("status")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("useActie turns a refusal into a warning toast and resolves false", async () => {
    const brug = handBrug();
    zetBackend(brug.b);
    let actie!: (p: Promise<unknown>) => Promise<boolean>;
    function Knop() {
      actie = useActie();
      return null;
    }
    render(
      <Bron>
        <Knop />
      </Bron>,
    );
    await act(async () => {
      brug.beeld(golden);
      brug.catalogus().los([]);
    });
    let uitkomst: boolean | undefined;
    await act(async () => {
      uitkomst = await actie(brug.b.vraag("start_ronde"));
    });
    expect(uitkomst).toBe(false);
    expect(screen.getByRole("status").className).toBe("toast waarschuwing");
    expect(screen.getByRole("status").textContent).toBe("Er loopt al een ronde.");
    await act(async () => {
      uitkomst = await actie(Promise.resolve(null));
    });
    expect(uitkomst).toBe(true);
  });
});

describe("the application clock", () => {
  it.each([
    ["a number", 60_000, 60_000],
    ["not a number", "60000", 0],
    ["infinite", Infinity, 0],
    ["NaN", NaN, 0],
  ])("zetKlokVerschil with %s", (_, waarde, verschil) => {
    vi.useFakeTimers({ now: 1_000_000 });
    zetKlokVerschil(waarde);
    expect(klokNu()).toBe(1_000_000 + verschil);
  });

  it("an offset of a minute makes a countdown a minute shorter", () => {
    vi.useFakeTimers({ now: 0 });
    zetKlokVerschil(60_000);
    expect(klokNu()).toBe(60_000);
  });

  it.each([
    [0, 1000, 1008],
    [999, 1000, 9],
    [1500, 1000, 508],
    [14_000, 15_000, 1008],
  ])("at %i the next tick of %i comes %i ms later", (nu, stap, wacht) => expect(volgendeTik(nu, stap)).toBe(wacht));

  it("useKlok ticks 8 ms after each whole second of the application time", () => {
    vi.useFakeTimers({ now: 10_000 });
    zetKlokVerschil(300);
    const { result, unmount } = renderHook(() => useKlok());
    expect(result.current).toBe(10_300);
    act(() => vi.advanceTimersByTime(707));
    expect(result.current).toBe(10_300);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBe(11_008);
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current).toBe(12_008);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("useKlok stands still while off", () => {
    vi.useFakeTimers({ now: 10_000 });
    const { result } = renderHook(() => useKlok(false));
    act(() => vi.advanceTimersByTime(5000));
    expect(result.current).toBe(10_000);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("media hooks", () => {
  // A matchMedia whose queries the test switches by hand.
  function nepMedia(past: (q: string) => boolean) {
    const lijsten = new Map<string, Set<() => void>>();
    vi.stubGlobal("matchMedia", (q: string) => ({
      get matches() {
        return past(q);
      },
      addEventListener: (_: string, h: () => void) => lijsten.set(q, (lijsten.get(q) ?? new Set()).add(h)),
      removeEventListener: (_: string, h: () => void) => lijsten.get(q)?.delete(h),
    }));
    return (q: string) => lijsten.get(q)?.forEach((h) => h());
  }
  afterEach(() => vi.unstubAllGlobals());

  it("usePixelRatio follows a move to another monitor", () => {
    vi.stubGlobal("devicePixelRatio", 1);
    const meld = nepMedia(() => true);
    const { result } = renderHook(() => usePixelRatio());
    expect(result.current).toBe(1);
    vi.stubGlobal("devicePixelRatio", 2);
    act(() => meld("(resolution: 1dppx)"));
    expect(result.current).toBe(2);
  });

  it("useMedia answers the query and its changes", () => {
    let klein = false;
    const meld = nepMedia((q) => q === "(max-width: 620px)" && klein);
    const { result } = renderHook(() => useMedia("(max-width: 620px)"));
    expect(result.current).toBe(false);
    klein = true;
    act(() => meld("(max-width: 620px)"));
    expect(result.current).toBe(true);
  });
});
