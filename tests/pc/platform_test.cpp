// The letterbox viewport, the fixed logical screen, the clock, and the reason
// a failed start-up leaves for the exit handlers.
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-system.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

TEST(Platform, LetterboxKeepsTheReferenceAspect) {
    struct {
        int refW, refH, w, h;
        PlatformViewport expected;
    } cases[] = {
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}}, {640, 480, 1366, 768, {171, 0, 1024, 768}},
        {854, 480, 1280, 1024, {0, 152, 1280, 719}},  {854, 480, 1024, 768, {0, 96, 1023, 575}},
        {640, 480, 640, 480, {0, 0, 640, 480}},       {854, 480, 854, 480, {0, 0, 854, 480}},
        {640, 480, 640, 1000, {0, 260, 640, 480}},
    };
    for (auto& c : cases) {
        PlatformViewport v = Platform_Letterbox(c.w, c.h, c.refW, c.refH);
        EXPECT_EQ(v.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(Platform, LogicalScreenIs640By480) {
    EXPECT_EQ(ruvo_GetScreenWidth(), 640);
    EXPECT_EQ(ruvo_GetScreenHeight(), 480);
    EXPECT_EQ(Platform_GetSingleton(), Platform_GetSingleton());
}

TEST(Platform, ScreenModesSetWindowAndAspect) {
    struct {
        uint32_t mode;
        int width, height;
        float aspect;
        const char* log;
    } cases[] = {
        {0, 854, 480, 16.0f / 9.0f, ""},
        {1, 854, 480, 16.0f / 9.0f, ""},
        {2, 640, 480, 4.0f / 3.0f, ""},
        {3, 640, 480, 4.0f / 3.0f, "Invalid screen mode 3, falling back to screen mode 2\n"},
        {4000000000u, 640, 480, 4.0f / 3.0f,
         "Invalid screen mode 4000000000, falling back to screen mode 2\n"},
    };
    for (auto& c : cases) {
        LogCapture log;
        Platform_SetScreenMode(c.mode);
        int w, h;
        Platform_GetWindowSize(&w, &h);
        EXPECT_EQ(w, c.width) << c.mode;
        EXPECT_EQ(h, c.height) << c.mode;
        EXPECT_FLOAT_EQ(ruvo_GetAspectRatio(), c.aspect) << c.mode;
        EXPECT_EQ(log.text, c.log);
        EXPECT_EQ(ruvo_GetScreenWidth(), 640);
    }
}

TEST(Platform, ClockOutsideATickIsZero) {
    EXPECT_EQ(ruvo_GetDeltaTime(), 0.0f);
    EXPECT_EQ(ruvo_GetElapsedSeconds(), 0.0f);
    EXPECT_EQ(Platform_GetSingleton()->deltaTime, 0.0f);
}

// The clock the show clock runs on: monotonic, and fine enough to tell frames
// apart well within a millisecond (GLUT's counts whole milliseconds).
TEST(Platform, ClockIsMonotonicWithSubMillisecondSteps) {
    double previous = Platform_GetClockSeconds(), smallest = 1.0;
    for (int i = 0; i < 100000 && smallest > 1e-4; i++) {
        const double now = Platform_GetClockSeconds();
        ASSERT_GE(now, previous);
        if (now > previous) smallest = std::min(smallest, now - previous);
        previous = now;
    }
    EXPECT_LT(smallest, 1e-4);
}

void _ReportStartFailure() {
    fprintf(stderr, "[kept: %s]", Platform_StartFailure());
}

// An exit handler registered before a start-up that fails learns its reason.
void _FailStart() {
    atexit(_ReportStartFailure);
    Platform_FailStart("halcyra: cannot start: \"x\" broken\n");
}

TEST(Platform, AFailedStartKeepsItsReasonForTheExitHandlers) {
    // A child of its own: the exit handlers of drivers other tests of this
    // process started must not run in a fork of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_STREQ(Platform_StartFailure(), "") << "before any failure";
    EXPECT_EXIT(_FailStart(), ::testing::ExitedWithCode(EXIT_FAILURE),
                "cannot start: \"x\" broken\n\\[kept: halcyra: cannot start: \"x\" broken\n\\]");
}

} // namespace
