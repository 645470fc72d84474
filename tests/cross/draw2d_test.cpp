// 2D shapes land on the integer grid of the logical screen, read back from GL.
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-gl.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// Opaque black as TestGL_Pixel reports it: the cleared background.
const uint32_t kBlack = 0x000000FF;

class Draw2DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        // Depth testing and texturing are off, so flat shapes reach the framebuffer in exactly
        // their colour.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ruvo_InitOrthoProjection();
    }
};

TEST_F(Draw2DTest, RectOutlineRunsDownFromItsTopLeftCorner) {
    // From (10, 100) the outline spans 20 across to x = 30 and 30 down to y = 70. Corners and edge
    // midpoints light, while the middle and the row below stay black.
    Draw2D_RectLinesWH(10, 100, 20, 30, 0xFF000000); // alpha 00 still draws opaque
    const int lit[][2] = {{10, 100}, {10, 70}, {30, 70}, {30, 100}, {20, 100}, {10, 85}};
    for (auto& p : lit) EXPECT_EQ(TestGL_Pixel(p[0], p[1]), 0xFF0000FFu) << p[0] << "," << p[1];
    EXPECT_EQ(TestGL_Pixel(20, 85), kBlack);
    EXPECT_EQ(TestGL_Pixel(20, 69), kBlack);
}

TEST_F(Draw2DTest, RectFillsBetweenUnorderedCorners) {
    // Corners given right to left still fill x 5..45 and y 16..20.
    Draw2D_Rect(45, 20, 5, 16, 0x00FF00FF);
    EXPECT_EQ(TestGL_Pixel(25, 18), 0x00FF00FFu);
    EXPECT_EQ(TestGL_Pixel(25, 22), kBlack);
    EXPECT_EQ(TestGL_Pixel(50, 18), kBlack);
    // The fill runs down from y 200, so 195 is lit and 205 is not.
    Draw2D_RectR(Rect_Create(100, 200, 10, 10), 0x0000FFFF);
    EXPECT_EQ(TestGL_Pixel(105, 195), 0x0000FFFFu);
    EXPECT_EQ(TestGL_Pixel(105, 205), kBlack);
}

TEST_F(Draw2DTest, FloatFormsTruncateTowardZero) {
    // Both 300.9 and 300.2 truncate to column 300, so the line stays in one column.
    Draw2D_LineV2f(vec2{300.9f, 10.9f}, vec2{300.2f, 40.99f}, 0xFFFFFFFF);
    EXPECT_EQ(TestGL_Pixel(300, 20), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(301, 20), kBlack);
    // -0.7 truncates to 0, not down to -1.
    Rect r = Rect_CreateV2f(vec2{-0.7f, 10.2f}, vec2{100.9f, 50.5f});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.w, 100);
    EXPECT_EQ(r.h, 50);
}

TEST_F(Draw2DTest, QuadAndOrigin) {
    glPushMatrix();
    // The shifted origin puts the 10 × 10 quad over (405, 305); the push and pop confine the shift
    // to this quad.
    Draw2D_OrigoToV2f(vec2{400.7f, 300.2f});
    Draw2D_Quad(0, 0, 10, 0, 10, 10, 0, 10, 0xFFFF00FF);
    glPopMatrix();
    EXPECT_EQ(TestGL_Pixel(405, 305), 0xFFFF00FFu);
    EXPECT_EQ(TestGL_Pixel(395, 305), kBlack);
}

TEST_F(Draw2DTest, SixteenBitSumsWrap) {
    // Shift the view so x = 32760 shows at 60: the right edge x + w wraps to
    // -32756, far off to the left, instead of landing at 80.
    glTranslatef(-32700.0f, 0.0f, 0.0f);
    // The top edge runs from 60 toward the wrapped right edge, so (50, 100) is lit and (70, 100)
    // is not.
    Draw2D_RectLinesWH(32760, 100, 20, 30, 0xFFFFFFFF);
    EXPECT_EQ(TestGL_Pixel(60, 85), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(80, 85), kBlack);
    EXPECT_EQ(TestGL_Pixel(70, 100), kBlack);
    EXPECT_EQ(TestGL_Pixel(50, 100), 0xFFFFFFFFu);
}

} // namespace
