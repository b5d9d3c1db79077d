import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/nunito/index.css";
import "./stijl/stijl.css";
import { startBackend } from "./brug/backend";
import { stuurFoutenDoor, zetDocumentKlassen } from "./brug/start";
import { Wortel } from "./vensters/Wortel";

void startBackend().then((backend) => {
  const venster = backend.venster;
  stuurFoutenDoor(venster);
  zetDocumentKlassen(venster);
  createRoot(document.getElementById("wortel")!).render(
    <StrictMode>
      <Wortel venster={venster} />
    </StrictMode>,
  );
});
