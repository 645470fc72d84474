#!/usr/bin/env bash
# Installs what is missing, builds (which also generates the assets) and plays
# the show. With no display it plays inside a virtual X display; with no sound
# card it plays on OpenAL Soft's null output.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
build=${RUVO_BUILD_DIR:-build}
cd "$build"
# Large blocks on 2 MB pages: the music's OpenAL buffer is written whole at
# start-up, and small pages make that first write fault page by page.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1}
if [ ! -e /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    echo "run: no sound card found, playing on OpenAL's null output"
    export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display found, playing inside a virtual X display (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./halcyra
fi
exec ./halcyra
