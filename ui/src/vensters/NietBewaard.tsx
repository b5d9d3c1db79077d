// While saving fails the main window says so, on every screen and on the onboarding, for as long
// as the snapshot does. A window opened after the failures began never heard the warning sent
// when they did, so the snapshot, not that event, decides what stays shown.
import { Warning } from "@phosphor-icons/react";
import { useBeeld } from "../bron/Bron";

export function NietBewaard() {
  const { nietBewaard } = useBeeld();
  if (!nietBewaard) return null;
  return (
    <div role="alert" className="schil-niet-bewaard">
      <Warning weight="bold" aria-hidden="true" />
      <span>{nietBewaard}</span>
    </div>
  );
}
