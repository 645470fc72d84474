#!/usr/bin/env bash
# The whole show without any audio device: OpenAL finds no device to open, so
# the show plays silently on the platform's clock and still ends by itself
# with status 0 after about 112 seconds, having logged "DoProgramExit".
set -u
bin=${1:?usage: show_silent_run.sh HALCYRA}
export ALSOFT_DRIVERS=nonexistent
source "$(dirname "$0")/show_run.inc"
show_run "$bin" "no audio device"
