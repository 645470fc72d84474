#!/usr/bin/env bash
# halcyra-capture from the command line: usage errors (among them every value
# that would make the capture run without end or take memory without limit:
# times past the show's end, rates, sizes, counts, a sheet too large), an
# unwritable output directory and a missing ffmpeg give one line and a
# non-zero status (2 for the command line, within a minute); a show
# that cannot start gives its own reason; a short video has H.264 pictures and
# AAC sound of the right length; an interrupted capture leaves nothing under
# the final name; --limits names the bounds the options hold. No display
# server is used.
set -euo pipefail
tool="$RUVO_BINARY_DIR/halcyra-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }

# Each case: arguments, then a piece of the one-line message.
cases=(
    "--at 1,x --out $work|--at takes a number"
    "--at -3 --out $work|--at takes a number"
    "--at 1|--at needs --out DIR"
    "--all --fps 0 --out $work|--fps takes 1 to 240"
    "--all --fps x --out $work|--fps takes 1 to 240 frames per second"
    "--sheet $work/s.png --size 12x9|--size takes WxH"
    "--sheet $work/s.png --columns 0|--columns takes 1 to 64"
    "--video $work/v.mp4 --size 641x480|even width and height"
    "--all --video $work/v.mp4|choose one of"
    "--all --out $work --from 20 --to 10|--to is before --from"
    "--all --out $work --from 500|--from 500 s is not before the show's end"
    "--all --out $work --from 1e300|--from 1e+300 s is not before the show's end"
    "--at 1,100000 --out $work|--at 100000 s is past the show's end"
    "--at 1e300 --out $work|--at 1e+300 s is past the show's end"
    "--sheet $work/s.png --every 1e-9|has more than 268435456 pixels"
    "--sheet $work/s.png --every 0.01 --size 8192x8192|has more than 268435456 pixels"
    "--sheet $work/s.png --every 1 --size 8192x8192|has more than 268435456 pixels"
    "--all --fps 1e9 --out $work|--fps takes 1 to 240"
    "--all --fps nan --out $work|--fps takes 1 to 240"
    "--at 1 --out $work --size 100000x100000|--size takes WxH"
    "--at 1 --out $work --workers 100000|--workers takes 1 to 64"
    "--sheet $work/s.png --columns 99999999999|--columns takes 1 to 64"
    "--sheet $work/s.png --every 0|--every takes seconds above 0"
    "--at 1 --out $work --to inf|--to takes a number of seconds"
    "--all --out $work --frames 5-3|--frames takes FIRST-LAST"
    "--all --out $work --frames 5|--frames takes FIRST-LAST"
    "--all --out $work --frames 0-864001|--frames takes FIRST-LAST"
    "--all --out $work --frames 800000-800001|no frames in --frames"
    "--all --out $work --frames 1-3 --to 2|--frames or --from, --to: not both"
    "--sheet $work/s.png --frames 1-3|--frames is for --all and --video"
    "--all --out $work --lossless|are for --video"
    "--at 1 --out $work --no-sound|are for --video"
    "--video $work/v.mp4 --join $work/none.txt|cannot read the list of parts"
    "--video $work/v.mp4 --join $work/err.txt --lossless|no --lossless, --no-sound"
    "--frame-count --all|choose one of"
    "--bogus 1|unknown option --bogus"
    "stray|unexpected argument: stray"
    "|no mode"
    "--at 1 --out $work/missing|no such directory"
    "--at 1 --out /proc|cannot write into directory /proc"
    "--sheet /proc/s.png|cannot write into directory /proc"
)
for entry in "${cases[@]}"; do
    args=${entry%%|*}
    want=${entry#*|}
    # shellcheck disable=SC2086
    status=0
    timeout 60 "$tool" $args > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq 2 ] || fail "'$args': status $status, not 2: $(cat "$work/err.txt")"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "'$args': not one line: $(cat "$work/err.txt")"
    grep -q -- "$want" "$work/err.txt" || fail "'$args': expected '$want', got: $(cat "$work/err.txt")"
done
"$tool" --help | grep -q -- "--video FILE.mp4" || fail "--help"

# --limits gives the bounds the options hold: a value past either end is
# refused with them in the message, one at the end is not refused for its
# value (each tried with --frame-count, which renders nothing).
limits=$("$tool" --limits)
[ "$(awk '{ print $1 }' <<< "$limits" | tr '\n' ' ')" = "--fps --size --frames --columns --workers " ] ||
    fail "--limits: $limits"
while read -r option least most; do
    case "$option" in
    --size) form() { echo "--frame-count --size ${1}x$least"; } ;;
    --frames) form() { echo "--frame-count --frames $1-$1"; } ;;
    *) form() { echo "--frame-count $option $1"; } ;;
    esac
    for value in "$((least - 1))" "$((most + 1))" "$least" "$most"; do
        [ "$value" -ge 0 ] || continue
        status=0
        # shellcheck disable=SC2046
        timeout 60 "$tool" $(form "$value") > /dev/null 2> "$work/err.txt" || status=$?
        if [ "$value" -lt "$least" ] || [ "$value" -gt "$most" ]; then
            [ "$status" -eq 2 ] && grep -q -- "$option takes .*$most" "$work/err.txt" ||
                fail "$(form "$value"): not refused with its bound $most: $(cat "$work/err.txt")"
        elif grep -q -- "$option takes" "$work/err.txt"; then
            fail "$(form "$value"): refused at its bound: $(cat "$work/err.txt")"
        fi
    done
done <<< "$limits"

# Frames by number: both ends included, the last cut at the show's end, which
# --frame-count gives.
count=$("$tool" --frame-count --fps 30)
[ "$count" -gt 1000 ] || fail "--frame-count: $count"
for range in "3-5|3 4 5" "$((count - 2))-$((count + 5))|$((count - 2)) $((count - 1))"; do
    rm -rf "$work/frames" && mkdir "$work/frames"
    "$tool" --all --frames "${range%%|*}" --fps 30 --size 32x24 --out "$work/frames" \
        > /dev/null 2>&1 || fail "--frames ${range%%|*}"
    want=$(for k in ${range#*|}; do printf 'frame-%06d.png ' "$k"; done)
    [ "$(ls "$work/frames" | tr '\n' ' ')" = "$want" ] || fail "--frames ${range%%|*}: $(ls "$work/frames")"
done
rm -rf "$work/frames"

# Without ffmpeg on the path, the video is refused before anything starts.
if PATH=/nonexistent "$tool" --video "$work/v.mp4" --to 1 2> "$work/err.txt"; then
    fail "video without ffmpeg succeeded"
fi
grep -q "ffmpeg not found" "$work/err.txt" || fail "missing ffmpeg: $(cat "$work/err.txt")"
[ ! -e "$work/v.mp4" ] || fail "missing ffmpeg left a video"

# A show that cannot start (its model missing) gives the show's own reason
# and a failure status.
mkdir -p "$work/broken"
cp -r "$RUVO_BINARY_DIR/assets" "$work/broken/"
rm "$work/broken/assets/wipeout.fbx"
if (cd "$work/broken" && "$tool" --at 1 --out "$work/broken") > /dev/null 2> "$work/err.txt"; then
    fail "a show without its model was captured"
fi
grep -qx 'halcyra: cannot start: "assets/wipeout.fbx" No such file or directory' "$work/err.txt" ||
    fail "no start-up reason: $(cat "$work/err.txt")"
rm -rf "$work/broken"

# A short video: pictures and sound, both as long as the part asked for.
"$tool" --video "$work/v.mp4" --from 13 --to 14 --size 320x180 --fps 30 2> "$work/err.txt" ||
    fail "video: $(cat "$work/err.txt")"
grep -q "30 frames at 320x180" "$work/err.txt" || fail "no closing figures: $(cat "$work/err.txt")"
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames \
    -of csv=p=0 "$work/v.mp4")
grep -q "^h264,320,180,30$" <<< "$streams" || fail "video stream: $streams"
grep -q "^aac" <<< "$streams" || fail "sound stream: $streams"
ls -a "$work" | grep -q "part" && fail "a temporary file was left: $(ls -a "$work")"

# Interrupted: no file under the final name, no temporary one either.
for mode in "--video $work/big.mp4 --size 640x360" "--sheet $work/big.png --every 0.1"; do
    # shellcheck disable=SC2086
    "$tool" $mode 2> /dev/null &
    pid=$!
    sleep 2
    kill -INT "$pid"
    if wait "$pid"; then fail "'$mode' finished before it was interrupted"; fi
    sleep 0.5
    leftovers=$(ls -a "$work" | grep -E "big|part" || true)
    [ -z "$leftovers" ] || fail "'$mode' left: $leftovers"
done
echo "capture_cli: ok"
