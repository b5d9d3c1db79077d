#!/usr/bin/env bash
# Installs the Debian packages that Torvel's build and tests need. Safe to run again: it only
# installs what is missing, and runs `apt-get update` once when something is.
#   scripts/installeer.sh          the build and the tests
#   scripts/installeer.sh fuzz     also clang and libFuzzer, for fuzz/draai.sh
set -euo pipefail

pakketten=(
  build-essential g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libsodium-dev
  libhowardhinnant-date-dev libfmt-dev libpng-dev zlib1g-dev libbrotli-dev libicu-dev libsqlite3-dev
  minisign openssl
  python3-minimal  # a browser test swaps the data folder with renameat2, which Node cannot call
  nginx iproute2 util-linux curl  # curl: scripts/dienst.sh asks through nginx before it says ready
  tzdata ca-certificates
  chromium
)
# libFuzzer and the sanitizers' runtime for clang 14, Debian 12's clang.
if [ "${1:-}" = fuzz ]; then
  pakketten+=(clang libclang-rt-14-dev)
fi

ontbreekt=()
for p in "${pakketten[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    ontbreekt+=("$p")
  fi
done
# Node and npm run the browser tests; a machine that brings its own (newer) Node keeps it.
command -v node >/dev/null 2>&1 || ontbreekt+=(nodejs)
command -v npm >/dev/null 2>&1 || ontbreekt+=(npm)

if [ ${#ontbreekt[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    als_root=()
  elif command -v sudo >/dev/null 2>&1; then
    als_root=(sudo)
  else
    echo "Ontbrekende pakketten: ${ontbreekt[*]}; installeer ze als root (sudo ontbreekt)." >&2
    exit 1
  fi
  echo "Pakketten installeren: ${ontbreekt[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${als_root[@]}" apt-get update -q
  "${als_root[@]}" apt-get install -y -q --no-install-recommends "${ontbreekt[@]}"
fi

# The front end's build (Vite 7, Vitest 4) needs Node 20.19 or newer.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "Torvel heeft Node 20.19 of nieuwer nodig; deze is $(node --version)." >&2
  echo "Installeer een nieuwere Node (bijvoorbeeld Debian's nodejs uit bookworm-backports of een" >&2
  echo "Node-release van 20.19 of hoger), zet die vooraan in PATH en draai dit script opnieuw." >&2
  exit 1
fi
