#!/usr/bin/env bash
# The workbench end to end: the real show with --edit in a 640x480 window from
# 30 s, on a copy of the score, under a private virtual display with the null
# audio output. Paused, the row stands still and so does the picture; a
# camera key changed in the copy changes the paused picture within a second,
# without a restart; a broken score shows its error line and keeps the
# picture; "2" writes every track, and ruvo-tracks dump reads back the keys
# of the last good score; Down moves the paused show one bar on (16 rows),
# as the track view's rows run down.
#
# Pictures are read back from the display (ffmpeg's x11grab) without the top
# 40 pixels, where the status line and the message lines are drawn.
set -u
bin=${1:?usage: workbench_edit.sh HALCYRA}
tracks_tool="$RUVO_BINARY_DIR/tools/ruvo-tracks/ruvo-tracks"
# shellcheck source=tests/e2e/frame_log_wait.inc
. "$(dirname "$0")/frame_log_wait.inc"
workbench_test_start
fail() {
    echo "FAIL: $*"
    echo "--- output:"; cat "$out"
    echo "--- frame log (last lines):"; tail -n 5 "$log"
    exit 1
}

# The last frame's row, and the whole row the show stands on.
last_row() { last_fraction_row; }

# grab and grab_still read the picture below the top lines.
grab_size=640x480 grab_crop=640:440:0:40
# Pixels of the message line under the status line drawn in the error colour.
red_pixels() { pixels_where 640:12:0:12 '$1 > 200 && $2 < 140 && $3 < 140'; }

cp -r "$RUVO_SOURCE_DIR/demo/score" "$work/score"
cube=$work/score/cube.txt
cd "$work" || exit 1
RUVO_FRAME_LOG=$log "$bin" --edit --window 640x480 --from 30 --score "$work/score" >"$out" 2>&1 &
pid=$!

wait_for_workbench 120
output_has "workbench: score read, 83 tracks from $work/score" || fail "the score copy was not read"

# Pause: the row stands still.
xdotool key --window "$wid" space
wait_for 10 paused || fail "not paused after Space"
paused_at=$(frames)
row=$(last_row)
whole=$(last_whole_row)
more_frames() { [ "$(frames)" -ge $((paused_at + 40)) ]; }
wait_for 30 more_frames || fail "no frames drawn while paused"
grab_still "$work/before.rgb"

# The camera's key in force at the paused row, found by the score's own
# reader (its line in the file, not the show's values): its value moved by
# 40 in the copy, and the paused picture changes.
score_tool="$RUVO_BINARY_DIR/generators/halcyra-score/halcyra-score"
"$score_tool" --list --where "$cube" >"$work/where.txt" || fail "halcyra-score --list --where"
read -r key_row key_value key_type key_line < <(awk -v r="$whole" \
    '$1 == "cube:camera_x" && $2 <= r { k = $2 " " $3 " " $4 " " $5 } END { print k }' "$work/where.txt")
key_line=${key_line##*:}
[ -n "$key_line" ] || fail "no camera_x key at or before row $whole"
moved_value=$(awk -v v="$key_value" 'BEGIN { print v - 40 }')
sed -i "${key_line}s/.*/$key_row $moved_value $key_type/" "$cube"
start=$(date +%s%N)
reloaded() { [ "$(grep -c 'workbench: score read' "$out")" -ge 2 ]; }
wait_for 1 reloaded || fail "the score was not read again within a second"
reload_ms=$((($(date +%s%N) - start) / 1000000))
# The next frame has the new keys; a grab takes a moment of its own.
changed() { grab "$work/moved.rgb"; ! cmp -s "$work/before.rgb" "$work/moved.rgb"; }
wait_for 1 changed || fail "the paused picture did not change"
picture_ms=$((($(date +%s%N) - start) / 1000000))
grab_still "$work/moved.rgb"
cp "$cube" "$work/good_cube.txt"

# Broken: the same key's type misspelt; the error line, and the picture of
# the last good score.
sed -i "${key_line}s/.*/$key_row $moved_value stop/" "$cube"
error="cube.txt:$key_line: the type is not step, linear, smooth or ramp"
wait_for 10 output_has "workbench: $error" || fail "no error line \"$error\""
error_shown() { [ "$(red_pixels)" -gt 50 ]; }
wait_for 5 error_shown || fail "no error line on the screen"
grab_still "$work/broken.rgb"
cmp -s "$work/moved.rgb" "$work/broken.rgb" || fail "the picture changed with a broken score"

# "2": every track written; each reads back as the last good score has it.
xdotool key --window "$wid" 2
wait_for 10 output_has "workbench: 83 tracks written to $work/tracks" || fail "no tracks written"
cp "$work/good_cube.txt" "$work/score/cube.txt"
"$RUVO_BINARY_DIR/generators/halcyra-score/halcyra-score" --list "$work"/score/*.txt >"$work/score_keys.txt" ||
    fail "halcyra-score --list"
checked=0
for file in "$work"/tracks/sync_*.track; do
    base=${file##*/sync_}
    name=${base%.track}
    name=${name//-3A/:}
    "$tracks_tool" dump "$file" >"$work/dump.txt" || fail "ruvo-tracks dump $file"
    awk -v name="$name" '{ print name, $0 }' "$work/dump.txt" >>"$work/dumped_keys.txt"
    checked=$((checked + 1))
done
[ "$checked" -eq 83 ] || fail "$checked track files, not 83"
report=$(awk '
    function type(t) { return "KEY_" toupper(t) }
    function same(a, b) { d = a - b; if (d < 0) d = -d; m = (a < 0 ? -a : a); return d <= 1e-6 * (m > 1 ? m : 1) }
    NR == FNR { key = $1 " " $2; want[key] = $3 " " type($4); count[$1]++; next }
    {
        key = $1 " " $2; got[$1]++
        if (!(key in want)) { print "no key " key " in the score"; exit }
        split(want[key], w, " ")
        if (!same($3, w[1]) || $4 != w[2]) { print key ": " $3 " " $4 ", the score has " want[key]; exit }
    }
    END { for (n in count) if (got[n] != count[n]) { print n ": " got[n] + 0 " keys, the score has " count[n]; exit } }
' "$work/score_keys.txt" "$work/dumped_keys.txt")
[ -z "$report" ] || fail "the written tracks differ from the score: $report"
grep -q "^cube:camera_x $key_row $moved_value KEY_${key_type^^}\$" "$work/dumped_keys.txt" ||
    fail "the moved key was not written"

# Still paused, the row has not moved since the pause.
moved=$(awk -v from="$paused_at" -v row="$row" 'NR > from + 1 && $4 != row { print $4; exit }' "$log")
[ -z "$moved" ] || fail "the paused row moved from $row to $moved"

# Down: one bar on, still paused.
up_from=$(frames)
xdotool key --window "$wid" Down
row_moved() { [ "$(last_row)" != "$row" ]; }
wait_for 10 row_moved || fail "Down did not move the row"
sleep 0.2
new_row=$(last_row)
[ "$(last_whole_row)" = $((whole + 16)) ] ||
    fail "Down moved from row $row to $new_row, not one bar on"
[ "$(last_state)" = 1 ] || fail "no longer paused after Down"
other=$(awk -v from="$up_from" -v a="$row" -v b="$new_row" 'NR > from + 1 && $4 != a && $4 != b { print $4; exit }' "$log")
[ -z "$other" ] || fail "after Down the row went to $other on its way to $new_row"

escape_and_wait "$wid"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "paused at row $row; the score read again ${reload_ms} ms after the camera key was saved, the new picture read back after ${picture_ms} ms (a read-back takes about half a second); error line shown, picture kept; 83 tracks read back; Down: row $new_row"
