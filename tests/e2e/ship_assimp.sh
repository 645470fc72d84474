#!/usr/bin/env bash
# The generated racing ship opens in an independent FBX reader (assimp, from
# the Debian package assimp-utils) with the mesh shipgen reports: one mesh on
# a node "ship", one material, all faces triangles after triangulation, as
# many as shipgen built. Both generators give the same bytes again.
# Runs in the build directory; $1 (the show) is not needed.
set -euo pipefail

fbx=assets/wipeout.fbx
livery=assets/wipeout_texture.png
fail() { echo "FAIL: $*"; exit 1; }

command -v assimp >/dev/null || fail "assimp is not installed (Debian package assimp-utils)"
[ -f "$fbx" ] || fail "$fbx was not generated"
[ -f "$livery" ] || fail "$livery was not generated"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Same bytes on a second run.
summary=$(generators/ship/shipgen "$tmp/ship.fbx")
echo "$summary"
cmp "$fbx" "$tmp/ship.fbx" || fail "shipgen wrote different bytes on a second run"
generators/ship/liverygen "$tmp/livery.png" >/dev/null
cmp "$livery" "$tmp/livery.png" || fail "liverygen wrote different bytes on a second run"

faces=$(sed -n 's/.*: \([0-9]*\) faces, .*/\1/p' <<<"$summary")
triangles=$(sed -n 's/.*, \([0-9]*\) triangles, .*/\1/p' <<<"$summary")
[ -n "$faces" ] && [ -n "$triangles" ] || fail "cannot read shipgen's summary"

# assimp's own post-processing (triangulation, validation) included.
info=$(assimp info "$fbx" 2>&1 | grep -v '%$') || { echo "$info"; fail "assimp cannot load $fbx"; }
echo "$info"
field() { sed -n "s/^$1: *//p" <<<"$info" | head -n 1 | tr -d ' '; }
[ "$(field Meshes)" = 1 ] || fail "assimp sees $(field Meshes) meshes, expected 1"
[ "$(field Materials)" = 1 ] || fail "assimp sees $(field Materials) materials, expected 1"
[ "$(field Faces)" = "$triangles" ] || fail "assimp sees $(field Faces) triangles, shipgen built $triangles"
[ "$(field 'Primitive Types')" = triangles ] || fail "primitive types: $(field 'Primitive Types')"
grep -q "ship (mesh 0)" <<<"$info" || fail "no node \"ship\" carrying the mesh"
grep -q "'livery'" <<<"$info" || fail "no material \"livery\""
(( triangles >= 1000 && triangles <= 4000 )) || fail "$triangles triangles, outside 1000..4000"

# Without post-processing assimp keeps the file's own polygons.
raw=$(assimp info "$fbx" -r 2>&1 | grep -v '%$')
[ "$(sed -n 's/^Faces: *//p' <<<"$raw" | head -n 1)" = "$faces" ] || fail "raw polygon count differs from shipgen's $faces"

echo "PASS: assimp reads $fbx: 1 mesh, $triangles triangles ($faces polygons), node ship, material livery"
