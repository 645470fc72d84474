#!/usr/bin/env bash
# Installs every missing Debian package of scripts/packages.txt, then
# configures and builds the project in build/ (or $RUVO_BUILD_DIR).
# Idempotent: with nothing missing it only runs the incremental build.
set -euo pipefail
cd "$(dirname "$0")/.."

want=$(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$' | tr '\n' ' ')
missing=()
for pkg in $want; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${RUVO_BUILD_DIR:-build}
cmake -S . -B "$build" ${RUVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
