#!/usr/bin/env bash
# The real show with RUVO_FRAME_LOG set writes one line per frame it shows:
# frame number, update and swap times, and the show's note (row, music
# position, state, whole row, show time). Checked over the first seconds of
# the show: the lines are well formed and in order, the whole row is the
# row's (or the next one a hair away), and while the music plays every frame
# shows a later row and show time than the one before (no frame repeats the
# previous row).
set -u
bin=${1:?usage: frame_log.sh HALCYRA}
# shellcheck source=scripts/private-display.sh
. "$(dirname "$0")/../../scripts/private-display.sh"
private_display
# shellcheck source=tests/e2e/escape.inc
. "$(dirname "$0")/escape.inc"
out=$(mktemp)
log=$(mktemp)
trap 'rm -f "$out" "$log"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; kill "$private_display_pid" 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; echo "--- frame log (first lines):"; head -n 20 "$log"; exit 1; }

RUVO_FRAME_LOG=$log "$bin" >"$out" 2>&1 &
pid=$!
# About three seconds of frames once the main loop runs (much longer on a
# loaded machine or in a sanitizer build).
for _ in $(seq 1 1800); do
    [ "$(wc -l <"$log")" -gt 180 ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(tail -n 5 "$out")"
    sleep 0.1
done
title="Press 2 to write Rocket tracks"
wid=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window titled \"$title\""
escape_and_wait "$wid"
status=$exit_status
[ "$status" -eq 0 ] || fail "exit status $status"

[ "$(head -n 1 "$log")" = "# frame update_s swap_s note" ] || fail "no header line"
report=$(awk '
    NR == 1 { next }
    function fail(text) { print text; failed = 1; exit }
    NF != 8 { fail("line " NR " has " NF " fields") }
    $7 != int($7) || $4 < $7 - 0.01 || $4 >= $7 + 1 { fail("frame " $1 " at row " $4 " stands on row " $7) }
    $1 != NR - 2 { fail("line " NR " numbers frame " $1) }
    $3 < $2 { fail("frame " $1 " swapped before its update") }
    NR > 2 && $3 <= swap { fail("frame " $1 " swapped no later than the one before") }
    NR > 2 && $6 == 0 && state == 0 && $4 <= row {
        fail("frame " $1 " shows row " $4 " after row " row)
    }
    NR > 2 && $6 == 0 && state == 0 && $8 <= show {
        fail("frame " $1 " shows time " $8 " after " show)
    }
    { swap = $3; row = $4; state = $6; show = $8; if ($6 == 0) playing++ }
    END { if (!failed && playing < 150) print "only " playing " frames while playing" }
' "$log")
[ -z "$report" ] || fail "$report"
echo "$(($(wc -l <"$log") - 1)) frames logged, rows rising in every frame while playing"
