// main: hands the show to the engine. The command line is not read.
#include "demo.h"

#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

static void init() {
    glViewport(0, 0, ruvo_GetScreenWidth(), ruvo_GetScreenHeight());
    ruvo_InitOrthoProjection();
    glClearColor(0.4f, 0.4f, 0.39f, 1.0f);
    demo.Init();
}

static void update() {
    // Test for exit first, so the show does not advance in the exiting tick.
    if (WiiController_ButtonPress(ruvo_GetController(0), ButtonHome) || demo.WantQuit())
        ruvo_DoProgramExit();
    demo.Update();
}

static void render() {
    demo.Draw();
}

int main() {
    ruvo_InitSystem("Windows", 2, init, update, render, FlagFullScreen);
    return 0;
}
