// pc-assert: the console prompt behind every RUVO_ASSERT site.
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static AssertHandler handler_ = nullptr;
static void* handlerUser_ = nullptr;

void Assert_SetHandler(AssertHandler handler, void* user) {
    handler_ = handler;
    handlerUser_ = user;
}

// glibc's assertion failure; declared here because <assert.h> hides it when
// NDEBUG is set, and the handler must work in every build.
extern "C" [[noreturn]] void __assert_fail(const char* expression, const char* file,
                                           unsigned int line, const char* function) noexcept;

// The runtime's assertion failure, reported at this module as the expression
// "false".
[[noreturn]] static void _Assert_Fail() {
    fflush(stdout);
    __assert_fail("false", "source/pc/pc-assert", __LINE__, "AssertFunctionPrint");
}

void AssertFunctionPrint(const char* file, unsigned line, bool* ignoreThis, const char* message) {
    printf("Assert failed! %s:%d:%s\n", file, (int)line, message);
    printf("Input i to ignore this assert. Input nothing to proceed to assert handler\n");
    fflush(stdout);
    if (handler_) {
        if (handler_(file, line, message, handlerUser_)) return;
        _Assert_Fail();
    }
    char answer[256];
    if (fgets(answer, sizeof answer, stdin)) {
        const char* c = answer;
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == 'i') {
            *ignoreThis = true;
            return;
        }
    }
    _Assert_Fail();
}

void AssertFunctionPrintf(const char* file, unsigned line, bool* ignoreThis, const char* format,
                          ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    AssertFunctionPrint(file, line, ignoreThis, message);
}
