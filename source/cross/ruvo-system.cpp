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
float ruvo_GetElapsedSeconds() {
    return Platform_GetElapsedSeconds();
}
float ruvo_GetDeltaTime() {
    return Platform_GetDeltaTime();
}
void* ruvo_AllocateAlignedMemory(uint64_t size) {
    return malloc((size_t)size);
}
