#!/usr/bin/env bash
# The real show starts on the virtual display with the null audio device,
# opens its full-screen window, logs its start-up, and ends with status 0
# right after an Escape key press.
set -u
bin=${1:?usage: escape_exit.sh HALCYRA}
# shellcheck source=scripts/private-display.sh
. "$(dirname "$0")/../../scripts/private-display.sh"
private_display
# shellcheck source=tests/e2e/escape.inc
. "$(dirname "$0")/escape.inc"
out=$(mktemp)
trap 'rm -f "$out"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; kill "$private_display_pid" 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$out"; exit 1; }

"$bin" >"$out" 2>&1 &
pid=$!
title="Press 2 to write Rocket tracks"
wid=""
for _ in $(seq 1 100); do
    wid=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window titled \"$title\""

# Full screen: the window covers the whole display once the main loop runs
# (the show decodes its music in init first, which takes a moment).
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
for _ in $(seq 1 150); do
    geometry=$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/ {print $2}')
    [ "$geometry" = "$screen" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before going full screen"
    sleep 0.1
done
[ "$geometry" = "$screen" ] || fail "window is $geometry, screen is $screen"

start=$(date +%s%N)
escape_and_wait "$wid"
status=$exit_status
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$status" -eq 0 ] || fail "exit status $status"

expected_start=$'Setting up OpenAL Audio Device.\nSetting up OpenAL Audio Contex.\nOpenAL context created\nGlutInit\nglutInitDisplayMode\n'
log=$(cat "$out")
[[ "$log" == "$expected_start"* ]] || fail "start-up lines differ"
[[ "$log" == *"DoProgramExit" ]] || fail "no DoProgramExit at the end of the log"
echo "exited with status 0 ${elapsed_ms} ms after Escape"
