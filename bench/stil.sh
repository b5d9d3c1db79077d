#!/usr/bin/env bash
# Starts Torvel under a fresh temporary home, lets it idle, and reports the CPU time it used and
# its peak resident memory. Usage: bench/stil.sh [seconds [days sites [apps]]] (default 60 seconds,
# a new install). With days and sites it idles with the state of a long-time user: that many days
# of figures, blocked sites and (default 2) locked apps. BOUWMAP picks the build folder (default
# build). AANLOOP is how long the start may settle before measuring (default 2 s); 50 puts the one
# update check that follows 45 s after start outside the measured time, so only the idle beat is
# left. KOPPIG=1 (with days and sites) puts a window of the locked app Steam in front of the
# simulated desktop that never minimises, so the guard puts the shield in front of it again on
# every pass; the lock is shut by the opening times of that state outside 19:00-22:00 Amsterdam time.
set -euo pipefail
cd "$(dirname "$0")/.."
duur=${1:-60}
dagen=${2:-}
sites=${3:-0}
apps=${4:-2}
map=${BOUWMAP:-build}
programma=$map/app/torvel
[ -x "$programma" ] || BOUWMAP="$map" scripts/bouw.sh
thuis=$(mktemp -d)
trap 'rm -rf "$thuis"' EXIT
mkdir -p "$thuis/run" && chmod 700 "$thuis/run"
if [ -n "$dagen" ]; then
  [ -x "$map/bench/torvel_grote_staat" ] || cmake --build "$map" --target torvel_grote_staat
  "$map/bench/torvel_grote_staat" "$thuis/.local/share/com.ovrand.torvel.desktop" \
    "$thuis/.local/state/com.ovrand.torvel.desktop" "$dagen" "$sites" "$apps"
fi

bureau=
if [ "${KOPPIG:-0}" = 1 ]; then
  bureau="$thuis/bureau.json"
  cat >"$bureau" <<'EINDE'
{"programmas": [{"pad": "C:\\Program Files (x86)\\Steam\\steam.exe", "naam": "Steam"}],
 "processen": [{"pad": "C:\\Program Files (x86)\\Steam\\steam.exe",
                "vensters": [{"titel": "Steam", "minimaliseren": "nooit"}]}],
 "voorgrond": "Steam"}
EINDE
fi

env -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$thuis" XDG_RUNTIME_DIR="$thuis/run" TORVEL_BUREAU="$bureau" \
  "$programma" --verborgen >"$thuis/uit.txt" 2>&1 &
pid=$!
sleep "${AANLOOP:-2}"  # let the start settle before measuring
lees_cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# The clock ticks above count in 10 ms steps, too coarse for a share of 0.05 %: the run time of the
# threads in nanoseconds (threads that end while measuring are not in it) gives the finer figure.
lees_ns() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
tikken=$(getconf CLK_TCK)
begin=$(lees_cpu)
begin_ns=$(lees_ns)
sleep "$duur"
eind=$(lees_cpu)
eind_ns=$(lees_ns)
piek=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true

cpu_s=$(awk -v b="$begin" -v e="$eind" -v t="$tikken" 'BEGIN {printf "%.2f", (e - b) / t}')
aandeel=$(awk -v b="$begin" -v e="$eind" -v t="$tikken" -v d="$duur" 'BEGIN {printf "%.3f", 100 * (e - b) / t / d}')
fijn=$(awk -v b="$begin_ns" -v e="$eind_ns" -v d="$duur" 'BEGIN {printf "%.4f", 100 * (e - b) / 1e9 / d}')
if [ "${KOPPIG:-0}" = 1 ] && ! grep -rqs "staat op slot; het schild staat ervoor" "$thuis"; then
  echo "let op: het schild kwam niet voor Steam (staat het slot open?)" >&2
fi
echo "stil gedurende ${duur} s${dagen:+ met $dagen dagen, $sites sites en $apps apps}${KOPPIG:+ (koppige app: $KOPPIG)}: CPU ${cpu_s} s (${aandeel}% van een kern;" \
  "draden ${fijn}%), piek RSS ${piek} kB, RSS ${rss} kB"
