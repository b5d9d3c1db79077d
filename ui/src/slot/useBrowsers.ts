// The browser list with its permission state, kept page-wide so that a revisit shows the last
// list at once, and the permission requests. Also used by the onboarding's permission step.
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "../brug/backend";
import type { GevondenBrowser } from "../soorten/beeld";
import { browserStaat, voorop as kiesVoorop, type BrowserStaat } from "./browsers";

let bewaard: GevondenBrowser[] | null = null;
// Set once a request under accessibility was not simply granted: the user was sent to the
// system settings, and from then on the page looks whether the permission came.
let verwezen = false;

export const NAVRAAG_MS = 1500;

export function vergeetBrowsers(): void {
  bewaard = null;
  verwezen = false;
}

export function useBrowsers(actief: boolean, zichtbaar: boolean, sleutel: string) {
  const [lijst, zetLijst] = useState<GevondenBrowser[] | null>(bewaard);
  const [bezig, zetBezig] = useState<string | null>(null);
  const [verwezenNu, zetVerwezen] = useState(verwezen);
  const teller = useRef(0);

  const laad = useCallback(() => {
    const n = ++teller.current;
    api.browsers().then(
      (l) => {
        if (n !== teller.current) return;
        bewaard = Array.isArray(l) ? l : [];
        zetLijst(bewaard);
      },
      () => {
        if (n !== teller.current || bewaard !== null) return;
        bewaard = [];
        zetLijst(bewaard);
      },
    );
  }, []);

  useEffect(() => {
    if (actief) laad();
  }, [actief, sleutel, laad]);

  useEffect(() => {
    if (!actief || !zichtbaar) return;
    window.addEventListener("focus", laad);
    return () => window.removeEventListener("focus", laad);
  }, [actief, zichtbaar, laad]);

  const eerst = lijst ? kiesVoorop(lijst) : null;
  const eerstId = eerst?.id ?? null;

  useEffect(() => {
    if (!actief || !zichtbaar || !verwezenNu || eerstId === null) return;
    const klok = setInterval(() => {
      if (document.visibilityState === "hidden") return;
      api.toestemming(eerstId).then(
        (s) => s === "gegeven" && laad(),
        () => {},
      );
    }, NAVRAAG_MS);
    return () => clearInterval(klok);
  }, [actief, zichtbaar, verwezenNu, eerstId, laad]);

  const vraag = useCallback(
    (id: string) => {
      zetBezig(id);
      const b = bewaard?.find((x) => x.id === id);
      api.vraagToestemming(id)
        .then(
          (s) => {
            if (s !== "gegeven" && b?.plek === "toegankelijkheid") {
              verwezen = true;
              zetVerwezen(true);
            }
          },
          () => {},
        )
        .finally(() => {
          zetBezig(null);
          laad();
        });
    },
    [laad],
  );
  const open = useCallback((id: string) => void api.openToestemmingen(id).catch(() => {}), []);

  const nogTeVragen = (lijst ?? []).filter((b) => ["vraag", "verwezen", "volgt"].includes(browserStaat(b, eerst, verwezen)));
  return {
    lijst,
    nogTeVragen,
    voorop: eerst,
    bezig,
    staat: (b: GevondenBrowser): BrowserStaat => browserStaat(b, eerst, verwezen),
    vraag,
    open,
  };
}
