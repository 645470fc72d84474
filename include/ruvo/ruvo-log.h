// ruvo-log: the level-filtered console logger and the shared print buffer.
//
// Lines are printed exactly as given (no prefix, no added line end) to
// standard output. The level starts at 1: info lines print when the level is
// above 0, warnings at 2 or more, errors only at exactly 3. The formatting
// forms write into the shared 256-byte printfBuffer, keeping at most 255
// characters; the next formatting call anywhere overwrites it.
//
// Log_SetSink redirects every printed line to a function (tests capture the
// log this way); a null sink restores standard output.
#pragma once

void Log_SetLevel(int level);
int Log_GetLevel();

void Log_Info(const char* text);
void Log_InfoF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Warning(const char* text);
void Log_WarningF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Error(const char* text);
void Log_ErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints whatever the level.
void _Log_Print(const char* text);

// The shared 256-byte formatting buffer (log, fonts, menu).
char* ruvo_GetPrintfBuffer();
enum { RUVO_PRINTF_BUFFER_SIZE = 256 };

typedef void (*LogSink)(const char* text, void* user);
void Log_SetSink(LogSink sink, void* user);
