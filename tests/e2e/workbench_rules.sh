#!/usr/bin/env bash
# The choreography checks end to end: the real show with --edit in a
# 1280x720 window from bar 7, on a copy of the score, under a private virtual
# display with the null audio output. Paused on row 100 with the track view
# open, no row in view is painted as failing. The camera keyed into a
# building there (cube:camera_x -20.9, camera_z 34.2, camera_y 30, typed
# into the view): the program says the rows in view were checked and names
# what the first failing one hits; their row numbers are painted red and the
# status lines show a line in the error colour. "j" from the start goes to a
# failing row at or before 100. Three Ctrl+Z: the copy's bytes, the rows
# checked again with none failing, no red row and no error line.
#
# Prints the time from each change to the rows in view checked and painted,
# as the program logs it.
set -u
bin=${1:?usage: workbench_rules.sh HALCYRA}
# shellcheck source=tests/e2e/frame_log_wait.inc
. "$(dirname "$0")/frame_log_wait.inc"
workbench_test_start
fail() { workbench_fail "$@"; }

# At 1280x720 the picture is the window's left 960 pixels and the track view
# the right 320: its first 40 pixels are the row numbers, on red where a
# check fails. The status lines run along the picture's top, 18 pixels each.
grab_size=1280x720
failing_rows() { pixels_where 40:720:960:0 '$1 == 144 && $2 == 40 && $3 == 40'; }
error_lines() { pixels_where 960:72:0:0 '$1 > 200 && $2 > 60 && $2 < 130 && $3 > 60 && $3 < 130'; }
# The last "rows A-B checked N ms after the change: K fail..." line.
settled() { grep -o 'rows [0-9]*-[0-9]* checked .*' "$out" | tail -n 1; }
settled_count() { grep -c 'checked .* after the change' "$out"; }

workbench_start_paused 1280x720 7:1
# Row by row to row 100.
sleep 0.2
row=$(last_whole_row)
while [ "$row" -gt 100 ]; do key shift+Up; row=$((row - 1)); done
while [ "$row" -lt 100 ]; do key shift+Down; row=$((row + 1)); done
on_row() { [ "$(last_whole_row)" = "$1" ]; }
wait_for 5 on_row 100 || fail "not on row 100: $(last_whole_row)"
key Tab
sleep 0.5
[ "$(failing_rows)" = 0 ] || fail "rows painted as failing before any edit"
quiet=$(error_lines)

# The camera into the building, a key at a time.
said=0
for k in "x minus 2 0 period 9" "z 3 4 period 2" "y 3 0"; do
    read -ra typed <<<"$k"
    key slash c u b e colon c a m e r a underscore "${typed[0]}" Return
    key "${typed[@]:1}" Return
    said=$((said + 1))
    told() { [ "$(settled_count)" -ge "$said" ]; }
    wait_for 5 told || fail "no check after the key of camera_$k"
done
line=$(settled)
echo "after the edit: $line"
grep -Eq '^rows [0-9]+-[0-9]+ checked [0-9.]+ ms after the change: [1-9][0-9]* fail, from row [0-9]+: camera inside building [0-9]+ at ' <<<"$line" ||
    fail "the checks do not name the camera inside a building: $line"
first=$(sed -E 's/.*from row ([0-9]+):.*/\1/' <<<"$line")
[ "$first" -le 100 ] || fail "the first failing row is $first, after the keyed row 100"
painted() { [ "$(failing_rows)" -gt 100 ]; }
wait_for 2 painted || fail "no row painted as failing: $(failing_rows) pixels"
named() { [ "$(error_lines)" -gt $((quiet + 50)) ]; }
wait_for 2 named || fail "no error line on the status lines ($(error_lines) pixels, $quiet before)"
echo "pixels: $(failing_rows) on failing rows, $(error_lines) in the error colour on the status lines ($quiet before)"

# j from the start: a failing row, at or before the keyed one.
key Home
wait_for 5 on_row 0 || fail "Home did not go to row 0"
key j
left_start() { [ "$(last_whole_row)" != 0 ]; }
wait_for 5 left_start || fail "j did not move"
sleep 0.3
found=$(last_whole_row)
[ "$found" -le 100 ] || fail "j went to row $found, after the keyed row 100"
wait_for 2 named || fail "no error line on row $found, where j went"

# Three undos: the copy's bytes, and nothing failing any more.
key ctrl+z ctrl+z ctrl+z
undone() { cmp -s "$work/copy/cube.txt" "$work/score/cube.txt"; }
wait_for 5 undone || fail "three Ctrl+Z did not give back the copy's bytes"
# Undos a frame apart or in one frame: the last line says what they came to.
all_clear() { [ "$(settled_count)" -gt "$said" ] && grep -q ': 0 fail$' <<<"$(settled)"; }
wait_for 5 all_clear || fail "the rows were not checked again after the undos: $(settled)"
line=$(settled)
echo "after the undos: $line"
grep -Eq 'after the change: 0 fail$' <<<"$line" || fail "rows still fail after the undos: $line"
clean() { [ "$(failing_rows)" = 0 ]; }
wait_for 2 clean || fail "rows still painted as failing after the undos"
for f in "$work"/copy/*.txt; do
    cmp -s "$f" "$work/score/${f##*/}" || fail "${f##*/} differs from the copy"
done

escape_and_wait "$wid"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
times=$(grep -o 'checked [0-9.]* ms' "$out" | awk '{ printf " %s ms", $2 }')
echo "rows in view checked and painted after each change:$times"
