// The run time of a process's threads, for the scripts in bench/: less dependent on the machine's
// load than the time on the clock.

import { readFileSync, readdirSync } from "node:fs";

// Nanoseconds the threads of process `pid` have run so far (threads that ended are not in it).
export function looptijd(pid) {
  let ns = 0;
  for (const draad of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${draad}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // the thread ended meanwhile
    }
  }
  return ns;
}
