#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the show and the capture,
# with the assets they read; ./test.sh builds the rest: tests, benchmarks,
# tools) and plays the show. With no sound card it plays on OpenAL Soft's
# null output.
#
# With no display there is nobody to watch a window: the show is rendered to
# a video with its music instead (halcyra-capture, 1280x720 at 60 frames a
# second), showing its progress, and the video's path is printed.
#
# Environment: RUVO_BUILD_DIR the build folder (build); RUVO_VIDEO the video
# to write (halcyra.mp4 in the build folder); RUVO_RENDER_SECONDS renders
# only the show's first seconds; RUVO_SKIP_SETUP=1 skips installing and
# building (the build folder must be built).
set -euo pipefail
cd "$(dirname "$0")"
build=${RUVO_BUILD_DIR:-build}
if [ "${RUVO_SKIP_SETUP:-0}" != 1 ]; then
    ./scripts/setup.sh --packages
    # shellcheck disable=SC2086
    cmake -S . -B "$build" ${RUVO_CMAKE_ARGS:-} >/dev/null
    cmake --build "$build" -j "$(nproc)" --target halcyra halcyra-capture
fi
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
    video=${RUVO_VIDEO:-$PWD/halcyra.mp4}
    render=(--video "$video" --size 1280x720 --fps 60)
    [ -z "${RUVO_RENDER_SECONDS:-}" ] || render+=(--to "$RUVO_RENDER_SECONDS")
    echo "run: no display found: rendering the show with its music to a video (1280x720, 60 fps)"
    ./halcyra-capture "${render[@]}" >/dev/null
    echo "run: the show is in $video"
    echo "run: on a machine with a display, ./run.sh plays it live"
    exit 0
fi
# Large blocks on 2 MB pages: the music's OpenAL buffer is written whole at
# start-up, and small pages make that first write fault page by page.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1}
if [ ! -e /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    echo "run: no sound card found, playing on OpenAL's null output"
    export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
fi
exec ./halcyra
