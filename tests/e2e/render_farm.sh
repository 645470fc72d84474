#!/usr/bin/env bash
# scripts/render-farm.sh on this machine (one part at a time, then two as a
# login says), on two and a half seconds of the
# show at 320x240 and 30 frames a second, split unevenly into four parts:
# - lossless parts joined decode to exactly the frames of one lossless
#   capture of the same frames (framemd5: pictures and their times);
# - default parts joined have the same number of frames in the same order,
#   each within 45 dB PSNR of the lossless one, a key frame opening each part
#   and nowhere else;
# - the sound is the music once, in step: it starts at 0, lasts as long as
#   the pictures to within a frame, and is the very sound a single capture
#   of those frames carries;
# - nonsense on the command line is refused with status 2 and one line, the
#   bounds of sizes, rates and frame numbers being the capture's own (a
#   stand-in capture with other bounds moves them).
# The stretch (40 s in, a flight down the avenue) moves in every frame, so a
# frame out of place shows; the default encoding keeps it above 47 dB.
set -euo pipefail
farm="$RUVO_SOURCE_DIR/scripts/render-farm.sh"
tool="$RUVO_BINARY_DIR/halcyra-capture"
export RUVO_BUILD_DIR="$RUVO_BINARY_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel > /dev/null || fail "GNU parallel is not installed (scripts/setup.sh)"

fps=30 first=1200 last=1274 parts=4
stretch=(--size 320x240 --fps $fps)
frames=$((last - first + 1))

# Each case: arguments, then a piece of the one-line message.
cases=(
    "--parts 0 $work/v.mp4|--parts takes 1 to 1000"
    "--parts x $work/v.mp4|--parts takes 1 to 1000"
    "--parts 1001 $work/v.mp4|--parts takes 1 to 1000"
    "--size 14x240 $work/v.mp4|--size takes an even WxH"
    "--size 321x240 $work/v.mp4|--size takes an even WxH"
    "--size big $work/v.mp4|--size takes WxH"
    "--fps 0 $work/v.mp4|--fps takes 1 to 240"
    "--fps x $work/v.mp4|--fps takes 1 to 240"
    "--frames 9-3 $work/v.mp4|9 is after 3"
    "--frames 3 $work/v.mp4|--frames takes FIRST-LAST"
    "--frames 90000000-90000001 $work/v.mp4|--frames takes FIRST-LAST"
    "--frames 90000000-90000001 $work/v.mp4|LAST <= 864000"
    "--frames 800000-800001 $work/v.mp4|the show has"
    "--sshloginfile $work/none.txt $work/v.mp4|cannot read"
    "--capture $work/none $work/v.mp4|no halcyra-capture"
    "--bogus $work/v.mp4|unknown option --bogus"
    "$work/v.mp4 $work/w.mp4|one OUTPUT.mp4 only"
    "|no OUTPUT.mp4"
    "--parts|--parts needs a value"
    "$work/missing/v.mp4|cannot write into directory"
    "--capture $work/bounds --size 66x66 $work/v.mp4|an even WxH, 16 to 64 each"
    "--capture $work/bounds --size 32x32 --fps 1x $work/v.mp4|--fps takes 1 to 30"
    "--capture $work/bounds --size 32x32 --frames 0-101 $work/v.mp4|LAST <= 100"
    "--capture $work/silent $work/v.mp4|gives no --limits"
)
# Stand-ins for the capture: one with bounds of its own, one without any.
printf '#!/bin/sh\n[ "$1" = --limits ] || exit 3\nprintf -- "--fps 1 30\\n--size 16 64\\n--frames 0 100\\n"\n' \
    > "$work/bounds"
printf '#!/bin/sh\nexit 2\n' > "$work/silent"
chmod +x "$work/bounds" "$work/silent"
for entry in "${cases[@]}"; do
    args=${entry%%|*}
    want=${entry#*|}
    status=0
    # shellcheck disable=SC2086
    bash "$farm" $args > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq 2 ] || fail "'$args': status $status, not 2: $(cat "$work/err.txt")"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "'$args': not one line: $(cat "$work/err.txt")"
    grep -q -- "$want" "$work/err.txt" || fail "'$args': expected '$want', got: $(cat "$work/err.txt")"
done
bash "$farm" --help | grep -q -- "--sshlogin" || fail "--help"
sides=$("$tool" --limits | awk '$1 == "--size" { print $2 " to " $3 " each" }')
bash "$farm" --help | grep -q -- "even, $sides" || fail "--help without the capture's sizes $sides"
rm "$work/bounds" "$work/silent"
[ -z "$(ls -A "$work" | grep -v -e out.txt -e err.txt)" ] || fail "refusals left files: $(ls -A "$work")"

# One capture of the stretch, lossless, with its music; then the farm's two.
"$tool" --video "$work/single.mp4" --lossless "${stretch[@]}" --frames "$first-$last" \
    2> "$work/err.txt" > /dev/null || fail "single capture: $(cat "$work/err.txt")"
for kind in lossless default; do
    # The default parts two at a time on this machine, through a login.
    option="--sshlogin 2/:"
    [ "$kind" = lossless ] && option=--lossless
    bash "$farm" --parts $parts "${stretch[@]}" --frames "$first-$last" $option "$work/$kind.mp4" \
        > "$work/out.txt" 2> "$work/err.txt" || fail "$kind farm: $(cat "$work/err.txt")"
    grep -qx "$work/$kind.mp4" "$work/out.txt" || fail "$kind farm printed: $(cat "$work/out.txt")"
    grep -q "render-farm: $frames frames in $parts parts" "$work/err.txt" ||
        fail "$kind farm: no closing figures: $(cat "$work/err.txt")"
done
[ -z "$(ls -A "$work" | grep render-farm)" ] || fail "the parts were left: $(ls -A "$work")"

pictures() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
pictures "$work/single.mp4" > "$work/single.md5"
[ "$(wc -l < "$work/single.md5")" -eq $frames ] || fail "the single capture has not $frames frames"
[ "$(awk -F, '{ print $6 }' "$work/single.md5" | uniq | wc -l)" -eq $frames ] ||
    fail "the stretch has frames that repeat the one before"
pictures "$work/lossless.mp4" | cmp -s - "$work/single.md5" ||
    fail "lossless parts joined differ from the single capture"

# The default parts: every frame in its place, close to the lossless one.
count=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/default.mp4")
[ "$count" -eq $frames ] || fail "default parts joined have $count frames, not $frames"
ffmpeg -v error -i "$work/default.mp4" -i "$work/single.mp4" \
    -lavfi "[0:v][1:v]psnr=stats_file=$work/psnr.txt" -f null - || fail "psnr"
[ "$(wc -l < "$work/psnr.txt")" -eq $frames ] || fail "psnr compared not $frames frames"
worst=$(awk '{ sub("psnr_avg:", "", $6); print $6 }' "$work/psnr.txt" | sort -g | head -1)
awk -v w="$worst" 'BEGIN { exit !(w >= 45) }' || fail "a frame at $worst dB PSNR: $(sort -t: -k6 -g "$work/psnr.txt" | head -3)"
keys=$(ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 "$work/default.mp4" |
    awk '/K/ { printf "%d ", NR - 1 }')
want=""
for ((p = 0; p < parts; p++)); do want+="$((p * frames / parts)) "; done
[ "$keys" = "$want" ] || fail "key frames at $keys, not at the parts' starts $want"

# The sound: one stream from 0, as long as the pictures, the single capture's.
for kind in lossless default; do
    streams=$(ffprobe -v error -show_entries stream=codec_type,start_time,duration -of csv=p=0 \
        "$work/$kind.mp4")
    [ "$(grep -c '^audio' <<< "$streams")" -eq 1 ] || fail "$kind: not one sound stream: $streams"
    awk -F, -v f=$fps '/^video/ { v = $3 } /^audio/ { a = $3; s = $2 }
        END { exit !(s == 0 && a - v < 1 / f && v - a < 1 / f) }' <<< "$streams" ||
        fail "$kind: sound not in step with the pictures: $streams"
    sound=$(ffmpeg -v error -i "$work/$kind.mp4" -map 0:a -f md5 -)
    [ "$sound" = "$(ffmpeg -v error -i "$work/single.mp4" -map 0:a -f md5 -)" ] ||
        fail "$kind: the sound is not the single capture's"
done
echo "render_farm: ok ($frames frames in $parts parts; worst frame $worst dB; key frames $keys)"
