// ruvo-system: the engine facade. The application hands control to the
// engine once through ruvo_InitSystem; the platform loop then calls its init
// callback once, its update callback every tick and its draw callback every
// redisplay. The logical screen is 640 x 480 with y up in every screen mode.
//
// The asset loaders ruvo_Load* and their byte counter live in ruvo-assets.h.
#pragma once

#include "ruvo/ruvo-controller.h"

#include <cstdint>

typedef void (*ApplicationCallback)();

enum SystemFlag : uint32_t {
    FlagPauseUntilA = 1,  // hold A for one second before the main loop starts
    FlagFullScreen = 2,   // switch the window to full screen
    FlagSplashScreen = 4, // show the splash screen first
};

// Screen modes: 0 and 1 are 854 x 480 (16:9), 2 is 640 x 480 (4:3).
void ruvo_InitSystem(const char* platformName, uint32_t screenMode, ApplicationCallback init,
                     ApplicationCallback update, ApplicationCallback draw, uint32_t flags);

WiiController* ruvo_GetController(int number);
[[noreturn]] void ruvo_DoProgramExit();
uint16_t ruvo_GetScreenWidth();
uint16_t ruvo_GetScreenHeight();
float ruvo_GetAspectRatio();
// A window pixel (origin top left, y down) as a point of the logical screen
// (y up), through the letterbox in which the platform shows the screen in a
// window of that size. A size of (0, 0), not known yet, stands for the window
// of the selected screen mode. Points in the bars map outside 0 to 640 or 0
// to 480; a window too small to show anything maps every pixel to (-1, -1).
vec2 ruvo_WindowToScreen(vec2 pixel, vec2 windowSize);
float ruvo_GetElapsedSeconds();
float ruvo_GetDeltaTime();
// Heap block with the heap's own alignment; release it with free().
void* ruvo_AllocateAlignedMemory(uint64_t size);
