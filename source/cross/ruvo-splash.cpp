// ruvo-splash: the start-up screen (the logo arrives with the fonts).
#include "ruvo/ruvo-splash.h"

#include <GL/gl.h>

static float animationProgress_ = 0.0f;

float DrawSplashScreen(float deltaSeconds, bool, float) {
    animationProgress_ += deltaSeconds * 0.5f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return animationProgress_ * 0.5f;
}
