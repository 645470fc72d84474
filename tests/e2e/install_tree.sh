#!/usr/bin/env bash
# The installed tree: `cmake --install` into a temporary prefix puts the show,
# the capture, the tools, the assets, the score, the man pages, the menu entry
# and its icons in the GNU install folders. The installed capture, run from
# another working folder, draws the frame the build tree's capture draws at
# the same moment, byte for byte, and still does with the prefix moved to
# another path; a capture with no assets anywhere names every place it looked
# in; the installed workbench without --score says how to work on a copy of
# the installed score. No display server is used.
set -euo pipefail
build=$RUVO_BINARY_DIR
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
unset DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }
# Width and height from a PNG file's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
# capture PROGRAM FOLDER: the frame at 40 s (the city) into FOLDER, run from
# a working folder of its own without assets.
capture() {
    mkdir -p "$2" "$work/cwd"
    (cd "$work/cwd" && "$1" --at 40 --size 320x240 --out "$2") > /dev/null 2> "$work/err.txt" ||
        fail "$1: $(cat "$work/err.txt")"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.txt" 2>&1 ||
    fail "cmake --install: $(tail -n 20 "$work/install.txt")"
for file in bin/halcyra bin/halcyra-capture bin/ruvo-tracks bin/ruvo-fbxinfo bin/shipview \
    share/halcyra/assets/radio_tekno.ogg share/halcyra/assets/wipeout.fbx \
    share/halcyra/assets/wipeout_texture.png share/halcyra/score/scene.txt \
    share/halcyra/score/cube.txt share/man/man6/halcyra.6.gz \
    share/man/man1/halcyra-capture.1.gz share/man/man1/ruvo-tracks.1.gz \
    share/man/man1/ruvo-fbxinfo.1.gz share/man/man1/shipview.1.gz \
    share/applications/halcyra.desktop share/doc/halcyra/copyright; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for file in "$build"/assets/*; do
    cmp -s "$file" "$prefix/share/halcyra/assets/$(basename "$file")" ||
        fail "installed $(basename "$file") differs from the build's"
done
for size in 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/halcyra.png
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon $icon: $(png_size "$icon")"
done
desktop-file-validate "$prefix/share/applications/halcyra.desktop" || fail "desktop file"
# The man pages render, with the options of --help.
man -l "$prefix/share/man/man6/halcyra.6.gz" 2> /dev/null | grep -q -- "--window" ||
    fail "halcyra(6) has no --window"
man -l "$prefix/share/man/man1/halcyra-capture.1.gz" 2> /dev/null | grep -q -- "--sheet" ||
    fail "halcyra-capture(1) has no --sheet"

# Installed, the workbench without --score says how to start on a copy of the
# installed score, before it opens a window.
status=0
(cd "$work" && "$prefix/bin/halcyra" --edit) > /dev/null 2> "$work/err.txt" || status=$?
[ $status -eq 2 ] || fail "installed --edit: status $status: $(cat "$work/err.txt")"
want="halcyra: --edit works on a copy of the score, not on the installed one:
  cp -r $prefix/share/halcyra/score ~/halcyra-score
  $prefix/bin/halcyra --edit --score ~/halcyra-score"
[ "$(cat "$work/err.txt")" = "$want" ] || fail "installed --edit: $(cat "$work/err.txt")"

capture "$build/halcyra-capture" "$work/built"
capture "$prefix/bin/halcyra-capture" "$work/installed"
frame=$(basename "$(ls "$work/built"/frame-*.png)")
cmp "$work/built/$frame" "$work/installed/$frame" || fail "the installed capture draws another frame"

mv "$prefix" "$work/moved"
capture "$work/moved/bin/halcyra-capture" "$work/moved-frames"
cmp "$work/built/$frame" "$work/moved-frames/$frame" || fail "the moved capture draws another frame"

# The capture alone, away from any assets/: one line naming every place.
mkdir -p "$work/alone/bin"
cp "$work/moved/bin/halcyra-capture" "$work/alone/bin/"
status=0
(cd "$work/alone" && bin/halcyra-capture --at 1 --out "$work/alone") > /dev/null \
    2> "$work/err.txt" || status=$?
[ $status -ne 0 ] || fail "a capture without assets succeeded"
want="halcyra-capture: cannot find the show's assets/ folder in any of: $work/alone,"
want+=" $work/alone/bin, $work, $work/alone/share/halcyra, $work/alone/share/games/halcyra"
[ "$(cat "$work/err.txt")" = "$want" ] || fail "no assets: $(cat "$work/err.txt")"
echo "install_tree: ok ($frame identical from the build tree, the prefix and the moved prefix)"
