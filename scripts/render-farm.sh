#!/usr/bin/env bash
# render-farm: the show rendered to a video in parts, on this machine or on
# several over ssh, with GNU parallel. Frame k at F frames a second is the
# show at k / F s, so the parts split on frame numbers: each part is
# halcyra-capture's own encode of its frames, opening on a key frame and
# carrying no sound. The parts are then joined by halcyra-capture --join:
# ffmpeg's concat copies their pictures as they are and adds the music once,
# encoded as the capture's --video encodes it. Usage errors end with status 2.
# The bounds of the sizes, rates and frame numbers are the capture's own, read
# from halcyra-capture --limits.
set -euo pipefail

# The capture's bounds, for the checks and the usage text: fps_least,
# fps_most, side_least, side_most and frame_most; false when the capture does
# not give them.
read_limits() {
    local name least most
    while read -r name least most; do
        case "$name" in
        --fps) fps_least=$least fps_most=$most ;;
        --size) side_least=$least side_most=$most ;;
        --frames) frame_most=$most ;;
        esac
    done < <("$capture" --limits 2>/dev/null)
    [ -n "${fps_most:-}" ] && [ -n "${side_most:-}" ] && [ -n "${frame_most:-}" ]
}

usage() {
    local sides="within the capture's bounds" rates="within the capture's bounds"
    if read_limits; then
        sides="$side_least to $side_most each" rates="$fps_least to $fps_most"
    fi
    cat <<EOF
usage: scripts/render-farm.sh [options] OUTPUT.mp4
  --parts N            parts to split the frames into (1 to 1000; default 4)
  --size WxH           picture size, even, $sides (default 1280x720)
  --fps F              frames per second ($rates; default 60)
  --frames A-B         only frames A to B, both included (default the whole show)
  --lossless           parts without loss (H.264 at quantizer 0)
  --sshlogin LOGIN     a machine to render on, as GNU parallel takes it: [N/][user@]host,
                       N parts at once there (default 1); ':' is this machine. May be
                       repeated. Default: this machine only.
  --sshloginfile FILE  machines, one LOGIN a line
  --capture PATH       halcyra-capture, at the same path on every machine (default this
                       build's: \$RUVO_BUILD_DIR, else build/ beside scripts/)
  --help               this text
EOF
}

fail() {
    echo "render-farm: $*" >&2
    exit 2
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
capture="${RUVO_BUILD_DIR:-$here/../build}/halcyra-capture"
parts=4 size=1280x720 fps=60 frames="" lossless="" output=""
logins=()
while [ $# -gt 0 ]; do
    case "$1" in
    --help | -h) usage; exit 0 ;;
    --lossless) lossless=--lossless; shift; continue ;;
    --parts | --size | --fps | --frames | --sshlogin | --sshloginfile | --capture)
        [ $# -ge 2 ] || fail "$1 needs a value"
        case "$1" in
        --parts) parts=$2 ;;
        --size) size=$2 ;;
        --fps) fps=$2 ;;
        --frames) frames=$2 ;;
        --sshlogin) logins+=(--sshlogin "$2") ;;
        --sshloginfile)
            [ -r "$2" ] || fail "cannot read $2"
            logins+=(--sshloginfile "$2") ;;
        --capture) capture=$2 ;;
        esac
        shift 2 ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *)
        [ -z "$output" ] || fail "one OUTPUT.mp4 only: $1"
        output=$1; shift ;;
    esac
done

# ---- the values (numbers of up to 18 digits, which the shell's arithmetic holds)
[ -n "$output" ] || fail "no OUTPUT.mp4 (see --help)"
[[ "$parts" =~ ^[0-9]{1,4}$ ]] && [ "$((10#$parts))" -ge 1 ] && [ "$((10#$parts))" -le 1000 ] ||
    fail "--parts takes 1 to 1000: $parts"
parts=$((10#$parts))
[ -x "$capture" ] || fail "no halcyra-capture at $capture (build it, or give --capture)"
read_limits || fail "$capture gives no --limits (an older build?)"
[[ "$size" =~ ^([0-9]{1,18})x([0-9]{1,18})$ ]] || fail "--size takes WxH: $size"
width=$((10#${BASH_REMATCH[1]})) height=$((10#${BASH_REMATCH[2]}))
[ "$width" -ge "$side_least" ] && [ "$height" -ge "$side_least" ] &&
    [ "$width" -le "$side_most" ] && [ "$height" -le "$side_most" ] &&
    [ $((width % 2)) -eq 0 ] && [ $((height % 2)) -eq 0 ] ||
    fail "--size takes an even WxH, $side_least to $side_most each: $size"
[[ "$fps" =~ ^[0-9]{1,18}(\.[0-9]{1,18})?$ ]] || fail "--fps takes $fps_least to $fps_most: $fps"
first=0 last=-1
if [ -n "$frames" ]; then
    [[ "$frames" =~ ^([0-9]{1,18})-([0-9]{1,18})$ ]] &&
        [ "$((10#${BASH_REMATCH[2]}))" -le "$frame_most" ] ||
        fail "--frames takes FIRST-LAST, 0 <= FIRST <= LAST <= $frame_most: $frames"
    first=$((10#${BASH_REMATCH[1]})) last=$((10#${BASH_REMATCH[2]}))
    [ "$first" -le "$last" ] || fail "--frames: $first is after $last"
fi
command -v parallel > /dev/null || fail "GNU parallel not found (Debian package parallel)"
command -v ffmpeg > /dev/null || fail "ffmpeg not found (Debian package ffmpeg)"
outdir=$(dirname "$output")
[ -d "$outdir" ] && [ -w "$outdir" ] || fail "cannot write into directory $outdir"
outdir=$(cd "$outdir" && pwd)
output="$outdir/$(basename "$output")"

# The show's frames at this rate (the capture checks the rate), and the range
# within them.
count=$("$capture" --frame-count --fps "$fps") || exit 2
[ "$first" -lt "$count" ] || fail "--frames: the show has $count frames at $fps a second"
[ "$last" -ge 0 ] && [ "$last" -lt "$count" ] || last=$((count - 1))
total=$((last - first + 1))
[ "$parts" -le "$total" ] || parts=$total

# ---- the parts, each frames [a, b] of its own, in a folder beside the output
work=$(mktemp -d "$outdir/.render-farm-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
for ((p = 0; p < parts; p++)); do
    a=$((first + p * total / parts)) b=$((first + (p + 1) * total / parts - 1))
    printf '%04d %d %d\n' "$p" "$a" "$b" >> ranges.txt
    printf "file 'part-%04d.mp4'\n" "$p" >> parts.txt
done

# Another machine makes its part in the folder of this one's name there
# (relative to the home folder when it is under it here); the part is brought
# back and removed there. This machine makes its parts here.
remote=()
if [ ${#logins[@]} -gt 0 ]; then
    remote=(--workdir . --return 'part-{1}.mp4' --cleanup)
else
    logins=(--sshlogin 1/:)
fi
start=$(date +%s.%N)
command=$(printf '%q --video part-{1}.mp4 --no-sound %s --size %s --fps %s --frames {2}-{3}' \
    "$capture" "$lossless" "$size" "$fps")
if ! parallel --jobs 1 --halt now,fail=1 --colsep ' ' "${logins[@]}" "${remote[@]}" \
    "$command" :::: ranges.txt > /dev/null; then
    echo "render-farm: a part failed" >&2
    exit 1
fi
for ((p = 0; p < parts; p++)); do
    [ -s "$(printf 'part-%04d.mp4' "$p")" ] || { echo "render-farm: part $p is missing" >&2; exit 1; }
done
rendered=$(date +%s.%N)

"$capture" --video "$output" --join parts.txt --fps "$fps" --frames "$first-$last" > /dev/null
done_=$(date +%s.%N)
awk -v n="$total" -v p="$parts" -v s="$start" -v r="$rendered" -v d="$done_" -v f="$fps" 'BEGIN {
    printf "render-farm: %d frames in %d parts: rendered in %.2f s, joined in %.2f s; " \
        "%.2f s in all, %.2f x the %.2f s of show\n", n, p, r - s, d - r, d - s, (d - s) / (n / f), n / f
}' >&2
echo "$output"
