#!/usr/bin/env bash
# workbench_soak: the workbench left running for a long time while its score
# is saved and edited, and what that costs the process.
#
#   bench/workbench_soak.sh [--minutes N] [--in-place] [--window WxH] [HALCYRA]
#
# Runs HALCYRA (default: build/halcyra beside this script's folder) with
# --edit on a copy of the score in a window of WxH (default 1280x720, the
# track view beside the picture; at 640x480 it is drawn over it) from bar 21, under a
# private virtual display (scripts/private-display.sh) with OpenAL Soft's null
# output and the workbench's GL state check (HALCYRA_GL_CHECK=1). "l" loops
# the four-bar phrase and Tab opens the track view; then, for N minutes
# (default 30; decimals allowed) from the moment the loop runs:
# - every half second fog.txt of the copy is saved again, alternately with
#   one key line broken (its type "stop") and as it was: written whole to a
#   temporary name in the folder and renamed over the file, as most editors
#   save, or with --in-place rewritten in place (truncated and written);
# - every two seconds a round of editing keys goes to the window: a track
#   selected with "/" NAME Enter (cube:camera_y, whose file is never saved
#   from outside, or fog:density, whose file is), a value typed and Enter,
#   Enter alone, "i", Delete, Ctrl+Z and Ctrl+Y. Edits of fog:density are
#   refused while fog.txt is broken or was just saved from outside, and every
#   outside save clears the undo history, so many undos find nothing: both
#   outcomes are part of the run. Each round takes back what it did, as far
#   as the history lets it; what stays in cube.txt goes once a minute, when
#   the file is put back as it was;
# - every two seconds the process's resident memory (VmRSS) and its open
#   file descriptors (/proc/PID/fd) are read, each as the least of five
#   looks a tenth of a second apart: what the program holds is in every
#   look, while a buffer the GL driver has for one frame or a file open for
#   a moment is not taken for growth.
# The readings count from the phrase having played through once from its
# start (the loop has come round twice) and every kind of key round having
# been sent. The memory the program holds is the least of five readings in a
# row (ten seconds): single readings go up and down by about a megabyte
# every few seconds (the GL driver's blocks, taken and given back), the
# least of ten seconds does not; its first value is the baseline.
# Prints a line a minute, then the figures: resident memory at the first
# reading, the least and most reading after it; the memory held at the
# baseline, at most and at the end (drift); the descriptors' least and most,
# loops played, saves, key rounds and what the program made of them. Fails
# (status 1) when the memory held grows more than SOAK_RSS_LIMIT_KB (2048)
# over the baseline, the descriptors change, the
# program ends before Escape or with a non-zero status, reports a GL state
# problem or a sanitizer error. SOAK_SAMPLES=path keeps the readings there,
# one line each: seconds, resident kB, descriptors, before/after the baseline.
#
# The sanitizer build (-DRUVO_SANITIZE=ON) holds freed blocks in
# AddressSanitizer's quarantine, whose growth up to its size is not a leak;
# for a binary linked with it the quarantine is made small
# (quarantine_size_mb=1) so that the same bound applies.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
minutes=30
in_place=0
window=1280x720
bin=""
while [ $# -gt 0 ]; do
    case $1 in
        --minutes)
            minutes=${2:-}
            shift 2 || { echo "workbench_soak: --minutes needs a number" >&2; exit 2; }
            ;;
        --in-place) in_place=1; shift ;;
        --window)
            window=${2:-}
            shift 2 || { echo "workbench_soak: --window needs a size" >&2; exit 2; }
            ;;
        -h | --help) sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "workbench_soak: unknown option $1" >&2; exit 2 ;;
        *) bin=$1; shift ;;
    esac
done
if ! [[ $minutes =~ ^[0-9]+([.][0-9]+)?$ ]] ||
    ! awk -v m="$minutes" 'BEGIN { exit !(m > 0 && m <= 10000) }'; then
    echo "workbench_soak: --minutes: a number of minutes, more than 0 and at most 10000" >&2
    exit 2
fi
bin=${bin:-$source_dir/build/halcyra}
[ -x "$bin" ] || { echo "workbench_soak: no program $bin" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "workbench_soak: needs $tool" >&2; exit 2; }
done
soak_seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 + 0.5 }')
rss_limit_kb=${SOAK_RSS_LIMIT_KB:-2048}

# shellcheck source=scripts/private-display.sh
. "$source_dir/scripts/private-display.sh"
private_display
export ALSOFT_DRIVERS=null
if ldd "$bin" 2>/dev/null | grep -q libasan; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1"
    sanitizer=1
else
    sanitizer=0
fi

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
    kill "$private_display_pid" 2>/dev/null
}
trap cleanup EXIT
out=$work/out.txt
log=$work/frames.log
fail() {
    echo "workbench_soak: FAIL: $*"
    echo "--- program output (last lines):"
    tail -n 15 "$out"
    exit 1
}

cp -r "$source_dir/demo/score" "$work/score"
saved=$work/score/fog.txt
cp "$saved" "$work/fog.good"
cp "$work/score/cube.txt" "$work/cube.good"
# The first key line with its type changed to one the score does not have.
awk '!done && /^[0-9]/ { $3 = "stop"; done = 1 } { print }' "$work/fog.good" >"$work/fog.broken"
cmp -s "$work/fog.good" "$work/fog.broken" && fail "no key line to break in fog.txt"

cd "$work" || exit 1
HALCYRA_GL_CHECK=1 RUVO_FRAME_LOG=$log "$bin" --edit --window "$window" --from 21:1 \
    --score "$work/score" >"$out" 2>&1 &
pid=$!
alive() { kill -0 "$pid" 2>/dev/null; }

# wait_for, frames, output_has: on $pid, $log and $out.
# shellcheck source=tests/e2e/frame_log_wait.inc
. "$source_dir/tests/e2e/frame_log_wait.inc"
# Loops played: the row going back to the phrase's start, in the frame log
# (columns: frame update_s swap_s row music_s state).
loops() { awk 'NR > 1 { if (have && $4 < row - 8) n++; row = $4; have = 1 } END { print n + 0 }' "$log"; }

wait_for_workbench 300
output_has "workbench: the GL state is checked after every draw" ||
    fail "the program does not check the GL state (HALCYRA_GL_CHECK)"
key() { xdotool key --window "$wid" --delay 30 "$@" 2>/dev/null; }
key l Tab

# One reading: the resident memory and the open descriptors, each the least
# of five looks a tenth of a second apart. What the program holds shows in
# every look; a block the GL driver has for the frame being drawn, or a file
# open for a moment, is gone in at least one.
read_process() {
    local i r f rss="" fds=""
    for i in 1 2 3 4 5; do
        r=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        f=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
        [ -n "$r" ] || return 1
        [ -z "$rss" ] || [ "$r" -lt "$rss" ] && rss=$r
        [ -z "$fds" ] || [ "$f" -lt "$fds" ] && fds=$f
        [ $i = 5 ] || sleep 0.1
    done
    echo "$rss $fds"
}

# save GOOD|BROKEN: fog.txt of the copy written again.
save() {
    if [ "$in_place" = 1 ]; then
        cat "$work/fog.$1" >"$saved"
    else
        cp "$work/fog.$1" "$work/score/.fog.txt.new" && mv -f "$work/score/.fog.txt.new" "$saved"
    fi
}

# One round of editing keys, sent while the loop goes on; the rounds take turns.
round=0
edit_round() {
    local value=$((100 + $1 % 97))
    case $(($1 % 4)) in
        0) key slash c u b e colon c a m e r a underscore y Return \
            "${value:0:1}" "${value:1:1}" "${value:2:1}" Return ctrl+z ctrl+y ctrl+z ;;
        1) key slash f o g colon d e n s i t y Return 0 period $(($1 % 10)) Return i ctrl+z ;;
        2) key slash c u b e colon c a m e r a underscore y Return Return i Delete ctrl+z ctrl+z ctrl+y \
            ctrl+z ctrl+z ;;
        3) key slash f o g colon d e n s i t y Return Return Delete ctrl+z ctrl+y ;;
    esac
}

samples=${SOAK_SAMPLES:-$work/samples.txt}
: >"$samples"
start=$(date +%s)
saves=0
tick=0
baseline=""
rss_min="" rss_max="" rss_last=""
fd_base="" fd_min="" fd_max=""
next_minute=60
echo "workbench_soak: $bin, $minutes min, fog.txt saved every 0.5 s $([ "$in_place" = 1 ] && echo "in place" || echo "by rename"), keys every 2 s$([ "$sanitizer" = 1 ] && echo ", sanitizer build (quarantine 1 MB)")"
start_ns=$(date +%s%N)
while :; do
    now=$(date +%s)
    [ $((now - start)) -lt "$soak_seconds" ] || break
    if ! alive; then
        wait "$pid"
        status=$?
        pid=""
        fail "the program ended after $((now - start)) s, status $status"
    fi
    if [ $((tick % 2)) = 0 ]; then save broken; else save good; fi
    # Edits an outside save cut off from their undo stay in cube.txt: once a
    # minute it is put back as it was, so that the show keeps drawing the
    # same phrase (another outside change).
    if [ $((tick % 120)) = 119 ]; then
        cp "$work/cube.good" "$work/score/.cube.txt.new" && mv -f "$work/score/.cube.txt.new" "$work/score/cube.txt"
    fi
    saves=$((saves + 1))
    if [ $((tick % 4)) = 1 ]; then
        wait "${keys_pid:-}" 2>/dev/null
        edit_round "$round" &
        keys_pid=$!
        round=$((round + 1))
    fi
    if [ $((tick % 4)) = 3 ]; then
        reading=$(read_process) || fail "cannot read /proc/$pid/status"
        read -r rss fds <<<"$reading"
        if [ -z "$baseline" ]; then
            # Once the phrase has played through from its start and every
            # kind of key round has been sent.
            # The music's strip decoded too: its file is open until then.
            if [ "$round" -ge 4 ] && [ "$(loops)" -ge 2 ] &&
                output_has "workbench: the music's loudness measured"; then
                baseline=$rss rss_min=$rss rss_max=$rss
                fd_base=$fds fd_min=$fds fd_max=$fds
                baseline_at=$((now - start))
                ls -l "/proc/$pid/fd" >"$work/fds.baseline" 2>/dev/null
            fi
        else
            [ "$rss" -lt "$rss_min" ] && rss_min=$rss
            [ "$rss" -gt "$rss_max" ] && rss_max=$rss
            [ "$fds" -lt "$fd_min" ] && fd_min=$fds
            if [ "$fds" -gt "$fd_max" ]; then
                fd_max=$fds
                ls -l "/proc/$pid/fd" >"$work/fds.most" 2>/dev/null
            fi
        fi
        rss_last=$rss
        echo "$((now - start)) $rss $fds $([ -n "$baseline" ] && echo after || echo before)" >>"$samples"
    fi
    if [ $((now - start)) -ge "$next_minute" ]; then
        echo "  $((next_minute / 60)) min: resident $((rss_last / 1024)) MB ($([ -n "$baseline" ] && echo "$((rss_last - baseline)) kB over the baseline" || echo "no baseline yet")), $fds descriptors, $(loops) loops"
        next_minute=$((next_minute + 60))
    fi
    tick=$((tick + 1))
    # The next half second of the run.
    wait_ns=$((start_ns + tick * 500000000 - $(date +%s%N)))
    [ "$wait_ns" -gt 0 ] && sleep "$(awk -v n="$wait_ns" 'BEGIN { printf "%.3f", n / 1e9 }')"
done
wait "${keys_pid:-}" 2>/dev/null
save good
loops_done=$(loops)
frames_done=$(frames)

# The end: Escape (twice, should a typed text take the first), then the exit
# status; a sanitizer build checks for leaks before it goes.
key Escape
sleep 1
alive && key Escape
for _ in $(seq 1 1200); do
    alive || break
    sleep 0.05
done
alive && fail "still running 60 s after Escape"
wait "$pid"
status=$?
pid=""

count() { grep -c -- "$1" "$out"; }
echo "loops played: $loops_done ($frames_done frames); saves of fog.txt: $saves; key rounds: $round"
echo "what the program made of them: $(count 'workbench: score read') scores read, $(count 'the score in force stays') broken saves kept out, $(grep -c 'workbench: [a-z]*[.]txt: .* at row' "$out") edits written, $(count 'edit refused') refused, $(count 'workbench: undone:') undone, $(count 'workbench: redone:') redone, $(count 'nothing to undo') with nothing to undo"
if [ -z "$baseline" ]; then
    fail "the loop did not come round once in $minutes min"
fi
# The memory held: the least of every five readings in a row (ten seconds).
# Its first value after the loop is the baseline.
read -r held_base held_most held_last <<<"$(awk '
    $4 == "after" {
        r[++n] = $2
        if (n < 5) next
        f = r[n]; for (i = n - 4; i < n; i++) if (r[i] < f) f = r[i]
        if (n == 5) base = f
        if (f > most) most = f
        last = f
    }
    END {
        if (n < 5) { f = r[1]; for (i = 2; i <= n; i++) if (r[i] < f) f = r[i]; base = most = last = f }
        print base, most, last
    }' "$samples")"
growth=$((held_most - held_base))
echo "resident memory, each reading: $baseline kB after the first loop ($baseline_at s in); after it least $rss_min kB, most $rss_max kB, last $rss_last kB"
echo "resident memory held (least of each 10 s): $held_base kB after the first loop; most $held_most kB (+$growth kB), last $held_last kB (drift $((held_last - held_base)) kB)"
echo "open file descriptors: $fd_base after the first loop; least $fd_min, most $fd_max"
problems=()
[ "$growth" -le "$rss_limit_kb" ] || problems+=("the resident memory held grew by $growth kB (more than $rss_limit_kb kB)")
if [ "$fd_min" != "$fd_base" ] || [ "$fd_max" != "$fd_base" ]; then
    problems+=("open file descriptors went from $fd_base to between $fd_min and $fd_max")
    [ -e "$work/fds.most" ] && diff <(awk '{ print $NF }' "$work/fds.baseline") <(awk '{ print $NF }' "$work/fds.most")
fi
gl=$(grep -m 1 'workbench: GL state:' "$out")
[ -z "$gl" ] || problems+=("${gl#workbench: }")
san=$(grep -m 1 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out")
[ -z "$san" ] || problems+=("sanitizer: $san")
[ "$status" -eq 0 ] || problems+=("exit status $status")
if [ ${#problems[@]} -gt 0 ]; then
    printf 'workbench_soak: FAIL: %s\n' "${problems[@]}"
    [ -n "$san" ] && grep -A 30 -m 1 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out"
    exit 1
fi
echo "GL state problems: none; sanitizer reports: none; exit status 0"
