# Sourced by test.sh and the fault tests: the environment for running programs
# of the sanitizer build (cmake -DRUVO_SANITIZE=ON, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#
#   sanitizer_env                every report is fatal; leak checking off
#   sanitizer_env_leaks BUILD    the same with leak checking at exit
#
# Leak checking at exit is for whole programs (the show, the tools, the fuzz
# targets): there every record the engine keeps is reachable from a global. The
# unit tests create engine records that the engine by design never frees (it
# has no delete function for most of them) and drop them, so a leak check there
# reports the tests, not the engine; failure paths of the loaders are checked
# for leaks by the fuzz targets instead (fuzz/).
#
# sanitizer_env_leaks builds keep-libraries.so into BUILD and preloads it, and
# points LeakSanitizer at sanitizer.supp (driver allocations only).

_sanitizer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

sanitizer_env() {
    export ASAN_OPTIONS="detect_leaks=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    unset LSAN_OPTIONS
}

sanitizer_env_leaks() {
    local build=${1:?usage: sanitizer_env_leaks BUILD}
    local shim="$build/keep-libraries.so"
    if [ ! -e "$shim" ] || [ "$_sanitizer_dir/keep-libraries.c" -nt "$shim" ]; then
        cc -shared -fPIC -O2 -o "$shim" "$_sanitizer_dir/keep-libraries.c"
    fi
    sanitizer_env
    # The preload comes before the sanitizer runtime in the library list, which
    # the runtime would otherwise refuse.
    export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=0/detect_leaks=1}:verify_asan_link_order=0"
    export LSAN_OPTIONS="suppressions=$_sanitizer_dir/sanitizer.supp:print_suppressions=0"
    export LD_PRELOAD="$(cd "$(dirname "$shim")" && pwd)/$(basename "$shim")${LD_PRELOAD:+:$LD_PRELOAD}"
}
