# Sourced by test.sh: the environment for running the unit tests of the
# sanitizer build (cmake -DRUVO_SANITIZE=ON, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#
#   sanitizer_env    every report is fatal; leak checking off
#
# The unit tests create engine records that the engine by design never frees
# (it has no delete function for most of them) and drop them, so a leak check
# there reports the tests, not the engine; failure paths of the loaders are
# checked for leaks by the fuzz targets instead (fuzz/). The whole-program
# tests (tests/e2e) turn leak checking at exit back on through their own test
# settings (tests/CMakeLists.txt), so one CTest run covers both.

sanitizer_env() {
    export ASAN_OPTIONS="detect_leaks=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    unset LSAN_OPTIONS
}
