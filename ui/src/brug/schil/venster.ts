// The current web-view window of the framework.
import { schil } from "./globaal";

export function huidigVenster(): { label: string } {
  return { label: schil().venster };
}
