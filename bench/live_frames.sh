#!/usr/bin/env bash
# live_frames: the real show's frames as a viewer gets them.
#
#   cd build && ../bench/live_frames.sh [HALCYRA] [SECONDS] [WxH]
#
# Runs the show (default ./halcyra, from the current directory so that it
# finds assets/) on a virtual screen of its own (Xvfb, 640 x 480 unless WxH
# is given; the full-screen window is the screen) with OpenAL Soft's null output, for
# SECONDS (default: the whole show, until it ends itself), with the frame log
# (RUVO_FRAME_LOG, see pc-platform.h). Then prints, over the frames drawn
# while the music plays:
# - the frame rate (frames over the time between the first and the last swap)
#   and the spread of the time between swaps;
# - the frames whose row equals the previous frame's (goal: none), and the
#   same count for the raw music position the frame's update read;
# - the unevenness: how far each frame's advance in show time departs from the
#   time since the previous frame (between swaps, and between updates), in
#   milliseconds: median, 99th percentile, worst, and the share of frames off
#   by more than 1 ms and by more than 4 ms (a quarter of a frame).
# LIVE_FRAMES_LOG=path keeps the frame log there.
set -u
bin=${1:-./halcyra}
seconds=${2:-}
size=${3:-640x480}
[ -x "$bin" ] || { echo "live_frames: no program $bin" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "live_frames: needs Xvfb" >&2; exit 1; }

log=${LIVE_FRAMES_LOG:-$(mktemp)}
# shellcheck source=scripts/private-display.sh
. "$(dirname "$0")/../scripts/private-display.sh"
private_display "$size"
trap 'kill "$private_display_pid" 2>/dev/null; [ -n "${LIVE_FRAMES_LOG:-}" ] || rm -f "$log"' EXIT

export ALSOFT_DRIVERS=null
if [ -n "$seconds" ]; then
    RUVO_FRAME_LOG=$log timeout -s INT "$seconds" "$bin" >/dev/null 2>&1
else
    RUVO_FRAME_LOG=$log "$bin" >/dev/null 2>&1
fi

# Columns of a playing frame: frame update_s swap_s row music_s state
# whole_row show_s (the row's show time, as the show counts it).
awk '
    NR == 1 || $6 != 0 { have = 0; next }
    {
        if (have) {
            swap = ($3 - pswap) * 1e3; update = ($2 - pupdate) * 1e3
            advance = ($8 - pshow) * 1e3
            raw = ($5 - pmusic) * 1e3
            print "swap", swap
            print "dswap", advance - swap
            if (pupdate > 0) print "dupdate", advance - update
            print "rawswap", raw - swap
            if ($4 == prow) print "repeat", 1
            if ($5 == pmusic) print "rawrepeat", 1
        } else if (!first) {
            first = $3
        }
        last = $3; n++
        pswap = $3; pupdate = $2; prow = $4; pmusic = $5; pshow = $8; have = 1
    }
    END { print "frames", n; print "span", (last - first) }
' "$log" >"$log.figures"

figure() { awk -v k="$1" '$1 == k { print $2 }' "$log.figures"; }
stats() { # key: count median p99 worst over1 over4 (of absolute values)
    figure "$1" | awk '{ v = $1 < 0 ? -$1 : $1; print v }' | sort -g | awk '
        { v[NR] = $1; if ($1 > 1) o1++; if ($1 > 4) o4++ }
        END {
            if (!NR) { print "0 0 0 0 0 0"; exit }
            p = int(0.99 * (NR - 1) + 0.5) + 1
            printf "%d %.3f %.3f %.3f %.1f %.1f\n", NR, v[int((NR + 1) / 2)], v[p], v[NR],
                100 * o1 / NR, 100 * o4 / NR
        }'
}
frames=$(figure frames)
span=$(figure span)
intervals=$(figure swap | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.2f %.2f %.2f %.2f", v[int(0.01 * (NR - 1)) + 1], v[int((NR + 1) / 2)],
        v[int(0.99 * (NR - 1) + 0.5) + 1], v[NR] }')
repeats=$(figure repeat | wc -l)
rawRepeats=$(figure rawrepeat | wc -l)
echo "live_frames: $bin, ${size/x/ x }, null audio output"
awk -v f="$frames" -v s="$span" -v i="$intervals" -v r="$repeats" -v rr="$rawRepeats" 'BEGIN {
    split(i, t, " ")
    printf "%d frames while the music plays, over %.1f s: %.2f frames a second\n", f, s, (f - 1) / s
    printf "time between swaps (ms): 1st percentile %s, median %s, 99th percentile %s, worst %s\n",
        t[1], t[2], t[3], t[4]
    printf "frames repeating the previous row: %d (%.1f %%); the raw music position repeats in %d (%.1f %%)\n",
        r, 100 * r / (f - 1), rr, 100 * rr / (f - 1)
}'
echo "unevenness, |advance - time since the previous frame| (ms):"
printf "  %-34s %8s %8s %8s %9s %9s\n" "" median p99 worst "> 1 ms" "> 4 ms"
for k in dswap dupdate rawswap; do
    case $k in
        dswap) label="show clock, between swaps" ;;
        dupdate) label="show clock, between updates" ;;
        rawswap) label="raw music position, between swaps" ;;
    esac
    read -r _ median p99 worst o1 o4 <<<"$(stats $k)"
    printf "  %-34s %8s %8s %8s %8s%% %8s%%\n" "$label" "$median" "$p99" "$worst" "$o1" "$o4"
done
rm -f "$log.figures"
