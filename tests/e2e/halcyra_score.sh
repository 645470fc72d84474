#!/usr/bin/env bash
# halcyra-score from the command line, one table row a case: what it refuses
# (values that are not finite, outputs it cannot write) and the names it must
# still turn into source that compiles and reads back. A refusal exits 1 with
# one line on standard error and leaves neither output file behind.
set -euo pipefail
tool="$RUVO_BINARY_DIR/generators/halcyra-score/halcyra-score"
# shellcheck source=tests/e2e/track_source.inc
. "$(dirname "$0")/track_source.inc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The read-back of a good score: every name as written, every value the float it names.
printf '%s\n' '[a"b]' '0 1e-7 step' '9 -26.4000015 linear' '[a:b]' '3 0.1 smooth' '[a_b]' \
    '[back\slash?]' '1 3.40282347e38 ramp' '[int]' '[3d x]' '0 1 step' >good.txt
expected=$(printf '%s\n' '[a"b]' '0 1.00000001e-07 0' '9 -26.4000015 1' '[a:b]' \
    '3 0.100000001 2' '[a_b]' '[back\slash?]' '1 3.40282347e+38 3' '[int]' '[3d x]' '0 1 0')

printf '[a]\n0 1 step\n5 nan linear\n' >nan.txt
printf '[a]\n0 1 step\n5 -inf linear\n' >inf.txt
printf '[a:b]\n0 1 step\n[a_b]\n0 2 step\n[a b]\n0 3 step\n' >clash.txt

# name | score | --decl | --impl | status | stderr (extended regex, the one line)
table=(
    "nan|nan.txt|x.h|x.cpp|1|^halcyra-score: nan.txt:3: the value is not a number$"
    "infinity|inf.txt|x.h|x.cpp|1|^halcyra-score: inf.txt:3: the value is not a number$"
    "quoted name|good.txt|x.h|x.cpp|0|"
    "clashing identifiers|clash.txt|x.h|x.cpp|0|"
    "unwritable declarations|good.txt|/proc/version|x.cpp|1|^cannot write /proc/version: "
    "missing folder|good.txt|x.h|nowhere/x.cpp|1|^cannot write nowhere/x.cpp: No such file or directory$"
    "full disk, declarations|good.txt|/dev/full|x.cpp|1|^cannot write /dev/full: No space left on device$"
    "full disk, implementation|good.txt|x.h|/dev/full|1|^cannot write /dev/full: No space left on device$"
)
for row in "${table[@]}"; do
    IFS='|' read -r name score decl impl want message <<<"$row"
    case $decl$impl in */dev/full*) [ -e /dev/full ] || continue ;; */proc/*) [ -e /proc/version ] || continue ;; esac
    rm -f x.h x.cpp
    set +e
    "$tool" --decl "$decl" --impl "$impl" "$score" >out.txt 2>err.txt
    status=$?
    set -e
    [ "$status" -eq "$want" ] || fail "$name: exit $status, not $want: $(cat err.txt)"
    [ ! -s out.txt ] || fail "$name: wrote to standard output: $(cat out.txt)"
    if [ "$want" -ne 0 ]; then
        [ "$(wc -l <err.txt)" -eq 1 ] || fail "$name: not one line: $(cat err.txt)"
        grep -Eq "$message" err.txt || fail "$name: message: $(cat err.txt)"
        [ ! -e x.h ] && [ ! -e x.cpp ] || fail "$name: left output behind"
        continue
    fi
    [ ! -s err.txt ] || fail "$name: said $(cat err.txt)"
    got=$(track_source_readback x.h x.cpp) || fail "$name: the source does not compile"
    if [ "$score" = good.txt ]; then
        [ "$got" = "$expected" ] || fail "$name: read back"$'\n'"$got"
    else
        [ "$got" = $'[a:b]\n0 1 0\n[a_b]\n0 2 0\n[a b]\n0 3 0' ] || fail "$name: read back"$'\n'"$got"
    fi
done

# --list: every key as read, "track row value type", the value read back to
# the same float, across the files in the order given; a malformed file lists
# nothing; a listing mixed with the outputs or without files is a usage error.
printf '%s\n' '# c' '[z]' '  5   0.100000001  smooth # kept' '' '[a:c]' '-3 1e-45 ramp' >more.txt
listed=$("$tool" --list good.txt more.txt) || fail "--list: exit $?"
[ "$listed" = "$(printf '%s\n' 'a"b 0 1e-07 step' 'a"b 9 -26.400002 linear' 'a:b 3 0.1 smooth' \
    'back\slash? 1 3.4028235e+38 ramp' '3d x 0 1 step' 'z 5 0.1 smooth' 'a:c -3 1e-45 ramp')" ] ||
    fail "--list"$'\n'"$listed"
set +e
"$tool" --list good.txt nan.txt >out.txt 2>err.txt
status=$?
set -e
[ "$status" -eq 1 ] && [ ! -s out.txt ] && grep -qx 'halcyra-score: nan.txt:3: the value is not a number' err.txt ||
    fail "--list of a malformed score: exit $status: $(cat out.txt err.txt)"
for args in "--list" "--list --decl x.h good.txt" "--list --impl x.cpp good.txt"; do
    set +e
    # shellcheck disable=SC2086
    "$tool" $args >out.txt 2>err.txt
    status=$?
    set -e
    [ "$status" -eq 2 ] && [ ! -s out.txt ] || fail "$args: exit $status, not 2"
done
if [ -c /dev/full ]; then
    set +e
    "$tool" --list good.txt >/dev/full 2>err.txt
    status=$?
    set -e
    [ "$status" -eq 1 ] && grep -q '^halcyra-score: cannot write the listing: No space left on device$' err.txt ||
        fail "--list to a full disk: exit $status: $(cat err.txt)"
fi
[ -c /dev/full ] || [ ! -e /dev/full ] || fail "/dev/full is no longer a device"
echo "halcyra-score: all checks passed"
