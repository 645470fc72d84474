// ruvo-log: level-filtered console output and the shared formatting buffer.
#include "ruvo/ruvo-log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Filters messages by a numeric level and sends them to a registered sink, or to stdout when there
// is none. The plain and the formatted entry points share one level test, _Log_Allows. The
// formatted ones render into the single static printfBuffer, which ruvo_GetPrintfBuffer also hands
// out to other code, so each formatted log call overwrites whatever another user left there.
// level_ starts at 1, where only the info kind passes.
static int level_ = 1;
static char printfBuffer[RUVO_PRINTF_BUFFER_SIZE];
static LogSink sink_ = nullptr;
static void* sinkUser_ = nullptr;

void Log_SetLevel(int level) {
    level_ = level;
}
int Log_GetLevel() {
    return level_;
}
char* ruvo_GetPrintfBuffer() {
    return printfBuffer;
}

void Log_SetSink(LogSink sink, void* user) {
    sink_ = sink;
    sinkUser_ = user;
}

void _Log_Print(const char* text) {
    // A registered sink receives every message instead of stdout, and sinkUser_ is passed back to
    // it unchanged.
    if (sink_) {
        sink_(text, sinkUser_);
        return;
    }
    fputs(text, stdout);
    // The log is read live, also through pipes (tests, capture scripts).
    fflush(stdout);
}

static bool _Log_Allows(int kind) {
    // Level 0 silences everything and level 2 adds warnings; errors pass only at exactly level 3.
    switch (kind) {
        case 1: return level_ > 0;
        case 2: return level_ >= 2;
        default: return level_ == 3;
    }
}

static void _Log_PrintV(int kind, const char* format, va_list args) {
    if (!_Log_Allows(kind)) return;
    memset(printfBuffer, 0, sizeof printfBuffer);
    // vsnprintf cuts output to the buffer size minus one and terminates it, so a long message is
    // truncated.
    vsnprintf(printfBuffer, sizeof printfBuffer, format, args);
    _Log_Print(printfBuffer);
}

void Log_Info(const char* text) {
    if (_Log_Allows(1)) _Log_Print(text);
}
void Log_Warning(const char* text) {
    if (_Log_Allows(2)) _Log_Print(text);
}
void Log_Error(const char* text) {
    if (_Log_Allows(3)) _Log_Print(text);
}

#define RUVO_LOG_FORMATTED(kind)                                                                   \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    _Log_PrintV(kind, format, args);                                                               \
    va_end(args)

void Log_InfoF(const char* format, ...) {
    RUVO_LOG_FORMATTED(1);
}
void Log_WarningF(const char* format, ...) {
    RUVO_LOG_FORMATTED(2);
}
void Log_ErrorF(const char* format, ...) {
    RUVO_LOG_FORMATTED(3);
}
