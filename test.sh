#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, on a
# virtual X display (GL tests and the real program) with OpenAL Soft's null
# output (audio tests). Then the same suite once more in the sanitizer build
# (build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, whole programs
# also checked for leaks), and a short fuzz pass over every file reader
# (build-fuzz, clang and libFuzzer; fuzz/README.md). Each stage prints its
# time; the builds compile through ccache when it is installed.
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

stage "build ($build)" env RUVO_BUILD_DIR="$build" ./scripts/setup.sh --build || exit $status
stage "tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || true

if [ "${RUVO_SANITIZE_TESTS:-1}" != 0 ]; then
    asan=${RUVO_ASAN_BUILD_DIR:-build-asan}
    sanitizer_tests() {
        stage "sanitizer build ($asan)" env RUVO_BUILD_DIR="$asan" \
            RUVO_CMAKE_ARGS="-DRUVO_SANITIZE=ON" ./scripts/setup.sh --build || return
        # shellcheck source=scripts/sanitizer-env.sh
        . scripts/sanitizer-env.sh
        (sanitizer_env && ctest --test-dir "$asan" --output-on-failure -j "$(nproc)" "$@")
    }
    stage "sanitizer tests ($asan)" sanitizer_tests "$@" || true
fi

if [ "${RUVO_FUZZ_SECONDS:-15}" != 0 ]; then
    stage "fuzz pass" ./scripts/fuzz.sh --seconds "${RUVO_FUZZ_SECONDS:-15}" --jobs "$(nproc)" \
        --quiet || true
fi
exit $status
