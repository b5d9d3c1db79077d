#!/usr/bin/env bash
# Starts Torvel under a fresh temporary home, lets it idle, and reports the CPU time it used and
# its peak resident memory. Usage: bench/stil.sh [seconds [days sites]] (default 60 seconds, a new
# install). With days and sites it idles with the state of a long-time user: that many days of
# figures and blocked sites. BOUWMAP picks the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
duur=${1:-60}
dagen=${2:-}
sites=${3:-0}
map=${BOUWMAP:-build}
programma=$map/app/torvel
[ -x "$programma" ] || BOUWMAP="$map" scripts/bouw.sh
thuis=$(mktemp -d)
trap 'rm -rf "$thuis"' EXIT
mkdir -p "$thuis/run" && chmod 700 "$thuis/run"
if [ -n "$dagen" ]; then
  [ -x "$map/bench/torvel_grote_staat" ] || cmake --build "$map" --target torvel_grote_staat
  "$map/bench/torvel_grote_staat" "$thuis/.local/share/com.ovrand.torvel.desktop" \
    "$thuis/.local/state/com.ovrand.torvel.desktop" "$dagen" "$sites"
fi

env -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$thuis" XDG_RUNTIME_DIR="$thuis/run" "$programma" --verborgen >"$thuis/uit.txt" 2>&1 &
pid=$!
sleep 2  # let the start settle before measuring
lees_cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
tikken=$(getconf CLK_TCK)
begin=$(lees_cpu)
sleep "$duur"
eind=$(lees_cpu)
piek=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true

cpu_s=$(awk -v b="$begin" -v e="$eind" -v t="$tikken" 'BEGIN {printf "%.2f", (e - b) / t}')
aandeel=$(awk -v b="$begin" -v e="$eind" -v t="$tikken" -v d="$duur" 'BEGIN {printf "%.3f", 100 * (e - b) / t / d}')
echo "stil gedurende ${duur} s${dagen:+ met $dagen dagen en $sites sites}: CPU ${cpu_s} s (${aandeel}% van een kern), piek RSS ${piek} kB, RSS ${rss} kB"
