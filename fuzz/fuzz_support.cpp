// fuzz_support: quiet engine, in-memory input file, null audio output.
#include "fuzz_support.h"

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// Log sink that discards every line; the void pointer is the unused context passed to Log_SetSink.
static void _Fuzz_DropLine(const char*, void*) {}

// Answers every assertion with true, the "ignore" answer, so loaders carry on past bad input.
static bool _Fuzz_Ignore(const char*, unsigned, const char*, void*) {
    return true;
}

// Standard error as it was at start: libFuzzer may close the target's own
// (-close_fd_mask) and keeps only its reports.
static int stderr_ = 2;

void Fuzz_QuietEngine() {
    // The duplicate still reaches the original standard error after libFuzzer closes descriptor 2.
    stderr_ = dup(2);
    Log_SetSink(_Fuzz_DropLine, nullptr);
    Assert_SetHandler(_Fuzz_Ignore, nullptr);
}

const char* Fuzz_InputPath(const uint8_t* data, size_t size) {
    // Both are static, so one in-memory file per process is reused for every input.
    static int fd = -1;
    static char path[64];
    if (fd < 0) {
        fd = memfd_create("fuzz-input", 0);
        if (fd < 0) {
            perror("memfd_create");
            abort();
        }
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    // Truncating first drops bytes of a longer earlier input; an empty input is only truncated,
    // never written.
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != (ssize_t)size)) {
        perror("fuzz input file");
        abort();
    }
    return path;
}

bool Fuzz_OpenAudio() {
    static ALCcontext* context = nullptr;
    if (context) return true;
    // Overwrite flag 0 keeps a driver choice already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    context = alcCreateContext(device, nullptr);
    return context && alcMakeContextCurrent(context);
}

void Fuzz_Fail(const char* what, const char* file, int line) {
    // Before Fuzz_QuietEngine runs, the descriptor is still 2.
    dprintf(stderr_, "%s:%d: property does not hold: %s\n", file, line, what);
    abort();
}
