// Test helpers shared by every test program.
#include "support/test_support.h"

// Before X11, whose None macro would break it.
#include <gtest/gtest.h>

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/pc-offscreen.h"
#include "ruvo/ruvo-pngwrite.h"
#include "rocket/score.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Appends each chunk exactly as given, with nothing put between chunks, so text holds one running
// string of all the log printed while the capture lived.
static void _CaptureLog(const char* text, void* user) {
    static_cast<LogCapture*>(user)->text += text;
}

LogCapture::LogCapture() {
    // Hands this object to the log as the sink's user pointer; the destructor sets the sink to
    // none rather than restoring an earlier one, so two captures should not overlap.
    Log_SetSink(_CaptureLog, this);
}
LogCapture::~LogCapture() {
    Log_SetSink(nullptr, nullptr);
}

static bool _CaptureAssert(const char* file, unsigned line, const char* message, void* user) {
    auto* self = static_cast<AssertCapture*>(user);
    self->reports.push_back(std::string(file) + ":" + std::to_string(line) + ":" + message);
    // The same ignore flag is the handler's answer for every failure while this capture lives.
    return self->ignore;
}

AssertCapture::AssertCapture(bool ignore) : ignore(ignore) {
    Assert_SetHandler(_CaptureAssert, this);
}
AssertCapture::~AssertCapture() {
    Assert_SetHandler(nullptr, nullptr);
}

// A GLUT window on the X display, as the show has.
static bool _TestGL_MakeWindowContext(int width, int height) {
    // With no display name there is nothing to connect to, so this returns false before glutInit
    // could end the process.
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return false;
    // GLUT ends the process when the display does not answer; a virtual
    // display busy with many programs can refuse a connection for a moment.
    Display* probe = nullptr;
    // Up to 50 tries, 100 ms apart, so about five seconds in all before giving up on the display.
    for (int attempt = 0; attempt < 50 && !probe; ++attempt) {
        probe = XOpenDisplay(display);
        if (!probe) usleep(100000);
    }
    if (!probe) return false;
    XCloseDisplay(probe);
    // glutInit takes argc and argv by pointer and may change them, so both are writable locals
    // rather than string literals.
    int argc = 1;
    char name[] = "ruvo-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("ruvo test");
    return true;
}

static bool _TestGL_Init(int width, int height, bool window) {
    // These statics make the context once per process: made is set before the attempt, so a
    // failure is remembered and later calls return false without retrying, and the first call's
    // size and kind hold for every later call.
    static bool made = false, ok = false;
    static GLuint framebuffer = 0;
    static int w = 0, h = 0;
    if (!made) {
        made = true;
        w = width;
        h = height;
        // With window false the offscreen context is tried first; the GLUT window is made when
        // that fails or when window is true.
        ok = (!window && Offscreen_CreateContext(nullptr)) || _TestGL_MakeWindowContext(w, h);
        if (ok) framebuffer = Offscreen_CreateFramebuffer(w, h);
    }
    if (!ok) return false;
    // Bound again on each call, since a test may have bound another framebuffer or changed the
    // viewport since; binding 0 selects the window's own buffers.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    // A framebuffer of 0 means drawing and reading go through the window's double-buffered back
    // buffer.
    if (!framebuffer) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    return true;
}

bool TestGL_Init(int width, int height) {
    return _TestGL_Init(width, height, false);
}
bool TestGL_InitWindow(int width, int height) {
    return _TestGL_Init(width, height, true);
}

std::vector<uint8_t> TestGL_ReadPixels(int x, int y, int width, int height) {
    // Sized in size_t so width times height cannot overflow int; 640 by 480 gives 1,228,800 bytes.
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glFinish();
    // Rows are packed with no padding, whatever pack alignment earlier code left set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t TestGL_Pixel(int x, int y) {
    std::vector<uint8_t> p = TestGL_ReadPixels(x, y, 1, 1);
    // The four bytes go high to low, so R=255, G=0, B=0, A=255 gives 0xFF0000FF.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

bool TestGL_WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width,
                     int height) {
    // A 2 by 2 image needs at least 16 bytes; a shorter buffer or a size below 1 returns false
    // before any file is written.
    if (width < 1 || height < 1 || rgba.size() < (size_t)width * height * 4) return false;
    return PNG_WriteFile(path.c_str(), rgba.data(), width, height, 4, PNGRows_BottomFirst);
}

std::string TestPath_Source(const std::string& relative) {
    return std::string(RUVO_SOURCE_DIR) + "/" + relative;
}

std::string TestPath_Binary(const std::string& relative) {
    return std::string(RUVO_BINARY_DIR) + "/" + relative;
}

std::string TestPath_Shared(const std::string& relative) {
    struct stat st;
    std::string root = RUVO_SHARED_DIR;
    // The environment variable, when set, wins over the path fixed at build time; a root that is
    // missing or not a directory gives "", which callers can test to skip.
    if (const char* env = getenv("RUVO_SHARED_DIR")) root = env;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return root + "/" + relative;
}

std::string TestPath_TempDir(const std::string& name) {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; for name "history" the template is
    // "/tmp/ruvo-history-XXXXXX", whose six X mkdtemp replaces.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/ruvo-" + name + "-XXXXXX";
    // mkdtemp rewrites the template in place, so it needs a writable NUL-terminated copy; it
    // returns null on failure, giving "".
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

std::string TestFile_Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, and the range then yields "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TestFile_Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement; a failed open or write is not
    // reported.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<track_key> TestScore_Keys(const std::string& text, const std::string& track) {
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    // EXPECT rather than ASSERT, so a failed parse marks the test failed and this function still
    // returns.
    EXPECT_TRUE(Score_Parse(text.data(), text.size(), &tracks, &error)) << error.message;
    // The first track of that name wins.
    for (const ScoreTrack& t : tracks)
        if (t.name == track) return t.keys;
    return {};
}
