#!/usr/bin/env bash
# Configures and builds Torvel in build/ (or the folder given as BOUWMAP).
set -euo pipefail
cd "$(dirname "$0")/.."
map=${BOUWMAP:-build}
cmake -S . -B "$map" -G Ninja "$@" >/dev/null
cmake --build "$map"
