#!/usr/bin/env bash
# ruvo-tracks from the command line: dump, export (whose output must compile
# against rocket/track.h), malformed files and usage errors.
set -euo pipefail
tool="$RUVO_BINARY_DIR/tools/ruvo-tracks/ruvo-tracks"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# count 2; (0, 1.0, step); (10, -2.5, linear)
printf '\x02\x00\x00\x00''\x00\x00\x00\x00''\x00\x00\x80\x3f''\x00''\x0a\x00\x00\x00''\x00\x00\x20\xc0''\x01' \
    > sync_cube-3Acamera_x.track
printf '\x00\x00\x00\x00' > sync_scene.track
printf '\x01\x00\x00\x00''\x00\x00\x00\x00''\x00\x00\x80\x3f''\x09' > sync_bad.track
printf '\x05\x00\x00\x00''\x00\x00\x00\x00' > sync_short.track

[ "$("$tool" dump sync_cube-3Acamera_x.track)" = $'0 1 KEY_STEP\n10 -2.5 KEY_LINEAR' ] ||
    fail "dump output"
[ -z "$("$tool" dump sync_scene.track)" ] || fail "dump of an empty track"

# Malformed or missing: non-zero, one line naming the file and the fault.
for file in sync_bad.track sync_short.track missing.track; do
    if "$tool" dump "$file" > out.txt 2> err.txt; then fail "dump $file succeeded"; fi
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "dump $file: not one line: $(cat err.txt)"
    grep -q "$file" err.txt || fail "dump $file: file not named: $(cat err.txt)"
done
grep -q "type 9" <("$tool" dump sync_bad.track 2>&1) || fail "bad type not explained"

"$tool" export sync --decl tracks.h --impl tracks.cpp cube:camera_x scene 2> err.txt ||
    fail "export: $(cat err.txt)"
grep -qx 'extern sync_track\* cube_camera_x;' tracks.h || fail "declaration missing"
grep -qx 'static track_key cube_camera_x_keys\[\] = {{ 0, 1.000000, KEY_STEP}, { 10, -2.500000, KEY_LINEAR}, };' \
    tracks.cpp || fail "key table line"
cat > use.cpp <<'CPP'
#include "tracks.h"
double Probe() { return sync_get_val(cube_camera_x, 5.0) + scene->num_keys; }
CPP
${CXX:-c++} -std=c++17 -DSYNC_PLAYER -I"$RUVO_SOURCE_DIR" -I. -fsyntax-only tracks.cpp use.cpp ||
    fail "exported source does not compile"

# A malformed track stops the export before anything is written.
if "$tool" export sync --decl bad.h --impl bad.cpp scene bad 2> err.txt; then fail "export of bad"; fi
grep -q "sync_bad.track" err.txt || fail "export: bad file not named"
[ ! -e bad.h ] && [ ! -e bad.cpp ] || fail "export wrote files despite a bad track"

# Refusals and hard names, one table row a case. A refusal exits 1 with one
# line on standard error and leaves neither output file behind; an export that
# goes through compiles and reads back every key.
# shellcheck source=tests/e2e/track_source.inc
. "$(dirname "$0")/track_source.inc"
key() { printf "$(printf '\\x%02x' "$1" 0 0 0)"; printf "$2"; printf "\\x$3"; } # row < 256, value bytes, type
{ printf '\x01\x00\x00\x00'; key 0 '\x00\x00\xc0\x7f' 00; } > sync_nan.track
{ printf '\x02\x00\x00\x00'; key 0 '\x00\x00\x80\x3f' 00; key 7 '\x00\x00\x80\xff' 01; } > sync_inf.track
{ printf '\x01\x00\x00\x00'; key 3 '\xbd\x37\x86\x35' 02; } > sync_a-22b.track # a"b: 1e-6
{ printf '\x01\x00\x00\x00'; key 1 '\x00\x00\x00\x40' 03; } > sync_a-3Ab.track  # a:b: 2
{ printf '\x01\x00\x00\x00'; key 2 '\x00\x00\x40\x40' 00; } > sync_a_b.track    # a_b: 3

# name | tracks | --decl | --impl | status | stderr (extended regex) or read-back ("\n" between lines)
table=(
    "nan|nan|x.h|x.cpp|1|^ruvo-tracks: Track file sync_nan.track: key 0 has a NaN value \\(byte 8\\)$"
    "infinity|scene inf|x.h|x.cpp|1|^Cannot export track \"inf\": key 1 \\(row 7\\) has the value -inf$"
    'quoted name|a"b|x.h|x.cpp|0|[a"b]\n3 9.99999997e-07 2'
    'clashing identifiers|a:b a_b|x.h|x.cpp|0|[a:b]\n1 2 3\n[a_b]\n2 3 0'
    "unwritable declarations|scene|/proc/version|x.cpp|1|^cannot write /proc/version: "
    "full disk, declarations|scene|/dev/full|x.cpp|1|^cannot write /dev/full: No space left on device$"
    "full disk, implementation|scene|x.h|/dev/full|1|^cannot write /dev/full: No space left on device$"
)
for row in "${table[@]}"; do
    IFS='|' read -r name tracks decl impl want expect <<<"$row"
    case $decl$impl in */dev/full*) [ -e /dev/full ] || continue ;; */proc/*) [ -e /proc/version ] || continue ;; esac
    rm -f x.h x.cpp
    set +e
    # shellcheck disable=SC2086
    "$tool" export sync --decl "$decl" --impl "$impl" $tracks > out.txt 2> err.txt
    status=$?
    set -e
    [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $(cat err.txt)"
    if [ "$want" -ne 0 ]; then
        [ "$(wc -l < err.txt)" -eq 1 ] || fail "$name: not one line: $(cat err.txt)"
        grep -Eq "$expect" err.txt || fail "$name: message: $(cat err.txt)"
        [ ! -e x.h ] && [ ! -e x.cpp ] || fail "$name: left output behind"
        continue
    fi
    [ ! -s err.txt ] || fail "$name: said $(cat err.txt)"
    got=$(track_source_readback x.h x.cpp) || fail "$name: the source does not compile"
    [ "$got" = "${expect//\\n/$'\n'}" ] || fail "$name: read back"$'\n'"$got"
done

"$tool" --help | grep -q "^Usage: ruvo-tracks dump" || fail "--help"
for args in "" "frob" "dump" "dump a b" "export sync --impl x.cpp n" "export sync --decl x.h --impl x.cpp" \
    "export sync --bogus --decl x.h --impl x.cpp n" "export sync --decl"; do
    set +e
    # shellcheck disable=SC2086
    "$tool" $args > /dev/null 2> err.txt
    rc=$?
    set -e
    [ "$rc" -eq 2 ] || fail "'$args' exit $rc, not 2"
    grep -q "ruvo-tracks --help" err.txt || fail "'$args': no hint"
done
echo "ruvo-tracks: all checks passed"
