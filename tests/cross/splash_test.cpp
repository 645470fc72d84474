#include "support/test_support.h"

#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-splash.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

const uint32_t kColorA = 0xF7FFAEFF; // default palette colour 3: writing
const uint32_t kColorB = 0xA9AFA6FF; // default palette colour 6: base and erasing
const uint32_t kClear = 0x000000FFu;

// The layout at 640 x 480.
const float kLineWidth = 0.25f * 640 * 3 / 19, kLineHeight = 0.125f * (320.0f / 3);
const float kSlant = 3 * kLineWidth, kStartX = (640 - (kLineWidth * 19 + kSlant)) * 0.5f;

// The middle of a stroke of slot i (counted over the whole logo) at stem
// position `at`, halfway across the slot's width.
void StrokePoint(int slot, float at, int* x, int* y) {
    float foot = kStartX + slot * (kLineWidth - 1) - (slot >= 12 ? 1 : 0) - (slot >= 17 ? 1 : 0);
    float length = std::sqrt(kSlant * kSlant + 320.0f * 320.0f);
    float d = at * kLineHeight / length;
    *x = (int)(foot + kSlant - kSlant * d + kLineWidth / 2);
    *y = (int)(400 - 320 * d);
}

uint32_t StrokeColor(int slot, float at) {
    int x, y;
    StrokePoint(slot, at, &x, &y);
    return TestGL_Pixel(x, y);
}

// Advances the splash clock so that the cycle stands at m (0 < m <= 2) and
// draws that frame.
float DrawAtCycle(float m, bool prompt = false, float hold = 0.0f) {
    float clock = 2.0f * DrawSplashScreen(0.0f, prompt, hold);
    float step = std::fmod(m - std::fmod(clock, 2.0f) + 4.0f, 2.0f);
    return DrawSplashScreen(2.0f * step, prompt, hold);
}

class Splash : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        glClearColor(0, 0, 0, 1);
    }
};

TEST_F(Splash, ProgressIsHalfTheHalvedClock) {
    float base = DrawSplashScreen(0.0f, false, 0.0f);
    float p = base;
    for (int i = 0; i < 8; i++) p = DrawSplashScreen(0.5f, false, 0.0f);
    EXPECT_FLOAT_EQ(p, base + 1.0f);
    EXPECT_GT(DrawSplashScreen(0.016f, false, 0.0f), base + 1.0f);
}

TEST_F(Splash, StrokesAreWrittenThenErased) {
    // Slot 0 is the r's stem, slot 16 the o's right side.
    struct {
        float m;
        uint32_t first, last;
    } cases[] = {
        {0.25f, kColorA, kColorB}, // 4.75 slots written
        {1.0f, kColorA, kColorA},  // all written, nothing erased yet
        {1.5f, kColorB, kColorA},  // 9.5 slots erased again
        {2.0f, kColorB, kColorB},  // all erased
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        DrawAtCycle(c.m);
        EXPECT_EQ(StrokeColor(0, 12), c.first);
        EXPECT_EQ(StrokeColor(16, 12), c.last);
    }
    // The gaps between the letters and the hole of the o stay clear.
    DrawAtCycle(1.0f);
    EXPECT_EQ(StrokeColor(3, 12), kClear);
    EXPECT_EQ(StrokeColor(7, 12), kClear);
    EXPECT_EQ(StrokeColor(12, 12), kClear);
    EXPECT_EQ(StrokeColor(14, 12), kClear);
    EXPECT_EQ(StrokeColor(14, 9), kColorA);
    EXPECT_EQ(StrokeColor(14, 15), kColorA);
    // A half-written slot: at m = 1.5 slot 9 is half grey, half yellow.
    DrawAtCycle(1.5f);
    int x, y;
    StrokePoint(9, 14.5f, &x, &y);
    EXPECT_EQ(TestGL_Pixel(x - 6, y), kColorB);
    EXPECT_EQ(TestGL_Pixel(x + 6, y), kColorA);
}

TEST_F(Splash, HoldBarGrowsWithTheHoldTime) {
    DrawAtCycle(1.0f, true, 0.5f);
    // Bar from (260, 56) to (320, 52).
    EXPECT_EQ(TestGL_Pixel(262, 54), kColorA);
    EXPECT_EQ(TestGL_Pixel(318, 54), kColorA);
    EXPECT_EQ(TestGL_Pixel(323, 54), kClear);
    DrawAtCycle(1.0f, true, 0.0f);
    EXPECT_EQ(TestGL_Pixel(262, 54), kClear);
    DrawAtCycle(1.0f, false, 0.5f);
    EXPECT_EQ(TestGL_Pixel(262, 54), kClear);
}

TEST_F(Splash, VersionUnderTheLogo) {
    DrawAtCycle(1.0f);
    std::vector<uint8_t> px = TestGL_ReadPixels(350, 170, 150, 17);
    int grey = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        grey += px[i] == 0xA9 && px[i + 1] == 0xAF && px[i + 2] == 0xA6;
    EXPECT_GT(grey, 40);
}

TEST_F(Splash, WritesPicturesWhenAsked) {
    const char* dir = getenv("RUVO_PICTURE_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "RUVO_PICTURE_DIR not set";
    glClearColor(0.05f, 0.05f, 0.1f, 1);
    for (float m : {0.6f, 1.0f, 1.5f}) {
        DrawAtCycle(m, true, 0.4f);
        std::string path = std::string(dir) + "/splash_" + std::to_string((int)(m * 10)) + ".png";
        ASSERT_TRUE(TestGL_WritePNG(path, TestGL_ReadPixels(0, 0, 640, 480), 640, 480));
    }
}

} // namespace
