#!/usr/bin/env bash
# The workbench's soak run for one minute in a 640x480 window
# (bench/workbench_soak.sh): the real
# show with --edit looping a phrase while a score file is saved every half
# second, alternately broken and whole, and keys edit and undo. Resident
# memory stays within 2 MB of what it was after the first loop, the open file
# descriptors do not change, no GL state problem is reported, and the program
# ends with status 0 on Escape (in the sanitizer build: no report, no leak).
set -u
bin=${1:?usage: workbench_soak.sh HALCYRA}
exec bash "$RUVO_SOURCE_DIR/bench/workbench_soak.sh" --minutes 1 --window 640x480 "$bin"
