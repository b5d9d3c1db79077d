#!/usr/bin/env bash
# Installs what is missing, builds Torvel and runs every test: CTest, the front end's type check
# and unit tests, then the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installeer.sh
scripts/bouw.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The front end: the build above installed its packages.
(cd ui && node node_modules/typescript/bin/tsc --noEmit && node node_modules/vitest/vitest.mjs run)
# The pages in Debian's headless Chromium, through the page host's test server in build/.
cd tests/browser
npm ci --no-audit --no-fund
# Two files at a time: each runs the whole program and a browser, and CI has two cores.
node --test --test-concurrency=2
