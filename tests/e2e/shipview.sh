#!/usr/bin/env bash
# shipview from the command line, with no display server: the generated ship
# and its livery drawn through the engine's importer into pictures of the
# mode's size, as many triangles as shipgen built; a missing livery gives the
# show's checkerboard and a warning; a model the show would refuse, a missing
# file, an unwritable picture or a wrong command line give a message, a
# non-zero status and no picture.
# Runs in the build directory; $1 (the show) is not needed.
set -euo pipefail
tool=tools/shipview/shipview
fbx=assets/wipeout.fbx
livery=assets/wipeout_texture.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }

# Width and height from a PNG file's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }

triangles=$(generators/ship/shipgen "$work/ship.fbx" | sed -n 's/.*, \([0-9]*\) triangles, .*/\1/p')
[ -n "$triangles" ] || fail "cannot read shipgen's summary"

for entry in sheet:1200x900 close:1200x900 top:1200x600; do
    mode=${entry%%:*}
    "$tool" "$fbx" "$livery" "$work/$mode.png" "$mode" > "$work/out.txt" 2> "$work/err.txt" ||
        fail "$mode: $(cat "$work/err.txt")"
    [ ! -s "$work/err.txt" ] || fail "$mode: said $(cat "$work/err.txt")"
    [ "$(cat "$work/out.txt")" = "shipview: $triangles triangles drawn into $work/$mode.png" ] ||
        fail "$mode: expected $triangles triangles, got: $(cat "$work/out.txt")"
    [ "$(png_size "$work/$mode.png")" = "${entry#*:}" ] ||
        fail "$mode: picture is $(png_size "$work/$mode.png"), not ${entry#*:}"
done

# Without its livery the ship wears the checkerboard, as in the show.
"$tool" "$fbx" "$work/missing.png" "$work/checker.png" top > /dev/null 2> "$work/err.txt" ||
    fail "missing livery: $(cat "$work/err.txt")"
grep -q "the ship wears the checkerboard" "$work/err.txt" || fail "missing livery: $(cat "$work/err.txt")"
cmp -s "$work/checker.png" "$work/top.png" && fail "the checkerboard looks like the livery"

# Each case: arguments, status, then a piece of the one-line message.
cases=(
    "|2|usage: shipview SHIP.fbx LIVERY.png OUT.png"
    "$fbx $livery $work/x.png side|2|usage: shipview"
    "$work/none.fbx $livery $work/x.png|1|Cannot load fbx: cannot open '$work/none.fbx'"
    "$livery $livery $work/x.png|1|not an FBX file"
    "$fbx $livery $work/no/dir/x.png|1|cannot write $work/no/dir/x.png"
)
# A model without the show's "ship" node, from the shared samples when they are there.
cube="$RUVO_SOURCE_DIR/../shared/fbx-samples/maya_cube_7500_binary.fbx"
[ ! -f "$cube" ] || cases+=("$cube $livery $work/x.png|1|has no node named \"ship\"")
for entry in "${cases[@]}"; do
    args=${entry%%|*}
    rest=${entry#*|}
    want_status=${rest%%|*}
    want=${rest#*|}
    status=0
    # shellcheck disable=SC2086
    "$tool" $args > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq "$want_status" ] || fail "'$args': status $status, not $want_status"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "'$args': not one line: $(cat "$work/err.txt")"
    grep -qF -- "$want" "$work/err.txt" || fail "'$args': expected '$want', got: $(cat "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "'$args': said on standard output: $(cat "$work/out.txt")"
    [ ! -e "$work/x.png" ] || fail "'$args': left a picture"
done
echo "shipview: all checks passed"
