// pc-platform: the PC platform layer. Opens the OpenAL device, creates the
// GLUT window, feeds keyboard and mouse into the controller and drives the
// show from a chain of 16 ms GLUT timer ticks, in one of three phases:
// splash, hold-A, main loop. It keeps the clock and the letterboxed viewport
// and ends the program.
//
// Clock: delta time is the time between the starts of the previous and the
// current tick (0 outside a tick); elapsed seconds count from GLUT's start as
// of the current tick. Both are in seconds and in GLUT's whole milliseconds.
// Platform_GetClockSeconds is the monotonic clock (CLOCK_MONOTONIC) read now,
// to well under a millisecond; the sync controller's show clock runs on it.
//
// Frame log, a debugging aid: when the environment variable RUVO_FRAME_LOG
// names a file at Platform_Init, the main loop writes one line to it for every
// frame it shows (splash and hold-A frames are not logged), after the buffer
// swap:
//   FRAME UPDATE_S SWAP_S NOTE
// FRAME counts from 0; UPDATE_S is the clock at the start of the last update
// tick and SWAP_S the clock right after the swap, both in seconds of
// Platform_GetClockSeconds with six decimals; NOTE is the text of the note
// provider (Platform_SetFrameNote), empty without one. The sync controller
// provides "ROW MUSIC_S STATE": the row the frame was drawn at, the music
// position read at that update and the transport state (0 playing); the
// show adds "WHOLE_ROW SHOW_S", the whole row it stands on and the row's
// show time (demo/show_time). The first
// line is a "#" header. A file that cannot be opened is reported once on
// standard error and the show runs on without the log. Lines are written as
// they come, so a killed run keeps every frame it showed.
#pragma once

#include "ruvo/ruvo-controller.h"
#include "ruvo/ruvo-system.h"

#include <cstddef>
#include <cstdint>

struct Platform {
    const char* platformName;
    uint16_t screenWidth;  // always 640
    uint16_t screenHeight; // always 480
    float aspectRatio;     // of the selected screen mode
    float deltaTime;       // last value of Platform_GetDeltaTime
    float elapsedSeconds;  // last value of Platform_GetElapsedSeconds
    uint32_t elapsedUpdates;
};

void Platform_Init(const char* platformName, uint32_t screenMode, ApplicationCallback init,
                   ApplicationCallback update, ApplicationCallback draw, uint32_t flags);
WiiController* Platform_GetController();
Platform* Platform_GetSingleton();
float Platform_GetDeltaTime();
float Platform_GetElapsedSeconds();
uint32_t Platform_GetElapsedUpdates();
// Seconds on the monotonic clock, read now rather than at the start of the
// tick, with sub-millisecond resolution; it counts from an arbitrary start,
// so only differences count.
double Platform_GetClockSeconds();

// Writes the note of a frame-log line (at most size bytes with the
// terminating zero) into text. Null: no note.
typedef void (*PlatformFrameNote)(char* text, size_t size);
void Platform_SetFrameNote(PlatformFrameNote note);
// Logs "DoProgramExit", then Platform_Exit(0).
[[noreturn]] void Platform_DoProgramExit();
// Releases the audio context and device, then ends the process with status.
[[noreturn]] void Platform_Exit(int status);
// A start-up that cannot go on: writes the reason to standard error as given
// (its line end included), where it shows whatever the log level, keeps it
// for Platform_StartFailure (up to 1023 bytes), flushes standard output, then
// Platform_Exit(EXIT_FAILURE).
[[noreturn]] void Platform_FailStart(const char* reason);
// The reason the last Platform_FailStart gave, "" before any: how an exit
// handler learns why the process ends. Safe in an exit handler (the text is
// never released).
const char* Platform_StartFailure();

// The letterbox rule of the reshape callback: the reference size scaled to
// fit the window, centred, every figure truncated toward zero.
struct PlatformViewport {
    int x, y, width, height;
};
PlatformViewport Platform_Letterbox(int windowWidth, int windowHeight, int referenceWidth,
                                    int referenceHeight);

// Selects a row of the screen-mode table: the window size and the aspect of
// the perspective projection. An index above 2 is logged and falls back to 2.
void Platform_SetScreenMode(uint32_t screenMode);
void Platform_GetWindowSize(int* width, int* height);
// The size of the window Platform_Init opens when it is not full screen;
// without a call, the screen mode's size. The picture keeps the screen
// mode's aspect, letterboxed in any window size.
void Platform_SetOpeningWindowSize(int width, int height);

// True while an OpenAL context is current (false when the device failed to
// open, or the program runs without audio).
bool Platform_HasAudio();
