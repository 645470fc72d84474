#!/usr/bin/env bash
# ./run.sh on a machine without a display renders the show to a video with
# its music instead of playing it where nobody sees it: the render shows its
# progress, the closing lines say where the video is and that run.sh plays
# the show live where there is a display, and the video plays: one H.264
# picture stream of 1280x720 at 60 frames a second and one sound stream, as
# long as the part rendered. Setup is skipped (the build folder is built) and
# the render cut to its first two seconds.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out.txt" "$work/err.txt"; exit 1; }

env -u DISPLAY RUVO_SKIP_SETUP=1 RUVO_BUILD_DIR="$RUVO_BINARY_DIR" RUVO_VIDEO="$work/show.mp4" \
    RUVO_RENDER_SECONDS=2 bash "$RUVO_SOURCE_DIR/run.sh" >"$work/out.txt" 2>"$work/err.txt" ||
    fail "run.sh ended with status $?"

grep -q "^run: the show is in $work/show.mp4\$" "$work/out.txt" || fail "no line with the video's path"
grep -q "^run: on a machine with a display, ./run.sh plays it live\$" "$work/out.txt" ||
    fail "no word of playing it live"
grep -q "120/120 frames" "$work/err.txt" || fail "no progress shown"

streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,avg_frame_rate \
    -of csv=p=0 "$work/show.mp4") || fail "ffprobe cannot read the video"
[ "$(grep -c ',video,' <<<"$streams")" -eq 1 ] || fail "not one picture stream: $streams"
[ "$(grep -c ',audio,' <<<"$streams")" -eq 1 ] || fail "not one sound stream: $streams"
grep -q '^h264,video,1280,720,60/1$' <<<"$streams" || fail "picture stream: $streams"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/show.mp4")
awk -v d="$duration" 'BEGIN { exit !(d >= 1.95 && d <= 2.1) }' || fail "lasts $duration s, not 2"
echo "run.sh without a display: $streams; $duration s"
