#!/usr/bin/env bash
# Reports the size of the built front end: every file of it as built and gzipped, and the
# JavaScript that the main window loads at start (the entry script; the mock and the framework's
# modules are loaded later, and only one of the two). Usage: bench/voorkant_grootte.sh [folder]
# (default: the folder the program's build packs, build/config/voorkant).
set -euo pipefail
cd "$(dirname "$0")/.."
map=${1:-build/config/voorkant}
[ -f "$map/index.html" ] || { echo "geen gebouwde voorkant in $map: draai eerst scripts/bouw.sh" >&2; exit 1; }
totaal=0
for f in "$map"/index.html "$map"/assets/*; do
  ruw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  printf '%-60s %9d B  gzip %8d B\n' "${f#"$map"/}" "$ruw" "$gz"
done
ingang=$(grep -o 'src="/assets/[^"]*\.js"' "$map/index.html" | sed 's/src="\/\(.*\)"/\1/')
gz=$(gzip -9 -c "$map/$ingang" | wc -c)
echo "hoofdvenster, script bij de start: $ingang, gzip $((gz / 1024)) KB ($gz B; doel: onder 250 KB)"
