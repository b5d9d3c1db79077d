#!/usr/bin/env bash
# Installs what is missing, builds Torvel and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installeer.sh
scripts/bouw.sh
exec build/app/torvel "$@"
