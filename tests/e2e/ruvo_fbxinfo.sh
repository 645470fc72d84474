#!/usr/bin/env bash
# ruvo-fbxinfo from the command line: a summary of a loaded file, the load
# error of a missing or corrupt one, and the usage error.
set -euo pipefail
tool="$RUVO_BINARY_DIR/tools/ruvo-fbxinfo/ruvo-fbxinfo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if "$tool" > out.txt 2> "$work/err.txt"; then fail "no argument succeeded"; fi
grep -q "usage: ruvo-fbxinfo FILE" "$work/err.txt" || fail "usage line: $(cat "$work/err.txt")"

if "$tool" "$work/missing.fbx" > "$work/out.txt" 2> "$work/err.txt"; then
    fail "a missing file succeeded"
fi
grep -qx "ruvo-fbxinfo: Cannot load fbx: cannot open '$work/missing.fbx'" "$work/err.txt" ||
    fail "missing file message: $(cat "$work/err.txt")"
grep -q "^Reading fbx file $work/missing.fbx" "$work/out.txt" || fail "importer log missing"

printf 'Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0\xff\xff\xff\0' > "$work/cut.fbx"
if "$tool" "$work/cut.fbx" > /dev/null 2> "$work/err.txt"; then fail "a cut file succeeded"; fi
grep -q "^ruvo-fbxinfo: Cannot load fbx: record header runs past" "$work/err.txt" ||
    fail "cut file message: $(cat "$work/err.txt")"

samples="$RUVO_SOURCE_DIR/../shared/fbx-samples"
if [ ! -d "$samples" ]; then
    echo "the shared fbx-samples folder is absent: sample checks skipped"
    exit 0
fi
"$tool" "$samples/blender_340_z_up_7400_binary.fbx" > "$work/out.txt" || fail "z-up sample"
grep -q $'^\t\tMesh Cone (' "$work/out.txt" || fail "importer log of the nested mesh"
grep -q '^- "" position (0.000, 0.000, 0.000) rotation (-90.00, 0.00, -0.00)$' "$work/out.txt" ||
    fail "root turned to Y-up"
grep -q '^      mesh "Cone": 42 vertex slots, 42 indices, 14 triangles, normals, uvs$' \
    "$work/out.txt" || fail "mesh line"
grep -qx 'nodes 5, meshes 2, triangles 26, materials 1, lights 1' "$work/out.txt" ||
    fail "totals: $(tail -1 "$work/out.txt")"
echo "ok"
