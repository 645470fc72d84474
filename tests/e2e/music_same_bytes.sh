#!/bin/bash
# The show's music is the same file on every build: composing it again gives
# the very bytes the build wrote to assets/radio_tekno.ogg.
set -euo pipefail
tool="$RUVO_BINARY_DIR/generators/radio-tekno/radio-tekno"
built="$RUVO_BINARY_DIR/assets/radio_tekno.ogg"
[ -x "$tool" ] || { echo "missing $tool"; exit 1; }
[ -f "$built" ] || { echo "missing $built"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" --ogg "$dir/again.ogg" --wav "$dir/again.wav"
cmp "$built" "$dir/again.ogg"
# The WAV mode writes the same mix: as many 44.1 kHz stereo frames as the Ogg.
ogg_frames=$(soxi -s "$built")
wav_frames=$(soxi -s "$dir/again.wav")
[ "$(soxi -r "$dir/again.wav")" = 44100 ] && [ "$(soxi -c "$dir/again.wav")" = 2 ] || exit 1
[ "$ogg_frames" = "$wav_frames" ] || { echo "Ogg has $ogg_frames frames, WAV $wav_frames"; exit 1; }
echo "same bytes: $(sha256sum < "$built" | cut -c1-16), $ogg_frames frames"
