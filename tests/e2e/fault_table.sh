#!/usr/bin/env bash
# The real show under damaged assets and faults, one table row a case. Each
# case copies the build's assets folder into a temporary folder, breaks one
# thing there, runs the show from it on the virtual display and checks the
# outcome the row defines:
#   stops  - ends by itself within 60 s with status 1 and the row's message
#            on standard error or the console log (the show refuses to start);
#   plays  - opens its window and keeps running; Escape then ends it with
#            status 0 and "DoProgramExit" (the row's message, if any, logged);
#   end    - plays to its last frame by itself and ends with status 0 after
#            about 112 s (105 to 160 s), or, with a start time (the last
#            column: the show from that many seconds on), about that much
#            less: the whole show is not the point of these cases.
# Never a crash (signal, sanitizer report), a hang or an assertion prompt, and
# the audio device always closed (OpenAL Soft warns at exit of one left open).
# The rows that need the whole show start first, side by side, and play while
# the short ones run one after another.
#
# usage: fault_table.sh HALCYRA [CASE...]   (run from the build directory)
set -u
bin=$(cd "$(dirname "${1:?usage: fault_table.sh HALCYRA [CASE...]}")" && pwd)/$(basename "$1")
shift
only=("$@")
assets=$PWD/assets
# Before the show's director is built in, the program loads nothing to break.
grep -q "cannot start" "$bin" || { echo "SKIP: $bin is not the show yet"; exit 0; }
[ -f "$assets/radio_tekno.ogg" ] && [ -f "$assets/wipeout.fbx" ] && [ -f "$assets/wipeout_texture.png" ] ||
    { echo "FAIL: the build's assets are missing in $assets"; exit 1; }
title="Press 2 to write Rocket tracks"
# The short cases run one after another on a display of this test's own; each
# long case gets another display to itself, so that no short case's search for
# the show's window finds one of theirs. The cases need the show to run, not
# a large picture: each display is a small screen.
# shellcheck source=scripts/private-display.sh
. "$(dirname "$0")/../../scripts/private-display.sh"
screen=320x240
private_display $screen
work=$(mktemp -d)
trap 'jobs -p | xargs -r kill 2>/dev/null; kill "$private_display_pid" 2>/dev/null; rm -rf "$work"' EXIT

# ---- Faults: each runs inside the case's copy (cwd), on assets/ ----
music=assets/radio_tekno.ogg texture=assets/wipeout_texture.png model=assets/wipeout.fbx
missing() { rm -f "$1"; }
empty() { : >"$1"; }
text() { echo "this is not what it seems to be" >"$1"; }
cut() { head -c "$2" "$1" >"$1.cut" && mv "$1.cut" "$1"; }   # first N bytes
cut_fraction() { cut "$1" $(($(stat -c %s "$1") * $2 / 100)); } # first N percent
scramble() { # the same size, every byte after the first 64 changed
    python3 -c "import sys; d=bytearray(open(sys.argv[1],'rb').read()); d[64:]=bytes((b*7+13)&255 for b in d[64:]); open(sys.argv[1],'wb').write(d)" "$1"
}
short_music() { sox -n -r 22050 -c 2 "$music" synth 4 sine 220 sine 330 2>/dev/null; }
no_ship() { # the model with its "ship" node (a Model record named "ship") renamed
    python3 -c "
import sys
p = sys.argv[1]
d = open(p, 'rb').read()
e = d.replace(b'ship\x00\x01Model', b'hull\x00\x01Model')
open(p, 'wb').write(e)
sys.exit(e == d)" "$model"
}

# ---- The table ----
# name | fault (shell, run in the copy) | outcome | message (extended regex) | extra env | start (s)
table=(
    "music_missing|missing $music|stops|cannot start: \"$music\"|"
    "music_empty|empty $music|stops|\"$music\" is not Ogg Vorbis|"
    "music_not_ogg|text $music|stops|\"$music\" is not Ogg Vorbis|"
    "music_header_only|cut $music 4000|stops|\"$music\"|"
    "texture_missing|missing $texture|plays|\"$texture\" .*did not find.*; the ship wears the checkerboard|"
    "texture_corrupt|scramble $texture|plays|\"$texture\" .*; the ship wears the checkerboard|"
    "texture_not_png|text $texture|plays|\"$texture\" cannot be decoded; the ship wears the checkerboard|"
    "model_missing|missing $model|stops|cannot start: \"$model\"|"
    "model_empty|empty $model|stops|cannot start: \"$model\"|"
    "model_corrupt|scramble $model|stops|cannot start: \"$model\"|"
    "model_truncated|cut_fraction $model 50|stops|cannot start: \"$model\"|"
    "model_without_ship|no_ship|stops|\"$model\" has no node named \"ship\"|"
    "no_audio_device|true|plays||ALSOFT_DRIVERS=nonexistent"
    "music_truncated_mid_stream|cut_fraction $music 40|end|||35"
    "music_shorter_than_show|short_music|end|||90"
    "resized_and_suspended|true|end||RUVO_FAULT_SUSPEND=1|60"
)

# Waits up to 40 s for the case's window; prints its id.
window_of() {
    local pid=$1 wid=""
    for _ in $(seq 1 400); do
        wid=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Runs one case; the verdict goes to $dir/verdict ("ok ..." or "FAIL ...").
run_case() {
    local name=$1 fault=$2 outcome=$3 message=$4 env=$5 from=${6:-0}
    local args=()
    [ "$from" = 0 ] || args=(--from "$from")
    local dir=$work/$name log=$work/$name/log
    mkdir -p "$dir" && cp -r "$assets" "$dir/assets"
    verdict() { echo "$*" >"$dir/verdict"; }
    (cd "$dir" && eval "$fault") || { verdict "FAIL $name: the fault could not be prepared"; return; }
    local start=$SECONDS status pid wid
    if [ "$outcome" = end ]; then private_display $screen; fi
    (cd "$dir" && exec env ALSOFT_LOGLEVEL=2 $env "$bin" "${args[@]}" </dev/null >"$log" 2>&1) &
    pid=$!
    case $outcome in
        stops)
            for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; verdict "FAIL $name: still running after 60 s"; return; }
            wait "$pid"; status=$?
            [ "$status" -eq 1 ] || { verdict "FAIL $name: exit status $status, wanted 1"; return; }
            ;;
        plays)
            wid=$(window_of "$pid") || { wait "$pid"; verdict "FAIL $name: no window (status $?)"; return; }
            sleep 3
            kill -0 "$pid" 2>/dev/null || { wait "$pid"; verdict "FAIL $name: ended while playing (status $?)"; return; }
            xdotool key --window "$wid" Escape 2>/dev/null
            for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; verdict "FAIL $name: still running 10 s after Escape"; return; }
            wait "$pid"; status=$?
            [ "$status" -eq 0 ] || { verdict "FAIL $name: exit status $status after Escape"; return; }
            grep -q "DoProgramExit" "$log" || { verdict "FAIL $name: no DoProgramExit"; return; }
            ;;
        end)
            if [[ "$env" == *RUVO_FAULT_SUSPEND* ]]; then
                wid=$(window_of "$pid") || { wait "$pid"; verdict "FAIL $name: no window (status $?)"; return; }
                sleep 20
                xdotool windowsize "$wid" 200 125 2>/dev/null
                sleep 5
                xdotool windowsize "$wid" ${screen/x/ } 2>/dev/null
                sleep 10
                kill -STOP "$pid"; sleep 4; kill -CONT "$pid"
            fi
            for _ in $(seq 1 1800); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; verdict "FAIL $name: still running after 180 s"; return; }
            wait "$pid"; status=$?
            local took=$((SECONDS - start))
            [ "$status" -eq 0 ] || { verdict "FAIL $name: exit status $status after $took s"; return; }
            local due=$((112 - from))
            [ "$took" -ge $((due - 7)) ] && [ "$took" -le $((due + 48)) ] || { verdict "FAIL $name: ended after $took s, not about $due"; return; }
            ;;
    esac
    # (An assertion report the show answers itself is fine; one left to the
    # console prompt ends in the runtime's assertion failure.)
    if grep -qE "ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|Assertion .* failed" "$log"; then
        verdict "FAIL $name: a sanitizer report or an unanswered assertion"; return
    fi
    if grep -q "device not closed" "$log"; then
        verdict "FAIL $name: the audio device was left open"; return
    fi
    if [ -n "$message" ] && ! grep -qE -- "$message" "$log"; then
        verdict "FAIL $name: no message matching '$message'"; return
    fi
    verdict "ok   $name ($outcome, $((SECONDS - start)) s)"
}

selected() { [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]; }
cases=()
for row in "${table[@]}"; do
    IFS='|' read -r name fault outcome message env from <<<"$row"
    selected "$name" && [ "$outcome" = end ] || continue
    run_case "$name" "$fault" "$outcome" "$message" "$env" "$from" &
    cases+=($!)
done
for row in "${table[@]}"; do
    IFS='|' read -r name fault outcome message env <<<"$row"
    selected "$name" && [ "$outcome" != end ] || continue
    run_case "$name" "$fault" "$outcome" "$message" "$env"
done
# Only the cases: the private display runs in the background too.
[ ${#cases[@]} -eq 0 ] || wait "${cases[@]}"

failed=0
for row in "${table[@]}"; do
    name=${row%%|*}
    selected "$name" || continue
    verdict=$(cat "$work/$name/verdict" 2>/dev/null || echo "FAIL $name: no verdict")
    echo "$verdict"
    if [[ "$verdict" == FAIL* ]]; then
        failed=1
        echo "--- last lines of its log:"
        tail -n 12 "$work/$name/log" 2>/dev/null
    fi
done
exit $failed
