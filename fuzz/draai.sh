#!/bin/sh
# Builds the fuzz targets with clang and runs one of them for the given number of seconds (default
# 600) on one core, starting from its seed corpus in fuzz/zaad/<target>. The corpus that grows is
# kept in build-fuzz/corpus/<target>; a finding is written to build-fuzz/vondsten/<target>/.
#   fuzz/draai.sh [target] [seconds]
#   fuzz/draai.sh [seconds]            the lock-page request reading, as before
# Targets: slotverzoek, staat, opdracht, antwoord, dienst.
set -eu
hier=$(cd "$(dirname "$0")" && pwd)
bouw="$hier/../build-fuzz"
doel=slotverzoek
if [ $# -gt 0 ]; then
  case $1 in
    '' | *[!0-9]*) doel=$1 && shift ;;
  esac
fi
seconden=${1:-600}
if [ ! -d "$hier/zaad/$doel" ]; then
  echo "onbekend doel: $doel (kies uit: $(ls "$hier/zaad" | tr '\n' ' '))" >&2
  exit 2
fi
cmake -S "$hier" -B "$bouw" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$bouw" -j 3 --target "${doel}_fuzz"
corpus="$bouw/corpus/$doel"
vondsten="$bouw/vondsten/$doel"
mkdir -p "$corpus" "$vondsten"
cp "$hier/zaad/$doel"/* "$corpus/"
# An input runs in milliseconds; the time-out is generous because the machine may be shared.
# The lock page and the service read requests of at most a few kilobytes of head; state files and
# answers get more room.
case "$doel" in
  slotverzoek) lengte=9000 ;;
  opdracht) lengte=4096 ;;
  *) lengte=16384 ;;
esac
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$bouw/${doel}_fuzz" -max_total_time="$seconden" -max_len="$lengte" -timeout=30 -rss_limit_mb=2048 \
  -artifact_prefix="$vondsten/" -print_final_stats=1 "$corpus"
