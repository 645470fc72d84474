// Framebuffer read-back for the tests of textured 2D drawing (images,
// fonts, sprites): a plain orthographic projection and the bounds of the
// pixels a drawing lit.
#pragma once

#include "support/test_support.h"

#include <GL/gl.h>

#include <algorithm>

// An orthographic projection without the engine's 0.375 offset (so a quad
// from x0 to x1 covers pixels x0 to x1 - 1), identity model-view, no depth
// test, blending or alpha test, and a black 640 x 480 window.
inline void Readback_Ortho(double left = 0, double right = 640, double bottom = 0,
                           double top = 480) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

struct ReadbackBox {
    int x0, y0, x1, y1; // inclusive pixel bounds; x0 > x1 when nothing is lit
    bool Empty() const { return x0 > x1; }
};

// Bounds of the pixels inside (x0, y0)-(x1, y1) whose channel (0 red,
// 1 green, 2 blue) is not zero.
inline ReadbackBox Readback_LitBox(int channel, int x0 = 0, int y0 = 0, int x1 = 639,
                                   int y1 = 479) {
    std::vector<uint8_t> px = TestGL_ReadPixels(0, 0, 640, 480);
    ReadbackBox b = {640, 480, -1, -1};
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (px[(y * 640 + x) * 4 + channel] > 0) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}
