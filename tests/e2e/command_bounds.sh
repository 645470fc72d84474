#!/usr/bin/env bash
# No command-line value makes a command run without end or take memory
# without limit: times far past the show's end, sizes, rates, counts. Each row
# of the table is a command line and what it must do within a minute:
#   refused - status 2, a message on standard error first (usage text may follow);
#   ends    - ends by itself with the row's status, doing bounded work.
# halcyra-capture's own table is in capture_cli.sh, the show's option parser
# in tests/demo/options_test.cpp; the benchmarks' rows run only where the
# benchmarks are built.
#
# usage: command_bounds.sh HALCYRA   (run from the build directory)
set -u
bin=$(cd "$(dirname "${1:?usage: command_bounds.sh HALCYRA}")" && pwd)/$(basename "$1")
build=${RUVO_BINARY_DIR:-$PWD}
work=$(mktemp -d)
# shellcheck source=scripts/private-display.sh
. "$(dirname "$0")/../../scripts/private-display.sh"
private_display
trap 'kill "$private_display_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A track file whose key count asks for two thousand million keys, with one.
printf '\xff\xff\xff\x7f\x00\x00\x00\x00\x00\x00\x80\x3f\x00' >"$work/huge.track"

tools=$build/tools generators=$build/generators bench=$build/bench
# command line | outcome | status when it ends
table=(
    "$bin --window 100000x100000|refused"
    "$bin --window 16384x99999999999|refused"
    "$bin --from 1e12|refused"
    "$bin --from 99999999:1|refused"
    "$bin --from nan|refused"
    "$bin --window 320x240 --from 1000000|ends|0"
    "$bin --window 320x240 --from 5000:1|ends|0"
    "$tools/ruvo-tracks/ruvo-tracks dump $work/huge.track|ends|1"
    "$tools/shipview/shipview a.fbx b.png c.png huge|refused"
    "$generators/radio-tekno/radio-tekno --ogg $work/m.ogg --quality 1e30|refused"
    "$generators/radio-tekno/radio-tekno --ogg $work/m.ogg --quality nan|refused"
    "$bench/show_clock_bench 1e12|refused"
    "$bench/show_clock_bench nan|refused"
    "$bench/show_clock_bench 0.5|refused"
    "$bench/show_clock_bench 3000|refused"
    "$bench/show_frames_bench 100000x100000|refused"
    "$bench/show_frames_bench 640x480x|refused"
    "$bench/show_frames_bench --rows nan-5|refused"
    "$bench/show_frames_bench --rows 1e300|refused"
    "$bench/capture_bench 1e12|refused"
    "$bench/capture_bench -5|refused"
)
results=()
for row in "${table[@]}"; do
    IFS='|' read -r line want status_wanted <<<"$row"
    program=${line%% *}
    if [ ! -x "$program" ]; then
        results+=("$line"$'\t'"skipped (not built)")
        continue
    fi
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    (cd "$build" && ALSOFT_DRIVERS=null timeout 60 $line) >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    verdict=ok
    if [ "$status" -eq 124 ]; then
        fail "$line: still running after 60 s"
        verdict="no end"
    elif [ "$want" = refused ]; then
        [ "$status" -eq 2 ] || { fail "$line: status $status, not 2"; verdict="status $status"; }
        [ -s "$work/err.txt" ] || { fail "$line: no message"; verdict="message"; }
    else
        [ "$status" -eq "$status_wanted" ] ||
            { fail "$line: status $status, not $status_wanted: $(tail -n 3 "$work/err.txt")"; verdict="status $status"; }
    fi
    results+=("${line#"$build"/}"$'\t'"$verdict, status $status in $(printf '%.1f' "$seconds") s: $(head -n 1 "$work/err.txt" | head -c 120)")
done
for r in "${results[@]}"; do printf '%-60s %s\n' "${r%%$'\t'*}" "${r#*$'\t'}"; done
[ "$failures" -eq 0 ] || { echo "FAIL: $failures rows"; exit 1; }
echo "command bounds: all ${#table[@]} rows hold"
