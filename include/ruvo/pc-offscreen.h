// pc-offscreen: drawing without a window or a display server.
//
// A surfaceless EGL context on Mesa's software renderer with a framebuffer
// object of our own as the target, for capture and for tests: nothing on the
// screen, and programs running side by side never share a drawable.
#pragma once

// Makes a desktop OpenGL context current with no surface. False when it
// cannot, with the reason in a few words in *problem (when given).
bool Offscreen_CreateContext(const char** problem);

// Makes a colour (RGBA8) and depth-stencil framebuffer of the given size on
// the current context and binds it for drawing and reading. Returns its name,
// or 0 (with the default framebuffer bound) when the driver cannot.
unsigned Offscreen_CreateFramebuffer(int width, int height);
