// The shared settings as the screen edits them: quick successive edits build on each other
// instead of on a snapshot that has not caught up yet, and the screen shows the pending settings.
import { useCallback, useRef, useState } from "react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import type { Config } from "../soorten/beeld";

export type Wijziging = Partial<Config> | ((c: Config) => Partial<Config>);
export type Wijzig = (w: Wijziging) => void;

export const VERVAL_MS = 300;

export function useConfig(): { config: Config; wijzig: Wijzig } {
  const beeld = useBeeld();
  const actie = useActie();
  const laatste = useRef(beeld.staat.config);
  laatste.current = beeld.staat.config;
  const wachtend = useRef<Config | null>(null);
  const [getoond, zetGetoond] = useState<Config | null>(null);
  const wijzig = useCallback<Wijzig>(
    (w) => {
      const basis = wachtend.current ?? laatste.current;
      const nieuw = { ...basis, ...(typeof w === "function" ? w(basis) : w) };
      wachtend.current = nieuw;
      zetGetoond(nieuw);
      void actie(api.wijzigConfig(nieuw)).finally(() => {
        setTimeout(() => {
          if (wachtend.current !== nieuw) return;
          wachtend.current = null;
          zetGetoond(null);
        }, VERVAL_MS);
      });
    },
    [actie],
  );
  return { config: getoond ?? beeld.staat.config, wijzig };
}
