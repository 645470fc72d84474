#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, on a
# virtual X display (GL tests and the real program) with OpenAL Soft's null
# output (audio tests). Then the same suite once more in the sanitizer build
# (build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, whole programs
# also checked for leaks), and a short fuzz pass over every file reader
# (build-fuzz, clang and libFuzzer; fuzz/README.md). Each stage prints its
# time; the builds compile through ccache when it is installed. The tests
# labelled realtime (tests/CMakeLists.txt) run in a lane of their own beside
# the stages, printed at the end; the last line gives the whole run, from the
# first build on, as a multiple of the first build.
#
# Arguments go to every ctest run (./test.sh -R Png). RUVO_SANITIZE_TESTS=0
# skips the sanitizer suite, RUVO_FUZZ_SECONDS=0 the fuzz pass (default: 15 s
# per target). RUVO_BUILD_DIR and RUVO_ASAN_BUILD_DIR move the two build
# trees. Every stage after the build runs even when an earlier one failed;
# the status is that of the first failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh --packages
export ALSOFT_DRIVERS=null
build=${RUVO_BUILD_DIR:-build}
# One virtual display for every GL test and program of this run.
# shellcheck source=scripts/private-display.sh
. scripts/private-display.sh
private_display
status=0
jobs=$(nproc)
# stage NAME COMMAND...: runs the command, prints its outcome and time, keeps
# the first failure in $status and returns the command's status.
stage() {
    local name=$1 start=$SECONDS rc=0
    shift
    echo "=== $name"
    "$@" || rc=$?
    echo "=== $name: $([ $rc -eq 0 ] && echo passed || echo "FAILED ($rc)") in $((SECONDS - start)) s"
    [ $status -ne 0 ] || status=$rc
    return $rc
}
# The tests labelled realtime play the show on the music's clock for a minute
# or two each and leave most of the processor free: they run all at once in a
# lane of their own beside the other stages, which use every core.
# lane_start NAME COMMAND...: starts the command in the background, its output
# kept; lane_end NAME: waits for it, then prints it like a stage.
declare -A lane_pid lane_log lane_start_s
lanes=()
lane_start() {
    local name=$1
    shift
    lanes+=("$name")
    lane_log[$name]=$(mktemp)
    lane_start_s[$name]=$SECONDS
    # The lane's last line: its status and when it ended.
    {
        local rc=0
        "$@" || rc=$?
        echo "$rc $SECONDS"
    } >"${lane_log[$name]}" 2>&1 &
    lane_pid[$name]=$!
}
second_runs=()
lane_end() {
    local name=$1 log rc end passed
    wait "${lane_pid[$name]}" || true
    log=${lane_log[$name]}
    read -r rc end < <(tail -n 1 "$log")
    passed=$(sed -n 's/^passed on the second run: //p' "$log")
    [ -z "$passed" ] || second_runs+=("$passed ($name)")
    # A lane stopped before its last line counts as failed.
    [[ ${rc:-} =~ ^[0-9]+$ ]] || rc=1 end=$SECONDS
    echo "=== $name (beside the stages above)"
    sed '$d' "$log"
    rm -f "$log"
    echo "=== $name: $([ "$rc" -eq 0 ] && echo passed || echo "FAILED ($rc)") in $((end - ${lane_start_s[$name]})) s"
    [ $status -ne 0 ] || status=$rc
}
sanitized() { (sanitizer_env && "$@"); }
# What they read off the machine (the show's length on the music's clock, the
# soak's resident memory) moves with the load of the stages beside them: a
# real-time test that fails is run once more, its first failure printed. One
# that passes only on its second run is named on the lane's last line before
# its status ("passed on the second run: ..."), which lane_end gathers for the
# end of the run, so that a flaky test is seen.
realtime_tests() {
    local rc=0 out
    out=$(mktemp)
    ctest --test-dir "$1" --output-on-failure -L realtime -j 16 --repeat until-pass:2 "${@:2}" |
        tee "$out" || rc=$?
    second_run_passes <"$out"
    rm -f "$out"
    return $rc
}
# second_run_passes: from ctest's output on standard input, one line naming
# the tests with a result line that failed ("***Failed", "***Timeout",
# "***Exception: ...") and a later one that passed; nothing when there are none.
second_run_passes() {
    awk '
        match($0, /Test +#[0-9]+: [^ ]+ /) {
            name = substr($0, RSTART, RLENGTH); sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
            if ($0 ~ /\.\.\.\*\*\*/) failed[name] = 1
            else if ($0 ~ /\. +Passed +[0-9.]+ sec$/ && (name in failed) && !(name in seen)) {
                seen[name] = 1; list = list (list == "" ? "" : ", ") name
            }
        }
        END { if (list != "") print "passed on the second run: " list }'
}
other_tests() { ctest --test-dir "$1" --output-on-failure -LE realtime -j "$jobs" "${@:2}"; }

start=$SECONDS
stage "first build ($build)" env RUVO_BUILD_DIR="$build" ./scripts/setup.sh --build || exit $status
first_build=$((SECONDS - start))
lane_start "tests in real time" realtime_tests "$build" "$@"
stage "tests" other_tests "$build" "$@" || true

if [ "${RUVO_SANITIZE_TESTS:-1}" != 0 ]; then
    asan=${RUVO_ASAN_BUILD_DIR:-build-asan}
    if stage "sanitizer build ($asan)" env RUVO_BUILD_DIR="$asan" \
        RUVO_CMAKE_ARGS="-DRUVO_SANITIZE=ON" ./scripts/setup.sh --build; then
        # shellcheck source=scripts/sanitizer-env.sh
        . scripts/sanitizer-env.sh
        lane_start "sanitizer tests in real time" sanitized realtime_tests "$asan" "$@"
        stage "sanitizer tests ($asan)" sanitized other_tests "$asan" "$@" || true
    fi
fi

if [ "${RUVO_FUZZ_SECONDS:-15}" != 0 ]; then
    stage "fuzz pass" ./scripts/fuzz.sh --seconds "${RUVO_FUZZ_SECONDS:-15}" --jobs "$jobs" \
        --quiet || true
fi
for name in "${lanes[@]}"; do lane_end "$name"; done
for passed in "${second_runs[@]}"; do echo "=== passed on the second run: $passed"; done
total=$((SECONDS - start))
echo "=== all stages: $total s, $(awk -v t=$total -v b=$first_build \
    'BEGIN { printf "%.1f", (b > 0 ? t / b : 0) }') times the first build ($first_build s)"
exit $status
