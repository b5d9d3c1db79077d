// A test run that afbreken.test.mjs stops from outside: it starts what the service's tests start that
// lives long (scripts/dienst.sh with the service and nginx; as root, a loop of nobody's in a process
// group of its own, as the race test's, and a lock nobody holds), says so in the file "draait" in
// its working folder, and waits.
//
//   node --test tests/dienst/afgebroken.mjs

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { alsNobody, startDienst } from "./rand.mjs";

test("draait tot hij van buiten gestopt wordt", async () => {
  const hier = process.cwd();
  await startDienst();
  if (process.getuid() === 0) {
    alsNobody(["bash", "-c", 'cd "$1" && while :; do ln -s / l; rm -f l; done 2>/dev/null', "wedloper", hier], { stdio: "ignore" });
    writeFileSync(join(hier, "slot"), "", { mode: 0o644 });
    const houder = alsNobody(["bash", "-c", 'exec 3<"$1" && flock -s -n 3 && echo vast && exec sleep 300', "houder", join(hier, "slot")],
      { stdio: ["ignore", "pipe", "ignore"] });
    await new Promise((los) => houder.stdout.once("data", los));
  }
  writeFileSync(join(hier, "draait"), "");
  await new Promise(() => {});
});
