#!/usr/bin/env bash
# ruvo-fbxinfo from the command line: a summary of a loaded file, the model
# in world space with --obj, the load error of a missing or corrupt one, the
# write error of an OBJ that cannot be written, and the usage error.
set -euo pipefail
tool="$RUVO_BINARY_DIR/tools/ruvo-fbxinfo/ruvo-fbxinfo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for args in "" "--obj" "--obj out.obj" "a.fbx b.fbx" "--mesh out.obj a.fbx"; do
    # shellcheck disable=SC2086
    if "$tool" $args > "$work/out.txt" 2> "$work/err.txt"; then fail "'$args' succeeded"; fi
    grep -qx "usage: ruvo-fbxinfo \[--obj OUT.obj\] FILE" "$work/err.txt" ||
        fail "usage line for '$args': $(cat "$work/err.txt")"
done

if "$tool" "$work/missing.fbx" > "$work/out.txt" 2> "$work/err.txt"; then
    fail "a missing file succeeded"
fi
grep -qx "ruvo-fbxinfo: Cannot load fbx: cannot open '$work/missing.fbx': No such file or directory" \
    "$work/err.txt" ||
    fail "missing file message: $(cat "$work/err.txt")"
grep -q "^Reading fbx file $work/missing.fbx" "$work/out.txt" || fail "importer log missing"

printf 'Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0\xff\xff\xff\0' > "$work/cut.fbx"
if "$tool" "$work/cut.fbx" > /dev/null 2> "$work/err.txt"; then fail "a cut file succeeded"; fi
grep -qx "ruvo-fbxinfo: Cannot load fbx: $work/cut.fbx: truncated file at byte 27: record header runs past the end of the file" \
    "$work/err.txt" ||
    fail "cut file message: $(cat "$work/err.txt")"

samples="$RUVO_SOURCE_DIR/../shared/fbx-samples"
if [ ! -d "$samples" ]; then
    echo "the shared fbx-samples folder is absent: sample checks skipped"
    exit 0
fi
"$tool" "$samples/blender_340_z_up_7400_binary.fbx" > "$work/out.txt" || fail "z-up sample"
grep -q $'^\t\tMesh Cone (' "$work/out.txt" || fail "importer log of the nested mesh"
grep -Eq '^- "" position \(0.000, 0.000, 0.000\) rotation \(-90.00, -?0.00, -?0.00\) scale \(0.01, 0.01, 0.01\)$' \
    "$work/out.txt" || fail "root turned to Y-up and scaled to metres"
grep -q '^      mesh "Cone": 42 vertex slots, 42 indices, 14 triangles, normals, uvs$' \
    "$work/out.txt" || fail "mesh line"
grep -qx 'nodes 5, meshes 2, triangles 26, materials 1, lights 1' "$work/out.txt" ||
    fail "totals: $(tail -1 "$work/out.txt")"

# The same file in world space: one group per mesh node, parents first, Y-up
# in metres. The cube (file Z from 100 to 300 cm) stands from 1 to 3 m up.
"$tool" --obj "$work/z.obj" "$samples/blender_340_z_up_7400_binary.fbx" > "$work/out.txt" ||
    fail "--obj on the z-up sample"
cmp -s <(sed -n '/^Scene of/,$p' "$work/out.txt") \
    <("$tool" "$samples/blender_340_z_up_7400_binary.fbx" | sed -n '/^Scene of/,$p') ||
    fail "--obj changed the summary"
[ "$(grep '^o ' "$work/z.obj" | tr '\n' ' ')" = "o Cube o Cone " ] ||
    fail "groups: $(grep '^o ' "$work/z.obj")"
[ "$(grep -c '^f ' "$work/z.obj")" = 26 ] || fail "$(grep -c '^f ' "$work/z.obj") triangles"
box=$(awk '/^o /{o=$2} /^v / && o=="Cube" {
        for (i = 1; i <= 3; i++) { v = $(i + 1); if (!n || v < lo[i]) lo[i] = v; if (!n || v > hi[i]) hi[i] = v }
        n = 1 }
    END { printf "%.3f %.3f %.3f %.3f %.3f %.3f", lo[1], hi[1], lo[2], hi[2], lo[3], hi[3] }' "$work/z.obj")
[ "$box" = "-1.000 1.000 1.000 3.000 -2.000 0.000" ] || fail "the cube's box: $box"
awk '/^f / { split($2, a, "/"); split($3, b, "/"); split($4, c, "/");
    if (a[1] != a[3] || b[1] != b[3] || c[1] != c[3]) bad = 1 } END { exit bad }' "$work/z.obj" ||
    fail "faces name other normals than their vertices"

if "$tool" --obj "$work/no/such/dir/x.obj" "$samples/blender_340_z_up_7400_binary.fbx" \
    > /dev/null 2> "$work/err.txt"; then
    fail "an OBJ that cannot be written succeeded"
fi
grep -qx "ruvo-fbxinfo: cannot write $work/no/such/dir/x.obj: No such file or directory" \
    "$work/err.txt" || fail "write error: $(cat "$work/err.txt")"
echo "ok"
