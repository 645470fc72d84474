#!/usr/bin/env bash
# The show without any audio device: OpenAL finds no device to open, so the
# show plays silently on the platform's clock and still ends by itself with
# status 0, having logged "DoProgramExit". Its second half is enough to show
# that (show_full_run plays it whole): from 56 s, it ends about 56 s later.
set -u
bin=${1:?usage: show_silent_run.sh HALCYRA}
export ALSOFT_DRIVERS=nonexistent
source "$(dirname "$0")/show_run.inc"
show_run "$bin" "no audio device" 56
