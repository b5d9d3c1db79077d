#!/bin/sh
# Builds the lock-page server's fuzz target with clang and runs it for the given number of seconds
# (default 600) on one core, starting from a few requests of each kind.
#   fuzz/draai.sh [seconds]
set -eu
hier=$(cd "$(dirname "$0")" && pwd)
bouw="$hier/../build-fuzz"
cmake -S "$hier" -B "$bouw" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$bouw" -j 3
corpus="$bouw/corpus"
mkdir -p "$corpus"
printf 'GET /slot?soort=slot&naam=YouTube&h=0011223344556677 HTTP/1.1\r\nHost: 127.0.0.1:47113\r\n\r\n' >"$corpus/get"
printf 'GET /api/slot?t=abc&soort=vangnet&naam=a+b%%C3%%A9&terug=https%%3A%%2F%%2Fx.nl&h=1 HTTP/1.1\r\nHost: localhost:47113\r\n\r\n' >"$corpus/api"
printf 'POST /api/actie HTTP/1.1\r\nHost: 127.0.0.1:47113\r\nContent-Length: +12\r\nExpect: 100-continue\r\n\r\n{"t":"x"}' >"$corpus/post"
printf '\r\nGET / HTTP/1.0\nHost: x\n\n' >"$corpus/lf"
UBSAN_OPTIONS=halt_on_error=1 "$bouw/slotverzoek_fuzz" -max_total_time="${1:-600}" -max_len=9000 \
  -print_final_stats=1 "$corpus"
