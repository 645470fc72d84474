#!/usr/bin/env bash
# Installs every missing Debian package of scripts/packages.txt, then
# configures and builds the project in build/ (or $RUVO_BUILD_DIR, with the
# extra cmake arguments of $RUVO_CMAKE_ARGS). Idempotent: with nothing
# missing it only runs the incremental build. The build compiles through
# ccache when it is installed (CMakeLists.txt); CCACHE_DISABLE=1 compiles
# everything anew.
#
#   scripts/setup.sh [--packages | --build]   only the one half
set -euo pipefail
cd "$(dirname "$0")/.."
packages=1 build=1
case ${1:-} in
    --packages) build=0 ;;
    --build) packages=0 ;;
    "") ;;
    *) echo "usage: scripts/setup.sh [--packages | --build]" >&2; exit 2 ;;
esac

install_missing() {
    local want pkg sudo="" missing=()
    want=$(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$' | tr '\n' ' ')
    for pkg in $want; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "setup: installing ${missing[*]}"
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

[ $packages -eq 0 ] || install_missing
[ $build -eq 1 ] || exit 0
dir=${RUVO_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$dir" ${RUVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -j "$(nproc)"
