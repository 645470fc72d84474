#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, on a
# virtual X display (GL tests and the real program) with OpenAL Soft's null
# output (audio tests). Then the same suite once more in the sanitizer build
# (build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, whole programs
# also checked for leaks), and a short fuzz pass over every file reader
# (build-fuzz, clang and libFuzzer; fuzz/README.md).
#
# Arguments go to every ctest run (./test.sh -R Png). RUVO_SANITIZE_TESTS=0
# skips the sanitizer suite, RUVO_FUZZ_SECONDS=0 the fuzz pass (default: 15 s
# per target). Every stage runs even when an earlier one failed; the status is
# that of the first failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export ALSOFT_DRIVERS=null
build=${RUVO_BUILD_DIR:-build}
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
stage() {
    local name=$1 start=$SECONDS rc=0
    shift
    echo "=== $name"
    "$@" || rc=$?
    echo "=== $name: $([ $rc -eq 0 ] && echo passed || echo "FAILED ($rc)") in $((SECONDS - start)) s"
    [ $status -ne 0 ] || status=$rc
}

stage "tests" "${display[@]}" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [ "${RUVO_SANITIZE_TESTS:-1}" != 0 ]; then
    asan=${RUVO_ASAN_BUILD_DIR:-build-asan}
    sanitizer_tests() {
        RUVO_BUILD_DIR="$asan" RUVO_CMAKE_ARGS="-DRUVO_SANITIZE=ON" ./scripts/setup.sh || return
        # shellcheck source=scripts/sanitizer-env.sh
        . scripts/sanitizer-env.sh
        local units=0 programs=0
        (sanitizer_env && "${display[@]}" ctest --test-dir "$asan" --output-on-failure \
            -j "$(nproc)" -E '^e2e[.]' "$@") || units=$?
        (sanitizer_env_leaks "$asan" && "${display[@]}" ctest --test-dir "$asan" \
            --output-on-failure -j "$(nproc)" -R '^e2e[.]' "$@") || programs=$?
        [ $units -ne 0 ] && return $units
        return $programs
    }
    stage "sanitizer tests ($asan)" sanitizer_tests "$@"
fi

if [ "${RUVO_FUZZ_SECONDS:-15}" != 0 ]; then
    stage "fuzz pass" ./scripts/fuzz.sh --seconds "${RUVO_FUZZ_SECONDS:-15}" --quiet
fi
exit $status
