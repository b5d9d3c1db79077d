#!/usr/bin/env bash
# Installs what is missing, builds Torvel and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installeer.sh
scripts/bouw.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
