#!/usr/bin/env bash
# The whole show, as the real program plays it: started from the build
# directory on the virtual display with OpenAL's null output, it plays from
# the first frame to the last by itself and ends with status 0 about 112
# seconds later (row 1048 at 140 BPM, 4 rows a beat), having logged
# "DoProgramExit".
set -u
bin=${1:?usage: show_full_run.sh HALCYRA}
source "$(dirname "$0")/show_run.inc"
show_run "$bin" "null output"
