#!/bin/sh
# Installs the npm packages of a folder (ui/ or tests/browser/) with `npm ci`, but only when its
# package.json or package-lock.json differs from what the installed packages came from. That record
# is a stamp inside node_modules itself (the SHA-256 of both files), so every build folder and every
# run over the same sources sees the same one, and `npm ci` (which deletes node_modules first) runs
# only when the packages really change.
#
# The install holds an exclusive lock on the folder (flock); whoever reads the packages takes it
# shared (the front end's build, scripts/test.sh), so node_modules never goes away under them.
#   scripts/pakketten.sh <folder>        NPM names another npm
set -eu
cd "$1"
exec 9<.
flock 9
som=$(cat package.json package-lock.json | sha256sum | cut -d' ' -f1)
stempel=node_modules/.torvel-pakketten
if [ -f "$stempel" ] && [ "$(cat "$stempel")" = "$som" ]; then
  exit 0
fi
"${NPM:-npm}" ci --no-audit --no-fund --loglevel=error
echo "$som" >"$stempel"
