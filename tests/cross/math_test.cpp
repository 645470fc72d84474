// Colour conversions, clamps, filters, angles, rotations and Bezier values.
#include "ruvo/ruvo-math.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// 0xFF800000 is read as red, green, blue and alpha from the high byte down: 0xFF gives 1, 0x80
// gives 128 / 255, and the two zero bytes give 0.
TEST(Math, ColorToFloatsDividesEachByteBy255) {
    Color4f c = ColorToFloats(0xFF800000);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 0.0f);
    EXPECT_FLOAT_EQ(c.alpha, 0.0f);
}

// Copying the word into bytes shows its memory order, which must be 0x11, 0x22, 0x33, 0x44 with
// red first.
TEST(Math, ColorToComponentsLaysOutBytesRedFirst) {
    uint32_t word = ColorToComponents(0x11223344);
    uint8_t bytes[4];
    memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(bytes[1], 34);
    EXPECT_EQ(bytes[2], 51);
    EXPECT_EQ(bytes[3], 68);
}

TEST(Math, ComponentsToColorTruncatesAndKeepsTheLowByte) {
    // 255.9 truncates to 255 (0xFF), 256 keeps only its low byte 0x00, 1 gives 0x01 and 0.5
    // truncates to 0, giving 0xFF000100.
    EXPECT_EQ(ComponentsToColor(255.9f, 256.0f, 1.0f, 0.5f), 0xFF000100u);
    EXPECT_EQ(ComponentsToColor(17, 34, 51, 68), 0x11223344u);
}

TEST(Math, HexToColor) {
    // Each byte is divided by 255, so 51 becomes 0.2.
    vec3 c = V3f_HexToColorFunc(255, 0, 51);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    EXPECT_FLOAT_EQ(c.z, 0.2f);
}

TEST(Math, RandomHelpersStayInTheirRanges) {
    // A fixed seed makes the 1000 draws repeat on every run.
    srand(7);
    // With equal bounds the expected result is 0, not the bound itself.
    EXPECT_EQ(GetRandomInt(5, 5), 0);
    // The integer upper bound is exclusive here, while both float ranges are checked as inclusive.
    for (int i = 0; i < 1000; ++i) {
        int n = GetRandomInt(-3, 4);
        EXPECT_GE(n, -3);
        EXPECT_LT(n, 4);
        float f = GetRandomFloat(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
        float u = GetRandomFloatNormal();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
}

TEST(Math, ClampsAndLimits) {
    EXPECT_EQ(clampF(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampF(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampF(0.5f, 0.0f, 1.0f), 0.5f);
    // With low 5 above high 1, a value below low returns low.
    EXPECT_EQ(clampF(0.0f, 5.0f, 1.0f), 5.0f); // below low wins even when low > high
    // Both ends of the unsigned clamp are inclusive: 2 and 9 pass through unchanged.
    EXPECT_EQ(clampU32(1, 2, 9), 2u);
    EXPECT_EQ(clampU32(5, 2, 9), 5u);
    EXPECT_EQ(clampU32(9, 2, 9), 9u);
    EXPECT_EQ(clampU32(12, 2, 9), 9u);
    EXPECT_EQ(minF(1.0f, -2.0f), -2.0f);
    EXPECT_EQ(maxF(1.0f, -2.0f), 1.0f);
    EXPECT_EQ(minU32(3, 8), 3u);
    EXPECT_EQ(maxU32(3, 8), 8u);
}

TEST(Math, TextureFiltersMapToGL) {
    const int expected[] = {GL_NEAREST,
                            GL_LINEAR,
                            GL_NEAREST_MIPMAP_NEAREST,
                            GL_LINEAR_MIPMAP_NEAREST,
                            GL_NEAREST_MIPMAP_LINEAR,
                            GL_LINEAR_MIPMAP_LINEAR,
                            GL_LINEAR,
                            GL_LINEAR};
    // Filter values 0 to 5 map in order onto the six GL filters; 6 and 0xFFFFFFFF both fall back
    // to GL_LINEAR.
    const uint32_t filters[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TextureFilterToGLFilter(filters[i]), expected[i]) << i;
}

TEST(Math, AnglesFlagsAndRotations) {
    EXPECT_FLOAT_EQ(Deg2Rad(180.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(Rad2Deg(3.1415927f), 180.0f);
    // 6 is binary 110, so bit value 2 is set and bit value 1 is not.
    EXPECT_TRUE(ruvo_IsFlagSet(6, 2));
    EXPECT_FALSE(ruvo_IsFlagSet(6, 1));
    // A quarter turn about y moves (1, 2, 0) to (0, 2, 1); the z turn moves (1, 0, 3) to (0, 1,
    // 3), and each keeps its own axis.
    vec3 y = V3f_RotateYFunc(vec3{1, 2, 0}, Deg2Rad(90.0f));
    EXPECT_NEAR(y.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(y.y, 2.0f);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);
    vec3 z = V3f_RotateZFunc(vec3{1, 0, 3}, Deg2Rad(90.0f));
    EXPECT_NEAR(z.x, 0.0f, 1e-6f);
    EXPECT_NEAR(z.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(z.z, 3.0f);
}

TEST(Math, BezierEndsAndMiddle) {
    // At t = 0 and t = 1 the curve returns the first and last control values.
    EXPECT_FLOAT_EQ(V3f_BezierFuncF(0.0f, 1, 5, 7, 9), 1.0f);
    EXPECT_FLOAT_EQ(V3f_BezierFuncF(1.0f, 1, 5, 7, 9), 9.0f);
    // 0.125 + 3*0.125*5 + 3*0.125*7 + 0.125*9
    EXPECT_FLOAT_EQ(V3f_BezierFuncF(0.5f, 1, 5, 7, 9), 5.75f);
    // The vector form is checked per component at t = 1, where it returns the last control point
    // (3, 4, 5).
    vec3 v = V3f_BezierFuncV3(1.0f, vec3{0, 0, 0}, vec3{1, 1, 1}, vec3{2, 2, 2}, vec3{3, 4, 5});
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.y, 4.0f);
    EXPECT_FLOAT_EQ(v.z, 5.0f);
}

} // namespace
