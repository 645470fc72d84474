// fuzz_support: what every fuzz target shares. A quiet engine (the log goes
// nowhere, assertions are answered "ignore": the loaders report bad input
// through them by design), the input as a file the loaders open by path, and
// an OpenAL context on OpenAL Soft's null output for the audio loaders.
#pragma once

#include <cstddef>
#include <cstdint>

// Silences the log and answers every assertion "ignore" without silencing its
// site. Call once, from LLVMFuzzerInitialize.
void Fuzz_QuietEngine();

// Puts the input into an in-memory file and returns a path that opens it
// ("/proc/self/fd/N"); the next call replaces the content.
const char* Fuzz_InputPath(const uint8_t* data, size_t size);

// Makes a context on the null output current, once per process; false when
// OpenAL has no device at all.
bool Fuzz_OpenAudio();

// Stops the run like a sanitizer report when a property of a loaded result
// does not hold (a crash is what libFuzzer records).
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) Fuzz_Fail(#condition, __FILE__, __LINE__);                               \
    } while (0)
[[noreturn]] void Fuzz_Fail(const char* what, const char* file, int line);
