// Test helpers: log and assertion capture, a GL context on the virtual
// display with pixel read-back, and paths of the source and build trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Collects every printed log line while alive (whatever the level lets through).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::string text;
};

// Answers every failed assertion while alive, recording "path:line:message".
// With ignore true the failing code goes on past its check.
class AssertCapture {
  public:
    explicit AssertCapture(bool ignore = true);
    ~AssertCapture();
    std::vector<std::string> reports;
    bool ignore;
};

// Makes an offscreen GL context with an RGBA and depth framebuffer of the
// given size current (made once per process; the size of the first call
// wins), sets the viewport to it and returns false when no context can be
// made. It needs no display server; without EGL it falls back to a window.
bool TestGL_Init(int width = 640, int height = 480);
// The same through a GLUT window on the X display, as the live show draws
// (the first of the two calls in a process decides).
bool TestGL_InitWindow(int width = 640, int height = 480);
// RGBA bytes of the back buffer, bottom row first.
std::vector<uint8_t> TestGL_ReadPixels(int x, int y, int width, int height);
// One pixel of the back buffer as 0xRRGGBBAA.
uint32_t TestGL_Pixel(int x, int y);
// Writes RGBA rows (bottom row first, as GL reads them) to a PNG file.
bool TestGL_WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width,
                     int height);

#define REQUIRE_GL()                                                                               \
    do {                                                                                           \
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";                         \
    } while (0)

std::string TestPath_Source(const std::string& relative);
std::string TestPath_Binary(const std::string& relative);
// The shared sample folder; empty when it is absent.
std::string TestPath_Shared(const std::string& relative);
// A fresh empty directory under the system's temporary folder.
std::string TestPath_TempDir(const std::string& name);
// A file's whole bytes ("" when it cannot be read), and a file made of text.
std::string TestFile_Read(const std::string& path);
void TestFile_Write(const std::string& path, const std::string& text);
// The keys of a track in a score's text, parsed as the show parses it (a
// failed parse fails the test); none when the text has no such track.
struct track_key;
std::vector<track_key> TestScore_Keys(const std::string& text, const std::string& track);
