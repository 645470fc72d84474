#!/usr/bin/env bash
# Passages end to end: the real show with --edit in a 1280x720 window from
# 30 s, on a copy of the score, under a private virtual display with the
# null audio output. Paused, with the track view open on cube:camera_y: a
# block of two columns selected by dragging with the mouse, copied and
# pasted a bar later, selected again with the keys and moved a beat later,
# its values biased by 1. After each operation cube.txt differs from the
# file before it only in key lines of those two tracks, on the rows the
# operation covers, and every other byte stays; one Ctrl+Z an operation
# gives back the copy byte for byte.
#
# Where the grid's cells are on the screen follows the track view's layout
# at 1280x720: the panel the window's right 320 pixels, text cells of 8
# pixels, the row numbers and the music's strip 8 cells wide, columns 10
# cells, lines 10 pixels under two lines of heads, the current row on the
# middle one of 49.
set -u
bin=${1:?usage: track_passages.sh HALCYRA}
# shellcheck source=tests/e2e/frame_log_wait.inc
. "$(dirname "$0")/frame_log_wait.inc"
workbench_test_start
fail() { workbench_fail "$@"; }

last_row() { last_whole_row; }
score_tool="$RUVO_BINARY_DIR/generators/halcyra-score/halcyra-score"

# The window pixel of column C's cell (0 the first shown) on the row K rows
# after the current one.
cell_x() { echo $((960 + 64 + $1 * 80 + 16)); }
cell_y() { echo $((268 + $1 * 10)); }

cube=$work/score/cube.txt
workbench_start_paused 1280x720 30
key Tab slash c u b e colon c a m e r a underscore y Return
sleep 0.3
row=$(last_row)

# checked BEFORE AFTER FIRST LAST: AFTER differs from BEFORE only in key
# lines of two tracks (the block's, the same each time) on rows FIRST to
# LAST, and in nothing else.
changed() { ! cmp -s "$1" "$cube"; }
checked() {
    local before=$1 after=$2 first=$3 last=$4 keys tracks
    # Every byte but the key lines: the files without their key lines.
    for f in "$before" "$after"; do
        "$score_tool" --list --where "$f" | awk '{ sub(/.*:/, "", $NF); print $NF }' >"$work/lines"
        awk 'NR == FNR { key[$1] = 1; next } !(FNR in key)' "$work/lines" "$f" >"$f.rest"
    done
    cmp -s "$before.rest" "$after.rest" || fail "lines other than keys changed: $(diff "$before.rest" "$after.rest")"
    keys=$(comm -3 <("$score_tool" --list "$before" | sort) <("$score_tool" --list "$after" | sort) |
        awk '{ print $1, $2 }' | sort -u)
    [ -n "$keys" ] || fail "no key changed"
    tracks=$(echo "$keys" | awk '{ print $1 }' | sort -u | tr '\n' ' ')
    [ -z "${block:-}" ] && block=$tracks
    [ "$tracks" = "$block" ] || fail "keys of other tracks changed: $tracks (the block: $block)"
    [ "$(echo "$tracks" | wc -w)" -le 2 ] || fail "more than two tracks changed: $tracks"
    echo "$keys" | awk -v a="$first" -v b="$last" '$2 < a || $2 > b { bad = bad " " $0 } END { if (bad) { print bad; exit 1 } }' >"$work/outside" ||
        fail "keys outside rows $first to $last changed:$(cat "$work/outside")"
}

# Two keys of the test's own in the block to be: a click on a column's heads
# selects its track, a value typed keys it at the row.
head_y=10
xdotool mousemove --window "$wid" "$(cell_x 1)" $head_y click 1
key shift+Down shift+Down 1 1 Return
wait_for 5 changed "$work/copy/cube.txt" || fail "the first key was not written"
cp "$cube" "$work/keyed.txt"
xdotool mousemove --window "$wid" "$(cell_x 2)" $head_y click 1
key shift+Down shift+Down shift+Down 2 2 Return
wait_for 5 changed "$work/keyed.txt" || fail "the second key was not written"
key shift+Up shift+Up shift+Up shift+Up shift+Up
moved_to() { [ "$(last_row)" = "$1" ]; }
wait_for 5 moved_to "$row" || fail "not back on row $row: $(last_row)"
cp "$cube" "$work/base.txt"

# A drag from the block's first cell (column 1, two rows on) to its last
# (column 2, nine rows on) selects it; Ctrl+C copies it.
xdotool mousemove --window "$wid" "$(cell_x 1)" "$(cell_y 2)" mousedown 1 \
    mousemove --window "$wid" "$(cell_x 2)" "$(cell_y 5)" \
    mousemove --window "$wid" "$(cell_x 2)" "$(cell_y 9)" mouseup 1
wait_for 5 moved_to $((row + 9)) || fail "the drag did not end on row $((row + 9)): $(last_row)"
first=$((row + 2))
key ctrl+c

# Pasted a bar later, into the block's first track and the one right of it.
key Escape bracketleft Down shift+Up shift+Up shift+Up shift+Up shift+Up shift+Up shift+Up
wait_for 5 moved_to $((first + 16)) || fail "not on row $((first + 16)): $(last_row)"
cp "$cube" "$work/0.txt"
key ctrl+v
wait_for 5 changed "$work/0.txt" || fail "Ctrl+V wrote nothing"
sleep 0.2
checked "$work/0.txt" "$cube" $((first + 16)) $((first + 23))

# The pasted block selected with the keys (m, eight rows, one track right)
# and moved a beat later.
cp "$cube" "$work/1.txt"
key m shift+Down shift+Down shift+Down shift+Down shift+Down shift+Down shift+Down bracketright ctrl+Right
wait_for 5 changed "$work/1.txt" || fail "Ctrl+Right wrote nothing"
sleep 0.2
checked "$work/1.txt" "$cube" $((first + 16)) $((first + 27))

# Its values biased by 1.
cp "$cube" "$work/2.txt"
key alt+Up
wait_for 5 changed "$work/2.txt" || fail "Alt+Up wrote nothing"
sleep 0.2
checked "$work/2.txt" "$cube" $((first + 20)) $((first + 27))

# One Ctrl+Z an operation: back to each file before it, then to the copy.
for step in 2 1 0 keyed copy/cube; do
    key ctrl+z
    back() { cmp -s "$work/$step.txt" "$cube"; }
    wait_for 5 back || fail "Ctrl+Z did not give back the file before operation $step"
done
cmp -s "$work/copy/cube.txt" "$cube" || fail "not the copy's bytes after the undos"
for f in "$work"/score/*.txt; do
    cmp -s "$f" "$work/copy/${f##*/}" || fail "${f##*/} changed"
done

key Escape # the selection first
sleep 0.2
escape_and_wait "$wid"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "block of $block rows $first to $((first + 7)): pasted a bar later, moved a beat, biased; three undos back to the copy's bytes"
