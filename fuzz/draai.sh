#!/bin/sh
# Builds the fuzz targets with clang (the project's own libraries under ASan, UBSan and the fuzzer's
# coverage, in build-fuzz/) and runs one of them, or every one after the other, for the given number
# of seconds each (default 600) on one core, starting from its seed corpus in fuzz/zaad/<target>.
# The corpus that grows is kept in build-fuzz/corpus/<target>; a finding is written to
# build-fuzz/vondsten/<target>/ and ends the script with a failure.
#   fuzz/draai.sh [target|alle] [seconds]
#   fuzz/draai.sh [seconds]            the lock-page request reading, as before
#   fuzz/draai.sh bouw [cmake-target...]  build every target (and the given ones of the same
#                                      folder, e.g. a test program) and run none
# Targets: slotverzoek, staat, opdracht, antwoord, dienst; `alle` runs them all (CI: a few seconds
# each). TORVEL_BANEN sets the build's parallel jobs (default 3).
set -eu
hier=$(cd "$(dirname "$0")" && pwd)
bron=$(cd "$hier/.." && pwd)
bouw="$bron/build-fuzz"
doel=slotverzoek
bouw_alleen=
if [ "${1:-}" = bouw ]; then
  bouw_alleen=ja
  doel=alle
  shift
elif [ $# -gt 0 ]; then
  case $1 in
    '' | *[!0-9]*) doel=$1 && shift ;;
  esac
fi
if [ -z "$bouw_alleen" ]; then seconden=${1:-600}; fi
# A folder configured by the earlier stand-alone fuzz project is configured anew.
if [ -f "$bouw/CMakeCache.txt" ] && ! grep -q "^CMAKE_HOME_DIRECTORY:INTERNAL=$bron\$" "$bouw/CMakeCache.txt"; then
  rm -rf "$bouw/CMakeCache.txt" "$bouw/CMakeFiles"
fi
cmake -S "$bron" -B "$bouw" -G Ninja -DTORVEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DTORVEL_VOORKANT=OFF -DTORVEL_BENCH=OFF >/dev/null
# Every target the build knows (fuzz/CMakeLists.txt), without the suffix _fuzz.
bekend=$(sed 's/_fuzz$//' "$bouw/fuzz/doelen.txt")
if [ "$doel" = alle ]; then
  doelen=$bekend
elif printf '%s\n' "$bekend" | grep -qx "$doel"; then
  doelen=$doel
else
  echo "onbekend doel: $doel (kies uit: $(echo $bekend) alle)" >&2
  exit 2
fi
doelnamen=
for d in $doelen; do doelnamen="$doelnamen ${d}_fuzz"; done
if [ -n "$bouw_alleen" ]; then doelnamen="$doelnamen $*"; fi
# shellcheck disable=SC2086
cmake --build "$bouw" -j "${TORVEL_BANEN:-3}" --target $doelnamen
[ -z "$bouw_alleen" ] || exit 0
for d in $doelen; do
  corpus="$bouw/corpus/$d"
  vondsten="$bouw/vondsten/$d"
  mkdir -p "$corpus" "$vondsten"
  if [ -d "$hier/zaad/$d" ]; then cp "$hier/zaad/$d"/* "$corpus/"; fi
  # An input runs in milliseconds; the time-out is generous because the machine may be shared.
  # The lock page and the service read requests of at most a few kilobytes of head; state files
  # and answers get more room.
  case "$d" in
    slotverzoek) lengte=9000 ;;
    opdracht) lengte=4096 ;;
    *) lengte=16384 ;;
  esac
  echo "fuzz: $d, $seconden s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$bouw/fuzz/${d}_fuzz" -max_total_time="$seconden" -max_len="$lengte" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$vondsten/" -print_final_stats=1 "$corpus"
done
