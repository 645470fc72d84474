/*
 * Loads images into GL textures and draws them, then checks the results against GL state and
 * framebuffer pixels. Pictures come from in-memory PNGFile structs passed to Image_LoadPNG, or
 * from files written by the PNG fixture and passed to Image_LoadFile. Texture contents and
 * parameters are read back through helpers, each of which binds the image's texture before its
 * query. Drawing tests clear the 640 x 480 window with Readback_Ortho, draw, and compare the box
 * of lit pixels. Failure paths, caught with AssertCapture and LogCapture, must still yield an 8 x
 * 8, format 3 checkerboard marked as fallback.
 */
#include "cross/image_readback.h"
#include "cross/png_fixture.h"
#include "support/test_support.h"

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-log.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

// A white texture of the given size, adopted into an image.
Image* WhiteImage(int width, int height) {
    // The byte count is computed in size_t so width * height cannot overflow int.
    std::vector<uint8_t> white((size_t)width * height, 255);
    PNGFile png = {width, height, 1, 0, white.data()};
    return Image_LoadPNG(&png, 0);
}

std::vector<uint8_t> TextureTexels(Image* image) {
    std::vector<uint8_t> texels((size_t)image->width * image->height * 4);
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    // Pack alignment 1 lets the readback fill the width * height * 4 buffer with no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

GLint TexLevel(Image* image, int level, GLenum what) {
    // If GL rejects the query it leaves value unwritten, so -1 comes back.
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

GLint TexParameter(Image* image, GLenum what) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

TEST(Image, MissingFileGivesTheCheckerboard) {
    REQUIRE_GL();
    AssertCapture asserts;
    LogCapture log;
    // A missing path logs one load line and raises exactly one assert. It still returns a usable
    // texture whose first two texels are white then black, with nearest magnification and clamped
    // wrapping.
    Image* image = Image_LoadFile("assets/no_such_picture.png", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(log.text, "Loading image assets/no_such_picture.png\n");
    EXPECT_EQ(asserts.reports.size(), 1u);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 8);
    EXPECT_EQ(image->format, 3);
    EXPECT_TRUE(image->fallback);
    EXPECT_NE(image->textureName, 0u);
    std::vector<uint8_t> t = TextureTexels(image);
    EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8),
              (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
    EXPECT_EQ(TexParameter(image, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(image, GL_TEXTURE_WRAP_S), GL_CLAMP);
}

TEST(Image, LoadedFileKeepsSizeAndFormat) {
    REQUIRE_GL();
    std::string path = TestPath_TempDir("image_test") + "/rgb.png";
    PNGFixture f = PNGFixture_Make(256, 128, PNG_COLOR_TYPE_RGB, 8);
    ASSERT_TRUE(PNGFixture_Write(path, f));
    Image* image = Image_LoadFile(path.c_str(), 0);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 128);
    EXPECT_EQ(image->format, 0);
    EXPECT_FALSE(image->fallback);
    EXPECT_FLOAT_EQ(image->aspect, 1.0f);
    GLint internal = TexLevel(image, 0, GL_TEXTURE_INTERNAL_FORMAT);
    // Legacy GL accepts a component count of 3 as an internal format, so either answer means RGB.
    EXPECT_TRUE(internal == 3 || internal == GL_RGB) << internal;
    EXPECT_EQ(TexLevel(image, 0, GL_TEXTURE_WIDTH), 256);
    // The texture's first row is the picture's bottom row.
    std::vector<uint8_t> t = TextureTexels(image);
    // Column 0 of row 127, the picture's last row, must appear as the first texel because rows are
    // stored bottom-up.
    std::vector<uint8_t> bottomLeft = PNGFixture_Expected(f, 0, 127);
    EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 3), bottomLeft);
}

TEST(Image, FiltersAndMipLevels) {
    REQUIRE_GL();
    struct {
        int filter;
        GLint min, mag;
        bool levels;
    } cases[] = {
        {0, GL_NEAREST, GL_NEAREST, false},
        {1, GL_LINEAR, GL_LINEAR, false},
        {2, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, true},
        {3, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {4, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, true},
        {5, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
    };
    // One 16 x 8 buffer serves every case. With mipmaps, level 1 is 8 wide and level 4 is 16 / 2^4
    // = 1 wide. Without them those levels report width 0.
    std::vector<uint8_t> texels(16 * 8 * 4, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        PNGFile png = {16, 8, 4, 6, texels.data()};
        Image* image = Image_LoadPNG(&png, c.filter);
        EXPECT_EQ(TexParameter(image, GL_TEXTURE_MIN_FILTER), c.min);
        EXPECT_EQ(TexParameter(image, GL_TEXTURE_MAG_FILTER), c.mag);
        EXPECT_EQ(TexLevel(image, 1, GL_TEXTURE_WIDTH), c.levels ? 8 : 0);
        EXPECT_EQ(TexLevel(image, 4, GL_TEXTURE_WIDTH), c.levels ? 1 : 0);
    }
    // Checks that no call in the loop left a GL error behind.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Image, LoadPNGWithoutPNGAssertsAndGivesTheCheckerboard) {
    REQUIRE_GL();
    AssertCapture asserts;
    // A null png yields one assert naming the source file and the function, then the checkerboard.
    Image* image = Image_LoadPNG(nullptr, 0);
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_NE(asserts.reports[0].find("source/cross/ruvo-image:"), std::string::npos);
    EXPECT_NE(asserts.reports[0].find("Image_LoadPNG got nullptr for png\n"), std::string::npos);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->format, 3);
    EXPECT_TRUE(image->fallback);
}

TEST(Image, OnlyAStandInIsMarkedAsTheFallback) {
    REQUIRE_GL();
    // A checkerboard asked for, and the debug font's image: format 3 both.
    EXPECT_FALSE(Image_GenerateCheckerBoard()->fallback);
    const Image* font = Font_GetDebugFont()->fontImage;
    EXPECT_EQ(font->format, 3);
    EXPECT_FALSE(font->fallback);
    EXPECT_FALSE(Image_Create()->fallback);
}

TEST(Image, SetGLNameResetsTheTint) {
    // Runs without a GL context, since only struct fields are checked. Setting the GL name resets
    // red, green and blue of the tint to 1.
    Image* image = Image_Create();
    EXPECT_EQ(image->textureName, 0u);
    EXPECT_FLOAT_EQ(image->tint.alpha, 1.0f);
    Image_SetTint(image, 0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(image->tint.green, 0.5f);
    Image_SetGLName(image, 7, 128, 64, 3);
    EXPECT_EQ(image->textureName, 7u);
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 64);
    EXPECT_EQ(image->format, 3);
    EXPECT_FLOAT_EQ(image->tint.red, 1.0f);
    EXPECT_FLOAT_EQ(image->tint.green, 1.0f);
    EXPECT_FLOAT_EQ(image->tint.blue, 1.0f);
}

TEST(Image, Draw2DAlignedCorners) {
    REQUIRE_GL();
    Image* image = WhiteImage(64, 32);
    struct {
        uint32_t align;
        ReadbackBox box; // quad (x0, y0)-(x1, y1) covers pixels x0..x1-1, y0..y1-1
    } cases[] = {
        {AlignStart, {100, 100, 163, 131}},
        {AlignCenter, {68, 84, 131, 115}},
        {AlignEnd, {36, 132, 99, 163}},
        {12345, {100, 100, 163, 131}},
    };
    // For the 64-wide image at x 100, AlignStart covers 100..163, AlignCenter starts 32 left at
    // 68, and AlignEnd starts 64 left at 36. The unknown value 12345 is placed like AlignStart.
    // Texturing is off after every draw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        Readback_Ortho();
        Image_Draw2DAligned(image, 100, 100, 1.0f, c.align, c.align);
        ReadbackBox b = Readback_LitBox(0);
        EXPECT_EQ(b.x0, c.box.x0);
        EXPECT_EQ(b.y0, c.box.y0);
        EXPECT_EQ(b.x1, c.box.x1);
        EXPECT_EQ(b.y1, c.box.y1);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // Scale 2 doubles the quad from the same lower-left corner.
    Readback_Ortho();
    // Scale 2 makes the quad 128 x 64, so the last lit pixel is one less than corner plus size.
    Image_Draw2DAligned(image, 10, 20, 2.0f, AlignStart, AlignStart);
    ReadbackBox b = Readback_LitBox(0);
    EXPECT_EQ(b.x1, 10 + 128 - 1);
    EXPECT_EQ(b.y1, 20 + 64 - 1);
}

TEST(Image, Draw2DAbsoluteStandsThePictureUpright) {
    REQUIRE_GL();
    // Bottom row red, top row blue.
    uint8_t texels[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    PNGFile png = {2, 2, 3, 2, texels};
    Image* image = Image_LoadPNG(&png, 0);
    Readback_Ortho();
    // The texture's first row, red, must land at the bottom near y 10, and blue at the top near y
    // 28.
    Image_Draw2DAbsolute(image, 10, 10, 30, 30);
    EXPECT_EQ(TestGL_Pixel(12, 12), 0xFF0000FFu);
    EXPECT_EQ(TestGL_Pixel(12, 28), 0x0000FFFFu);
    // The tint colours the picture.
    Image_SetTint(image, 0.0f, 1.0f, 1.0f);
    Readback_Ortho();
    Image_Draw2DAbsolute(image, 10, 10, 30, 30);
    EXPECT_EQ(TestGL_Pixel(12, 12), 0x000000FFu);
    EXPECT_EQ(TestGL_Pixel(12, 28), 0x0000FFFFu);
}

TEST(Image, Draw3DAroundItsCentre) {
    REQUIRE_GL();
    Image* image = WhiteImage(4, 4);
    // 10 pixels per unit, origin at (320, 240).
    struct {
        uint32_t align;
        float scale, aspect;
        ReadbackBox box;
    } cases[] = {
        {AlignStart, 2.0f, 1.0f, {310, 230, 329, 249}},
        {AlignCenter, 2.0f, 1.0f, {300, 240, 319, 259}},
        {AlignEnd, 2.0f, 1.0f, {290, 250, 309, 269}},
        {AlignStart, 2.0f, 2.0f, {300, 230, 339, 249}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        Readback_Ortho(-32, 32, -24, 24);
        // The draw takes its width from aspect. AlignStart leaves the 20-pixel quad centred on the
        // origin, each further alignment shifts it one unit left and up, and aspect 2 doubles the
        // width to 40 pixels.
        image->aspect = c.aspect;
        Image_Draw3D(image, c.scale, c.align, c.align);
        ReadbackBox b = Readback_LitBox(0);
        EXPECT_EQ(b.x0, c.box.x0);
        EXPECT_EQ(b.y0, c.box.y0);
        EXPECT_EQ(b.x1, c.box.x1);
        EXPECT_EQ(b.y1, c.box.y1);
    }
}

} // namespace
