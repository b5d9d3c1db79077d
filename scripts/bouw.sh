#!/usr/bin/env bash
# Configures and builds Torvel in build/ (or the folder given as BOUWMAP). The build ends whole with
# this script, also when it is killed outright (scripts/geheel.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
map=${BOUWMAP:-build}
cmake -S . -B "$map" -G Ninja "$@" >/dev/null
scripts/geheel.sh cmake --build "$map"
