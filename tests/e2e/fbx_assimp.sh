#!/usr/bin/env bash
# The engine's import against an independent reader: for every shared FBX
# sample that assimp (Debian package assimp-utils) reads, the model as the
# engine draws it (ruvo-fbxinfo --obj) and as assimp exports it (every node's
# transform applied, triangulated) have the same shape within 1 % of the
# model's size and the same surface area within 1 % (objcompare: both scaled
# to unit size, the 24 axis turns tried, since the two differ in up axis and
# units). Triangles without area are left out of assimp's model first: the
# engine leaves out faces without area, and their corners would still count
# in the vertex-to-vertex shape figure. A sample listed as pending may still
# differ in area, for the reason given, but not in shape.
#
# Where assimp itself is wrong, a small file of our own shows it: assimp
# treats every FBX inherit type as the plain matrix product, so a child of an
# unevenly scaled parent whose file asks for RrSs or Rrs comes out sheared
# there; the engine places it as the file says.
set -euo pipefail
tool="$RUVO_BINARY_DIR/tools/ruvo-fbxinfo/ruvo-fbxinfo"
compare="$RUVO_BINARY_DIR/tests/objcompare"
samples="$RUVO_SOURCE_DIR/../shared/fbx-samples"
fail() { echo "FAIL: $*"; exit 1; }

command -v assimp > /dev/null || fail "assimp is not installed (Debian package assimp-utils)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Samples that may still differ in area, and why.
declare -A pending=(
    [blender_300_ngon_irregular_7400_binary.fbx]="faces whose outlines cross themselves have no inside: each reader fans them from another corner"
    [synthetic_cursed_geometry_7700_ascii.fbx]="faces folded onto themselves: each reader fans them from another corner"
)

# An OBJ of triangles without those of no area (against the size of their
# edges, so that rounding in a reader's transforms does not keep them).
without_flat_triangles() {
    awk '
        $1 == "v" { n++; x[n] = $2; y[n] = $3; z[n] = $4 }
        $1 == "f" {
            split($2, a, "/"); split($3, b, "/"); split($4, c, "/")
            i = a[1]; j = b[1]; k = c[1]
            ux = x[j] - x[i]; uy = y[j] - y[i]; uz = z[j] - z[i]
            vx = x[k] - x[i]; vy = y[k] - y[i]; vz = z[k] - z[i]
            cx = uy * vz - uz * vy; cy = uz * vx - ux * vz; cz = ux * vy - uy * vx
            edges = ux * ux + uy * uy + uz * uz + vx * vx + vy * vy + vz * vz
            if (sqrt(cx * cx + cy * cy + cz * cz) <= 1e-6 * edges) next
        }
        { print }' "$1"
}

# ---- The shared samples ----

if [ ! -d "$samples" ]; then
    echo "the shared fbx-samples folder is absent: sample comparisons skipped"
else
    matched=0 compared=0
    for fbx in "$samples"/*.fbx; do
        name=$(basename "$fbx")
        if ! assimp export "$fbx" "$work/assimp.obj" -tri > "$work/assimp.log" 2>&1; then
            echo "skip    $name: assimp cannot read it"
            continue
        fi
        without_flat_triangles "$work/assimp.obj" > "$work/assimp-area.obj"
        mv "$work/assimp-area.obj" "$work/assimp.obj"
        if ! grep -q '^f ' "$work/assimp.obj"; then
            echo "skip    $name: no geometry"
            continue
        fi
        "$tool" --obj "$work/ruvo.obj" "$fbx" > "$work/ruvo.log" 2>&1 ||
            fail "$name: ruvo-fbxinfo failed: $(tail -1 "$work/ruvo.log")"
        compared=$((compared + 1))
        if figures=$("$compare" "$work/ruvo.obj" "$work/assimp.obj"); then
            matched=$((matched + 1))
            echo "match   $name: $figures"
            [ -z "${pending[$name]:-}" ] || echo "        (listed as pending: it matches now)"
            continue
        fi
        [ -n "${pending[$name]:-}" ] || fail "$name differs from assimp: $figures"
        shape=$(awk '{ print $2 }' <<< "$figures")
        awk -v s="$shape" 'BEGIN { exit !(s <= 0.01) }' ||
            fail "$name, pending for its area, differs in shape too: $figures"
        echo "pending $name: ${pending[$name]}: $figures"
    done
    echo "$matched of $compared samples with geometry match assimp"
    [ "$compared" -gt 0 ] || fail "no sample was compared"
fi

# ---- Where assimp is wrong: inherit types ----

# Parent scaled (2, 1, 1), child turned 45 degrees about z, carrying a
# tetrahedron; the child's InheritType is the argument.
inherit_file() {
    cat << FBX
; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Properties70:  {
		P: "UnitScaleFactor", "double", "Number", "",100
	}
}
Objects:  {
	Model: 1, "Model::Parent", "Null" {
		Properties70:  {
			P: "Lcl Scaling", "Lcl Scaling", "", "A",2,1,1
			P: "InheritType", "enum", "", "",1
		}
	}
	Model: 2, "Model::Child", "Mesh" {
		Properties70:  {
			P: "Lcl Rotation", "Lcl Rotation", "", "A",0,0,45
			P: "InheritType", "enum", "", "",$1
		}
	}
	Geometry: 3, "Geometry::Tetrahedron", "Mesh" {
		Vertices: *12 {
			a: 0,0,0,1,0,0,0,2,0,0,0,3
		}
		PolygonVertexIndex: *12 {
			a: 0,2,-2,0,1,-4,0,3,-3,1,2,-4
		}
	}
}
Connections:  {
	C: "OO",1,0
	C: "OO",2,1
	C: "OO",3,2
}
FBX
}

# The tetrahedron where each inherit type puts it (s = sin 45 = cos 45):
# RSrs S(2,1,1) Rz(45) (sheared), RrSs Rz(45) S(2,1,1), Rrs Rz(45).
s=0.70710678
expected_obj() {
    awk -v s=$s -v type="$1" 'BEGIN {
        split("0 0 0 1 0 0 0 2 0 0 0 3", p, " ")
        for (i = 0; i < 4; i++) {
            x = p[3 * i + 1]; y = p[3 * i + 2]; z = p[3 * i + 3]
            if (type == "RrSs") x *= 2
            X = s * x - s * y; Y = s * x + s * y
            if (type == "RSrs") X *= 2
            printf "v %.7f %.7f %.7f\n", X, Y, z
        }
        print "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4"
    }'
}

for type in 0:RrSs 1:RSrs 2:Rrs; do
    code=${type%%:*} label=${type#*:}
    inherit_file "$code" > "$work/inherit$code.fbx"
    expected_obj "$label" > "$work/expected$code.obj"
    "$tool" --obj "$work/ruvo$code.obj" "$work/inherit$code.fbx" > /dev/null 2>&1 ||
        fail "ruvo-fbxinfo cannot read the $label file"
    assimp export "$work/inherit$code.fbx" "$work/assimp$code.obj" -tri > /dev/null 2>&1 ||
        fail "assimp cannot read the $label file"
    "$compare" --tolerance 0.0001 "$work/ruvo$code.obj" "$work/expected$code.obj" > /dev/null ||
        fail "the engine does not place an $label child as the file says"
done
# assimp gives the plain product for all three, right only for RSrs.
for code in 0 2; do
    "$compare" --tolerance 0.0001 "$work/assimp$code.obj" "$work/expected1.obj" > /dev/null ||
        fail "assimp no longer treats inherit type $code as RSrs: compare with it again"
    if "$compare" "$work/assimp$code.obj" "$work/expected$code.obj" > /dev/null; then
        fail "assimp now follows inherit type $code: compare with it again"
    fi
done
echo "inherit types RrSs and Rrs: the engine follows the file, assimp uses the plain product"
echo "ok"
