#!/usr/bin/env bash
# make-icons.sh CAPTURE SECONDS OUT SIZE...: the menu icon, the show's frame
# at SECONDS rendered by the capture at each SIZE, as OUT/SIZE/halcyra.png.
# The capture draws the 4:3 picture at that height, SIZE * 4 / 3 wide, and
# the icon is its square at the left edge, where the title is typed.
set -euo pipefail
capture=$1 seconds=$2 out=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "$@"; do
    width=$(((size * 4 + 2) / 3))
    "$capture" --at "$seconds" --size "${width}x${size}" --out "$work" >/dev/null \
        2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    frames=("$work"/frame-*.png)
    if [ ${#frames[@]} -ne 1 ] || [ ! -f "${frames[0]}" ]; then
        echo "make-icons: the capture wrote no frame at $seconds s" >&2
        exit 1
    fi
    mkdir -p "$out/$size"
    ffmpeg -v error -y -i "${frames[0]}" -vf "crop=$size:$size:0:0" -frames:v 1 \
        "$out/$size/halcyra.png"
    rm "${frames[0]}"
done
