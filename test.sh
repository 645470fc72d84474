#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, on a
# virtual X display (GL tests and the real program) with OpenAL Soft's null
# output (audio tests).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export ALSOFT_DRIVERS=null
build=${RUVO_BUILD_DIR:-build}
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
