#!/usr/bin/env bash
# Starts Torvel under a fresh temporary home, lets it idle, and reports the CPU time it used and
# its peak resident memory. Usage: bench/stil.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
duur=${1:-60}
programma=build/app/torvel
[ -x "$programma" ] || scripts/bouw.sh
thuis=$(mktemp -d)
trap 'rm -rf "$thuis"' EXIT
mkdir -p "$thuis/run" && chmod 700 "$thuis/run"

HOME="$thuis" XDG_RUNTIME_DIR="$thuis/run" "$programma" --verborgen >"$thuis/uit.txt" 2>&1 &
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
echo "stil gedurende ${duur} s: CPU ${cpu_s} s (${aandeel}% van een kern), piek RSS ${piek} kB, RSS ${rss} kB"
