import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/nunito/index.css";
import "./stijl/stijl.css";
import { startBackend } from "./brug/backend";
import { stuurFoutenDoor, wortelVoor, zetDocumentKlassen } from "./brug/start";
import { Bron } from "./bron/Bron";
import { HoofdVenster } from "./vensters/HoofdVenster";
import { MiniVenster } from "./vensters/MiniVenster";
import { SchildVenster } from "./vensters/SchildVenster";

void startBackend().then((backend) => {
  const venster = backend.venster;
  stuurFoutenDoor(venster);
  zetDocumentKlassen(venster);
  const soort = wortelVoor(venster);
  const inhoud =
    soort === "schild" ? (
      <SchildVenster />
    ) : (
      <Bron toasts={soort !== "mini"}>{soort === "mini" ? <MiniVenster /> : <HoofdVenster />}</Bron>
    );
  createRoot(document.getElementById("wortel")!).render(<StrictMode>{inhoud}</StrictMode>);
});
