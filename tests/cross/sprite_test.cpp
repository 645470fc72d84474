/*
 * Checks how sprites are loaded from a sheet of frames, sized and anchored, drawn in 2D and 3D,
 * and refused when the sheet is unfit. Drawn results are read back from the GL framebuffer. Tests
 * that draw start with REQUIRE_GL, while the sizing and refusal checks work on a bare Image and
 * need no context. The refusal and out-of-range tests hold an ErrorLog while they run, so the
 * exact message lines are checked too. TwoFrameSprite builds one sheet and hands the same sprite
 * to every test that asks for it.
 */
#include "cross/image_readback.h"
#include "support/test_support.h"

#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-sprite.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

// Logs at the error level while alive so that the sprite's messages print.
struct ErrorLog {
    // Keeps the level found at construction and puts it back in the destructor, so each case
    // leaves logging as it was.
    ErrorLog() : previous(Log_GetLevel()) { Log_SetLevel(3); }
    ~ErrorLog() { Log_SetLevel(previous); }
    int previous;
    LogCapture log;
};

// A sheet of two 32 x 16 frames: frame 0 red, frame 1 green.
Sprite* TwoFrameSprite() {
    // Built on the first call and returned unchanged afterwards, so all tests draw from one
    // sprite.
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
    // A plain 64 x 16 Image with no GL work behind it, so this test runs without a display.
    Image image = {1.0f, {1, 1, 1, 1}, 64, 16, 0, 0, false};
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
        // At size 10 the 32 x 16 frame becomes 20 x 10: Start returns (100, 200), Center moves by
        // (-10, +5), End by (-20, +10). An unknown align value such as 7 acts as Start.
        vec3 p = Sprite_AdjustDrawingPosition(sprite, 100, 200, 10.0f, c.alignX, c.alignY);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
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
        // At size 16 the frame covers 32 x 16 pixels below the point, e.g. Start gives x 100..131
        // and y 184..199. Center shifts that by (-16, +8).
        Sprite_Draw2D(sprite, 1, 100, 200, 16.0f, c.align, c.align, 0xFFFFFF00);
        ReadbackBox b = Readback_LitBox(1);
        EXPECT_EQ(b.x0, c.box.x0);
        EXPECT_EQ(b.y0, c.box.y0);
        EXPECT_EQ(b.x1, c.box.x1);
        EXPECT_EQ(b.y1, c.box.y1);
        EXPECT_EQ(TestGL_Pixel(c.box.x0 + 3, c.box.y0 + 3), 0x00FF00FFu);
        // Drawing must leave texturing off, or later untextured drawing would sample the sheet.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // Frame 0 is the red one; the colour word tints it.
    Readback_Ortho(0, 640, 0, 480);
    Sprite_Draw2D(sprite, 0, 100, 200, 16.0f, AlignStart, AlignStart, 0x80FFFFFF);
    // Pixels read as 0xRRGGBBAA, so the colour word's top byte of 0x80 halves the red frame's red,
    // and green and blue stay zero.
    EXPECT_EQ(TestGL_Pixel(110, 190) & 0xFF000000u, 0x80000000u);
    EXPECT_EQ(TestGL_Pixel(110, 190) & 0x00FFFF00u, 0u);
}

TEST(Sprite, Draw3DAtTheOrigin) {
    REQUIRE_GL();
    Sprite* sprite = TwoFrameSprite();
    // 10 pixels per unit, origin at (320, 240); the frame is 2 x 1 units.
    Readback_Ortho(-32, 32, -24, 24);
    // A 64-unit-wide view over 640 pixels is 10 pixels per unit, so the 2 x 1 frame spans 20 x 10
    // pixels centred on (320, 240).
    Sprite_Draw3D(sprite, 1, 1.0f, AlignCenter, AlignCenter, 0xFFFFFFFF);
    ReadbackBox b = Readback_LitBox(1);
    EXPECT_EQ(b.x0, 310);
    EXPECT_EQ(b.x1, 329);
    EXPECT_EQ(b.y0, 235);
    EXPECT_EQ(b.y1, 244);
}

TEST(Sprite, SheetsWhoseFramesDoNotFitAreRefused) {
    Image image = {1.0f, {1, 1, 1, 1}, 64, 16, 0, 0, false};
    vec2 cell = {0.0f, 0.0f};
    // A two-frame sheet of 32 x 16 frames, then each way of breaking it.
    const Font good = {32, 16, &image, &cell, 0.5f, 1.0f, 0, 2, 0.0f, 0.0f, 2.0f};
    const struct {
        const char* what;
        void (*breakIt)(Font*);
        const char* line;
    } cases[] = {
        {"frames wider than the sheet", [](Font* f) { f->characterWidth = 65; },
         "Sprite refused: frames of 65 x 16 do not fit the sheet of 64 x 16\n"},
        {"frames taller than the sheet", [](Font* f) { f->characterHeight = 17; },
         "Sprite refused: frames of 32 x 17 do not fit the sheet of 64 x 16\n"},
        {"frames of no size", [](Font* f) { f->characterWidth = 0; },
         "Sprite refused: frames of 0 x 16 do not fit the sheet of 64 x 16\n"},
        {"no frames", [](Font* f) { f->characterCount = 0; },
         "Sprite refused: frames of 32 x 16 do not fit the sheet of 64 x 16\n"},
        {"no frame table", [](Font* f) { f->tCoords = nullptr; },
         "Sprite refused: frames of 32 x 16 do not fit the sheet of 64 x 16\n"},
        {"no image", [](Font* f) { f->fontImage = nullptr; },
         "Sprite refused: frames of 32 x 16 do not fit the sheet of 0 x 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Font sheet = good;
        c.breakIt(&sheet);
        // Made inside the loop, so each capture holds only this Sprite_Load's message.
        ErrorLog error;
        EXPECT_EQ(Sprite_Load(&sheet), nullptr);
        EXPECT_EQ(error.log.text, c.line);
    }
    ErrorLog error;
    EXPECT_EQ(Sprite_Load(nullptr), nullptr);
    EXPECT_EQ(error.log.text, "Sprite refused: no sprite sheet\n");
    Font sheet = good;
    EXPECT_NE(Sprite_Load(&sheet), nullptr);

    // What a careless caller does with the refusal does no harm.
    EXPECT_EQ(Sprite_GetWidth(nullptr), 0);
    EXPECT_EQ(Sprite_GetHeight(nullptr), 0);
    vec3 p = Sprite_AdjustDrawingPosition(nullptr, 100, 200, 10.0f, AlignEnd, AlignEnd);
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
    // The rest of this test has no REQUIRE_GL, so the drawing checks run only if a context can be
    // made.
    if (TestGL_Init()) {
        Readback_Ortho(0, 640, 0, 480);
        Sprite_Draw2D(nullptr, 0, 100, 200, 16.0f, AlignStart, AlignStart, 0xFFFFFFFF);
        Sprite_Draw3D(nullptr, 0, 16.0f, AlignStart, AlignStart, 0xFFFFFFFF);
        EXPECT_TRUE(Readback_LitBox(0).Empty());
    }
}

TEST(Sprite, FramesOutsideTheSheetDrawNothingAndLogOnce) {
    REQUIRE_GL();
    // Past the last frame, and 128 to 255, which are negative as signed codes.
    const uint8_t outside[] = {2, 127, 128, 200, 255};
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D" : "2D");
        // A copy per pass, so the 3D pass starts with nothing logged, just as the 2D pass did.
        Sprite sprite = *TwoFrameSprite(); // a sprite of its own: nothing logged yet
        ErrorLog error;
        for (uint8_t frame : outside) {
            SCOPED_TRACE((int)frame);
            Readback_Ortho(threeD ? -32 : 0, threeD ? 32 : 640, threeD ? -24 : 0,
                           threeD ? 24 : 480);
            if (threeD)
                Sprite_Draw3D(&sprite, frame, 1.0f, AlignCenter, AlignCenter, 0xFFFFFFFF);
            else
                Sprite_Draw2D(&sprite, frame, 100, 200, 16.0f, AlignStart, AlignStart, 0xFFFFFFFF);
            EXPECT_TRUE(Readback_LitBox(0).Empty());
            EXPECT_TRUE(Readback_LitBox(1).Empty());
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        }
        // Five bad frames were drawn but only the first, frame 2, is logged.
        EXPECT_EQ(error.log.text, "Sprite frame 2 is not on its sheet of 2 frames; not drawn\n");
        // The frames that exist still draw.
        Readback_Ortho(0, 640, 0, 480);
        Sprite_Draw2D(&sprite, 1, 100, 200, 16.0f, AlignStart, AlignStart, 0xFFFFFFFF);
        EXPECT_FALSE(Readback_LitBox(1).Empty());
    }
}

} // namespace
