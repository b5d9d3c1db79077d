// Event subscription of the framework: resolves, once the program confirmed it, with the function
// that ends it.
import { schil, type SchilGebeurtenis } from "./globaal";

export type Stopper = () => Promise<void> | void;

export function listen<T>(gebeurtenis: string, handler: (e: SchilGebeurtenis<T>) => void): Promise<Stopper> {
  return schil().listen(gebeurtenis, handler as (e: SchilGebeurtenis) => void);
}
