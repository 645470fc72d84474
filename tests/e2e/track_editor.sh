#!/usr/bin/env bash
# The track editor end to end: the real show with --edit in a 1280x720 window
# from 30 s, on a copy of the score, under a private virtual display with the
# null audio output. Paused, with the track view open: cube:camera_y selected
# with "/", a value typed and Enter: the file differs from the copy in that
# one key line and the paused picture changes; Ctrl+Z: the file is the copy
# byte for byte and the picture as before; Delete removes a key's line; "c"
# writes the keys of the camera tracks the city's camera reads at the row
# (Shift+Up moves there, one row back).
#
# Pictures are read back from the display (ffmpeg's x11grab): the 4:3 picture
# at the window's left edge without its top 100 pixels, where the status and
# message lines are drawn. Prints the key-to-file and key-to-frame times the
# program logs.
set -u
bin=${1:?usage: track_editor.sh HALCYRA}
# shellcheck source=tests/e2e/frame_log_wait.inc
. "$(dirname "$0")/frame_log_wait.inc"
workbench_test_start
fail() { workbench_fail "$@"; }

last_row() { last_whole_row; }

# grab and grab_still read the picture below the top lines.
grab_size=1280x720 grab_crop=960:620:0:100
# keys FILE: every key of the score as "track row value type", in file order.
keys() { "$RUVO_BINARY_DIR/generators/halcyra-score/halcyra-score" --list "$1"; }

cube=$work/score/cube.txt
workbench_start_paused 1280x720 30
key Tab
sleep 0.3
grab_still "$work/before.rgb"
row=$(last_row)

# "/cube:camera_y" Enter, then 150 Enter: one key line added.
key slash c u b e colon c a m e r a underscore y Return
key 1 5 0 Return
written() { ! cmp -s "$work/copy/cube.txt" "$cube"; }
wait_for 5 written || fail "the value typed was not written"
diff "$work/copy/cube.txt" "$cube" >"$work/diff.txt"
# One line added, or the key already on that row rewritten in place.
[ "$(grep -c '^>' "$work/diff.txt")" = 1 ] && [ "$(grep -c '^<' "$work/diff.txt")" -le 1 ] ||
    fail "not one line changed: $(cat "$work/diff.txt")"
grep -Eq "^> $row +150 +[a-z]+" "$work/diff.txt" || fail "not the key at row $row: $(cat "$work/diff.txt")"
removed=$(grep '^<' "$work/diff.txt")
[ -z "$removed" ] || grep -Eq "^< $row " <<<"$removed" || fail "another key changed: $removed"
changed() { grab "$work/set.rgb"; ! cmp -s "$work/before.rgb" "$work/set.rgb"; }
wait_for 2 changed || fail "the paused picture did not change with the key"
for f in "$work"/copy/*.txt; do
    [ "$f" = "$work/copy/cube.txt" ] || cmp -s "$f" "$work/score/${f##*/}" || fail "${f##*/} changed"
done
written_ms=$(grep -o 'written [0-9.]* ms after the key' "$out" | tail -n 1 | awk '{print $2}')
drawn_ms=$(grep -o 'drawn [0-9.]* ms after the key' "$out" | tail -n 1 | awk '{print $2}')

# Ctrl+Z: the copy's bytes and the picture of before.
key ctrl+z
undone() { cmp -s "$work/copy/cube.txt" "$cube"; }
wait_for 5 undone || fail "Ctrl+Z did not give back the file: $(diff "$work/copy/cube.txt" "$cube")"
sleep 0.3
grab_still "$work/undone.rgb"
cmp -s "$work/before.rgb" "$work/undone.rgb" || fail "the picture after Ctrl+Z is not the one before"

# ">" to the next key of camera_y, Delete: its line goes.
key greater
moved() { [ "$(last_row)" != "$row" ]; }
wait_for 5 moved || fail "> did not move to the next key"
sleep 0.2
key_row=$(last_row)
key Delete
wait_for 5 written || fail "Delete wrote nothing"
diff "$work/copy/cube.txt" "$cube" >"$work/diff.txt"
[ "$(grep -c '^[<>]' "$work/diff.txt")" = 1 ] && grep -Eq "^< $key_row " "$work/diff.txt" ||
    fail "Delete at row $key_row: $(cat "$work/diff.txt")"
key ctrl+z
wait_for 5 undone || fail "Ctrl+Z after Delete"
moved_back() { [ "$(last_row)" = $((key_row - 1)) ]; }

# "c" a row before the key (Shift+Up), where the camera has no keys: the
# camera tracks the mode reads get keys there, no other.
key shift+Up
wait_for 5 moved_back || fail "Shift+Up did not move one row back"
c_row=$((key_row - 1))
keys "$work/copy/cube.txt" | sort >"$work/keys_before.txt"
key c
wait_for 5 written || fail "c wrote nothing"
sleep 0.3
keys "$cube" | sort >"$work/keys_after.txt"
comm -3 "$work/keys_before.txt" "$work/keys_after.txt" | awk '{print $1, $2}' | sort -u >"$work/camera.txt"
mode=$(keys "$cube" | awk -v r="$c_row" '$1 == "cube:camera_mode" && $2 <= r { m = $3 } END { print m }')
if [ "$mode" = 1 ]; then angles="yaw pitch"; else angles="tx ty tz"; fi
for t in x y z fov $angles; do
    keys "$cube" | grep -q "^cube:camera_$t $c_row " || fail "no camera_$t key at row $c_row"
done
if grep -Ev "^cube:camera_(x|y|z|fov|$(echo "$angles" | tr ' ' '|')) $c_row\$" "$work/camera.txt"; then
    fail "c changed other keys: $(cat "$work/camera.txt")"
fi

escape_and_wait "$wid"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "row $row: key written ${written_ms} ms and drawn ${drawn_ms} ms after the key press; undone byte for byte; Delete at row $key_row; c at row $c_row in mode $mode: $(wc -l <"$work/camera.txt") camera keys"
