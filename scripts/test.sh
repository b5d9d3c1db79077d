#!/usr/bin/env bash
# Installs what is missing, builds Torvel and runs every test: CTest, then the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installeer.sh
scripts/bouw.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The pages in Debian's headless Chromium, through the page host's test server in build/.
cd tests/browser
npm ci --no-audit --no-fund
node --test
