// What each window renders: the shield alone; the floating flame and the main window inside their
// own data provider, each with its own toasts; over the main window, the warning while saving fails.
import { wortelVoor } from "../brug/start";
import { Bron } from "../bron/Bron";
import { HoofdVenster } from "./HoofdVenster";
import { MiniVenster } from "./MiniVenster";
import { NietBewaard } from "./NietBewaard";
import { SchildVenster } from "./SchildVenster";

export function Wortel({ venster }: { venster: string }) {
  const soort = wortelVoor(venster);
  if (soort === "schild") return <SchildVenster />;
  if (soort === "mini") return <Bron metSites={false}><MiniVenster /></Bron>;
  return (
    <Bron>
      <HoofdVenster />
      <NietBewaard />
    </Bron>
  );
}
