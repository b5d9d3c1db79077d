#!/usr/bin/env bash
# Installs what is missing, builds Torvel and runs every test: CTest, the front end's type check
# and unit tests, the sync service behind nginx, then the browser tests. Each phase prints the time it begins.
set -euo pipefail
cd "$(dirname "$0")/.."
fase() { echo "== $(date -u +%H:%M:%S) $*"; }
fase "build"
scripts/installeer.sh
scripts/bouw.sh
fase "ctest"
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The front end: the build above installed its packages. The shared lock keeps another build's
# install (scripts/pakketten.sh) from replacing them meanwhile.
fase "front end: type check and vitest"
(cd ui && flock -s . sh -c 'node node_modules/typescript/bin/tsc --noEmit && node node_modules/vitest/vitest.mjs run')
# The sync service as it runs for real, behind nginx, with loopback clients from many addresses (and,
# where a network namespace can be made, an IPv6 /48's); one file at a time, as they load the machine.
fase "sync service behind nginx"
(cd tests/dienst && node --test --test-concurrency=1)
# The pages in Debian's headless Chromium, through the page host's test server in build/; the
# packages are installed when their lock file changed.
fase "browser tests"
scripts/pakketten.sh tests/browser
cd tests/browser
# Two files at a time: each runs the whole program and a browser, and CI has two cores.
flock -s . node --test --test-concurrency=2
