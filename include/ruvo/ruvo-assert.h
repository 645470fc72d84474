// ruvo-assert: the interactive assertion for programmer mistakes and broken
// invariants.
//
// A failed check prints "Assert failed! <path>:<line>:<message>" and asks on
// the console whether to ignore it. Answering "i" sets the site's own ignore
// flag, so that site stays silent for the rest of the run; anything else (an
// empty line, end of input) ends the process through the runtime's assertion
// failure. Every check site owns a static flag: use RUVO_ASSERT(F) with the
// module's source path, such as "source/pc/pc-platform".
//
// Assert_SetHandler replaces the console prompt (tests use it): the report is
// still printed, then the handler's answer decides. true ignores this one
// failure without silencing the site; false takes the abort path.
#pragma once

void AssertFunctionPrint(const char* file, unsigned line, bool* ignoreThis, const char* message);
void AssertFunctionPrintf(const char* file, unsigned line, bool* ignoreThis, const char* format,
                          ...) __attribute__((format(printf, 4, 5)));

typedef bool (*AssertHandler)(const char* file, unsigned line, const char* message, void* user);
void Assert_SetHandler(AssertHandler handler, void* user);

#define RUVO_ASSERT(condition, path, message)                                                      \
    do {                                                                                           \
        static bool ignoreThis = false;                                                            \
        if (!(condition) && !ignoreThis)                                                           \
            AssertFunctionPrint(path, __LINE__, &ignoreThis, message);                             \
    } while (0)

#define RUVO_ASSERTF(condition, path, ...)                                                         \
    do {                                                                                           \
        static bool ignoreThis = false;                                                            \
        if (!(condition) && !ignoreThis)                                                           \
            AssertFunctionPrintf(path, __LINE__, &ignoreThis, __VA_ARGS__);                        \
    } while (0)

// A check reported at a fixed line number instead of its own, so that the
// report names the same place whatever is edited around it.
#define RUVO_ASSERT_AT(condition, path, line, message)                                             \
    do {                                                                                           \
        static bool ignoreThis = false;                                                            \
        if (!(condition) && !ignoreThis) AssertFunctionPrint(path, line, &ignoreThis, message);    \
    } while (0)
