// main: hands the show to the engine. The command line is not read.
//
// The three callbacks are the window's side of the show's host (host.h),
// which starts, steps and draws the show for every way it runs.
#include "host.h"

#include "ruvo/ruvo-system.h"

static void init() {
    Host_Start();
}

static void update() {
    // Test for exit first, so the show does not advance in the exiting tick.
    if (WiiController_ButtonPress(ruvo_GetController(0), ButtonHome) || Host_Ended())
        ruvo_DoProgramExit();
    Host_Update();
}

static void render() {
    Host_Draw();
}

int main() {
    ruvo_InitSystem("Windows", 2, init, update, render, FlagFullScreen);
    return 0;
}
