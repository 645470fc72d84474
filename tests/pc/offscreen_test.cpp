// The offscreen backend: a surfaceless context and a framebuffer to draw in.
#define GL_GLEXT_PROTOTYPES
#include "ruvo/pc-offscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>

TEST(Offscreen, DrawsIntoItsFramebufferAndRefusesSizesTheDriverCannotMake) {
    const char* problem = nullptr;
    // When the driver cannot give a surfaceless context, the test is skipped with the reason the
    // backend wrote.
    if (!Offscreen_CreateContext(&problem)) GTEST_SKIP() << problem;
    EXPECT_EQ(problem, nullptr);

    // Creating the framebuffer also binds it, which the binding query checks.
    const unsigned framebuffer = Offscreen_CreateFramebuffer(64, 32);
    ASSERT_NE(framebuffer, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((unsigned)bound, framebuffer);

    glViewport(0, 0, 64, 32);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    uint8_t corner[4] = {};
    // The top-right pixel (63, 31) of the 64 by 32 target should hold the clear colour 1, 0.5, 0.
    // 0.5 scales to 127.5, so green may round to 127 or 128.
    glReadPixels(63, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[0], 255);
    EXPECT_NEAR(corner[1], 128, 1);
    EXPECT_EQ(corner[2], 0);
    // The depth-stencil attachment is there.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);

    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // A width one past the driver's renderbuffer limit is refused with 0 and leaves the default
    // framebuffer (0) bound.
    EXPECT_EQ(Offscreen_CreateFramebuffer(largest + 1, 16), 0u);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The refused creation leaves GL errors behind; they are drained so later GL calls start
    // clean.
    while (glGetError() != GL_NO_ERROR) {
    }
}
