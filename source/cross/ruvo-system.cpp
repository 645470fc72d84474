// ruvo-system: the engine facade over the platform layer.
#include "ruvo/ruvo-system.h"
#include "ruvo/pc-platform.h"

#include <cstdlib>

void ruvo_InitSystem(const char* platformName, uint32_t screenMode, ApplicationCallback init,
                     ApplicationCallback update, ApplicationCallback draw, uint32_t flags) {
    Platform_Init(platformName, screenMode, init, update, draw, flags);
}

WiiController* ruvo_GetController(int) {
    return Platform_GetController();
}
void ruvo_DoProgramExit() {
    Platform_DoProgramExit();
}
uint16_t ruvo_GetScreenWidth() {
    return Platform_GetSingleton()->screenWidth;
}
uint16_t ruvo_GetScreenHeight() {
    return Platform_GetSingleton()->screenHeight;
}
float ruvo_GetAspectRatio() {
    return Platform_GetSingleton()->aspectRatio;
}
vec2 ruvo_WindowToScreen(vec2 pixel, vec2 windowSize) {
    float screenWidth = ruvo_GetScreenWidth(), screenHeight = ruvo_GetScreenHeight();
    // The reshape callback letterboxes the screen mode's window size; before a
    // mode is selected (no window: tests, capture) that is the logical screen.
    int modeWidth, modeHeight;
    Platform_GetWindowSize(&modeWidth, &modeHeight);
    if (modeWidth <= 0 || modeHeight <= 0)
        modeWidth = (int)screenWidth, modeHeight = (int)screenHeight;
    int width = (int)windowSize.x, height = (int)windowSize.y;
    if (width <= 0 || height <= 0) width = modeWidth, height = modeHeight;

    PlatformViewport view = Platform_Letterbox(width, height, modeWidth, modeHeight);
    if (view.width <= 0 || view.height <= 0) return vec2{-1.0f, -1.0f};
    // GL's viewport counts from the window's bottom edge, the pointer from its top.
    float fromBottom = (float)height - pixel.y;
    return vec2{(pixel.x - (float)view.x) * screenWidth / (float)view.width,
                (fromBottom - (float)view.y) * screenHeight / (float)view.height};
}

float ruvo_GetElapsedSeconds() {
    return Platform_GetElapsedSeconds();
}
float ruvo_GetDeltaTime() {
    return Platform_GetDeltaTime();
}
void* ruvo_AllocateAlignedMemory(uint64_t size) {
    return malloc((size_t)size);
}
