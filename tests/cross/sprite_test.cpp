#include "cross/image_readback.h"
#include "support/test_support.h"

#include "ruvo/ruvo-sprite.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

// A sheet of two 32 x 16 frames: frame 0 red, frame 1 green.
Sprite* TwoFrameSprite() {
    static Sprite* sprite = nullptr;
    if (sprite) return sprite;
    std::vector<uint8_t> texels(64 * 16 * 3, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 64; x++) texels[(y * 64 + x) * 3 + (x < 32 ? 0 : 1)] = 255;
    PNGFile png = {64, 16, 3, 2, texels.data()};
    Font* sheet = Font_Load(Image_LoadPNG(&png, 0), 32, 16, 0);
    sprite = Sprite_Load(sheet);
    return sprite;
}

TEST(Sprite, SizesAndAnchor) {
    Image image = {1.0f, {1, 1, 1, 1}, 64, 16, 0, 0};
    Sprite* sprite = Sprite_Load(Font_Load(&image, 32, 16, 0));
    EXPECT_EQ(Sprite_GetWidth(sprite), 32);
    EXPECT_EQ(Sprite_GetHeight(sprite), 16);
    struct {
        uint32_t alignX, alignY;
        float x, y;
    } cases[] = {
        {AlignStart, AlignStart, 100, 200}, {AlignCenter, AlignCenter, 90, 205},
        {AlignEnd, AlignEnd, 80, 210},      {7, 7, 100, 200},
        {AlignEnd, AlignStart, 80, 200},
    };
    for (const auto& c : cases) {
        vec3 p = Sprite_AdjustDrawingPosition(sprite, 100, 200, 10.0f, c.alignX, c.alignY);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
    EXPECT_EQ(Sprite_Load(nullptr)->sheet, nullptr);
}

TEST(Sprite, Draw2DCoversItsFrame) {
    REQUIRE_GL();
    Sprite* sprite = TwoFrameSprite();
    struct {
        uint32_t align;
        ReadbackBox box;
    } cases[] = {
        {AlignStart, {100, 184, 131, 199}},
        {AlignCenter, {84, 192, 115, 207}},
        {AlignEnd, {68, 200, 99, 215}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        Readback_Ortho(0, 640, 0, 480);
        Sprite_Draw2D(sprite, 1, 100, 200, 16.0f, c.align, c.align, 0xFFFFFF00);
        ReadbackBox b = Readback_LitBox(1);
        EXPECT_EQ(b.x0, c.box.x0);
        EXPECT_EQ(b.y0, c.box.y0);
        EXPECT_EQ(b.x1, c.box.x1);
        EXPECT_EQ(b.y1, c.box.y1);
        EXPECT_EQ(TestGL_Pixel(c.box.x0 + 3, c.box.y0 + 3), 0x00FF00FFu);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // Frame 0 is the red one; the colour word tints it.
    Readback_Ortho(0, 640, 0, 480);
    Sprite_Draw2D(sprite, 0, 100, 200, 16.0f, AlignStart, AlignStart, 0x80FFFFFF);
    EXPECT_EQ(TestGL_Pixel(110, 190) & 0xFF000000u, 0x80000000u);
    EXPECT_EQ(TestGL_Pixel(110, 190) & 0x00FFFF00u, 0u);
}

TEST(Sprite, Draw3DAtTheOrigin) {
    REQUIRE_GL();
    Sprite* sprite = TwoFrameSprite();
    // 10 pixels per unit, origin at (320, 240); the frame is 2 x 1 units.
    Readback_Ortho(-32, 32, -24, 24);
    Sprite_Draw3D(sprite, 1, 1.0f, AlignCenter, AlignCenter, 0xFFFFFFFF);
    ReadbackBox b = Readback_LitBox(1);
    EXPECT_EQ(b.x0, 310);
    EXPECT_EQ(b.x1, 329);
    EXPECT_EQ(b.y0, 235);
    EXPECT_EQ(b.y1, 244);
}

} // namespace
