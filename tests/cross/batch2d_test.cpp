// A batch draws the picture its calls give one draw at a time (Draw2D and
// Font_Print, the batch's immediate mode), byte for byte, in a few draws.
#include "cross/image_readback.h"
#include "support/test_support.h"

#include "ruvo/ruvo-batch2d.h"
#include "ruvo/ruvo-gl.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The debug font's glyphs with their ink in another colour: a font whose
// texture has no white texel.
Font* TintedFont() {
    static Font* font = nullptr;
    if (font) return font;
    enum { W = 128, H = 64 };
    static uint8_t texels[W * H * 4];
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            const bool ink = header_data[(H - 1 - j) * W + i] != 0;
            uint8_t* t = texels + (j * W + i) * 4;
            t[0] = 255, t[1] = 200, t[2] = 100, t[3] = ink ? 255 : 0;
            if (!ink) t[0] = t[1] = t[2] = 0;
        }
    const uint32_t name = _Image_UploadTexture(GL_NEAREST, GL_NEAREST, GL_RGBA, W, H, GL_RGBA,
                                               GL_UNSIGNED_BYTE, texels);
    Image* image = Image_Create();
    Image_SetGLName(image, name, W, H, 3);
    font = Font_Load(image, 8, 8, 32);
    return font;
}

// Everything a batch draws, overlapping in every order: shapes over text and
// text over shapes, lines between them, text laid out every way a print lays
// it out.
void Scene(Batch2D* b) {
    Batch2D_Rect(b, 0, 470, 639, 10, 0x101418FF);
    Batch2D_Rect(b, 300, 400, 200, 300, 0x1C284000); // unordered corners; alpha ignored
    Batch2D_Text(b, 0xFFFFFFFF, 10, 460, 8, "Hello, batch! ~{}|_ 0123456789");
    Batch2D_Text(b, 0xFFE080FF, 10.5f, 440.25f, 16, "scaled\nand two lines");
    Batch2D_Rect(b, 12, 458, 40, 450, 0x34486CFF);
    Batch2D_Text(b, 0x80FF80FF, 20, 455, 8, "text over a rect");
    Batch2D_Line(b, 0, 300, 639, 300, 0x506070FF);
    Batch2D_Line(b, 100, 10, 110, 290, 0xFF8000FF);
    Batch2D_Line(b, 150, 290, 140, 10, 0x00FF80FF);
    Batch2D_Text(b, 0xC0C0C0FF, 96, 200, 8, "over lines");
    for (int i = 0; i < 300; i++) {
        const auto y = [](int k) { return (int16_t)(150 + 120 * std::sin(k * 0.05)); };
        Batch2D_Line(b, (int16_t)(320 + i), y(i), (int16_t)(321 + i), y(i + 1), 0xFFE080FF);
    }
    Batch2D_RectLines(b, 320, 290, 620, 20, 0x506070FF);
    for (int x = 330; x < 620; x += 37) Batch2D_Rect(b, x - 2, 152, x + 2, 148, 0x60C0FFFF);
    Batch2D_Quad(b, 200, 100, 260, 120, 250, 180, 190, 150, 0xB0B0B0FF);
    Batch2D_TextAligned(b, 0xFF4040FF, 320, 240, 8, AlignCenter, AlignCenter, "centred");
    Batch2D_TextAligned(b, 0x4040FFFF, 639, 20, 12, AlignEnd, AlignEnd, "at the right");
    Font_SetSpacingOnce(b->font, 2, 3);
    Batch2D_Text(b, 0xFFFFFFFF, 400, 460, 8, "spaced\nout");
    Batch2D_Text(b, 0xFFFFFFFF, 400, 430, 8, "not spaced");
    Font_SetLineLimitOnce(4);
    Batch2D_Text(b, 0xFFFFFFFF, 400, 410, 8, "cut here");
    Batch2D_Text(b, 0xFFFFFFFF, 400, 400, 8, "\x7f \x01\x80 outside the font");
    Batch2D_RectLines(b, 395, 465, 600, 390, 0xFF0000FF);
    Batch2D_Rect(b, 600, 470, 639, 440, 0xFF0000FF);
}

// The framebuffer after fn draws on black.
std::vector<uint8_t> Picture(const std::function<void()>& fn) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fn();
    return TestGL_ReadPixels(0, 0, 640, 480);
}

// How many pixels differ, and the first of them.
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0, first = -1;
    for (size_t i = 0; i < a.size() / 4; i++)
        if (memcmp(&a[i * 4], &b[i * 4], 4) != 0) {
            if (first < 0) first = (int)i;
            count++;
        }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first % 640) +
           "," + std::to_string(first / 640);
}

class Batch2DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        glViewport(0, 0, 640, 480);
        Readback_Ortho();
    }
    void TearDown() override { Batch2D_Destroy(batch_); }
    Batch2D* batch_ = nullptr;
};

// The same pictures as one draw a call, under both projections the engine
// draws 2D with, with the font's white texel and without one, with room for
// the whole scene and with a batch that fills up many times over.
TEST_F(Batch2DTest, DrawsThePictureOfItsCallsByteForByte) {
    struct Case {
        const char* name;
        bool engineOrtho; // ruvo_InitOrthoProjection's, shifted by 0.375
        bool tinted;      // a font without a white texel
        int vertices;
    } cases[] = {
        {"pixel grid", false, false, 8192},
        {"engine projection", true, false, 8192},
        {"no white texel", false, true, 8192},
        {"small batch", false, false, kBatch2DLeastVertices},
        {"small batch, no white texel", true, true, kBatch2DLeastVertices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.engineOrtho)
            ruvo_InitOrthoProjection();
        else
            Readback_Ortho();
        Batch2D_Destroy(batch_);
        batch_ = Batch2D_Create(c.vertices, c.tinted ? TintedFont() : Font_GetDebugFont());
        ASSERT_NE(batch_, nullptr);
        EXPECT_EQ(batch_->hasWhite, !c.tinted);
        Batch2D_SetMode(batch_, Batch2DImmediate);
        const std::vector<uint8_t> immediate = Picture([&] { Scene(batch_); });
        const int immediateDraws = batch_->draws;
        Batch2D_SetMode(batch_, Batch2DDeferred);
        Batch2D_ResetDraws(batch_);
        const std::vector<uint8_t> deferred = Picture([&] {
            Scene(batch_);
            Batch2D_Flush(batch_);
        });
        EXPECT_EQ(Differences(immediate, deferred), "");
        EXPECT_STREQ(ruvo_glRestingStateProblem(), "");
        EXPECT_GT(immediateDraws, 300);
        if (c.vertices > kBatch2DLeastVertices) {
            EXPECT_LE(batch_->draws, c.tinted ? 24 : 12) << "from " << immediateDraws;
        }
        // The scene was drawn: the curve and the scaled text in their colour.
        int lit = 0;
        for (size_t i = 0; i < deferred.size(); i += 4)
            lit += deferred[i] == 0xFF && deferred[i + 1] == 0xE0 && deferred[i + 2] == 0x80;
        EXPECT_GT(lit, 500);
    }
}

// Runs break only where they must: at a change between quads and lines, where
// text follows flat shapes (kept untextured) and, for a font without a white
// texel, where flat shapes follow text.
TEST_F(Batch2DTest, DrawsARunForEachChangeOfPrimitive) {
    struct Case {
        bool tinted;
        int draws;
    } cases[] = {{false, 4}, {true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tinted ? "no white texel" : "white texel");
        Batch2D_Destroy(batch_);
        batch_ = Batch2D_Create(1024, c.tinted ? TintedFont() : Font_GetDebugFont());
        Batch2D_Rect(batch_, 0, 100, 50, 0, 0x808080FF);
        Batch2D_Text(batch_, 0xFFFFFFFF, 0, 90, 8, "a line");
        Batch2D_Rect(batch_, 0, 80, 4, 70, 0x60C0FFFF);
        Batch2D_Text(batch_, 0xFFFFFFFF, 0, 70, 8, "and the next");
        Batch2D_Line(batch_, 0, 60, 50, 60, 0x506070FF);
        Batch2D_Line(batch_, 0, 58, 50, 58, 0x506070FF);
        Batch2D_Text(batch_, 0xFFFFFFFF, 0, 50, 8, "under the lines");
        Batch2D_Flush(batch_);
        EXPECT_EQ(batch_->draws, c.draws);
        Batch2D_ResetDraws(batch_);
        Batch2D_Flush(batch_);
        EXPECT_EQ(batch_->draws, 0) << "a flush empties the batch";
        EXPECT_STREQ(ruvo_glRestingStateProblem(), "");
    }
}

// Without a font a batch draws shapes and no text, in both modes.
TEST_F(Batch2DTest, WithoutAFontTextDrawsNothing) {
    batch_ = Batch2D_Create(16, nullptr);
    ASSERT_NE(batch_, nullptr);
    EXPECT_EQ(batch_->capacity, (int)kBatch2DLeastVertices);
    for (Batch2DMode mode : {Batch2DImmediate, Batch2DDeferred}) {
        Batch2D_SetMode(batch_, mode);
        Picture([&] {
            Batch2D_Text(batch_, 0xFFFFFFFF, 10, 100, 8, "nothing");
            Batch2D_Rect(batch_, 200, 100, 210, 90, 0x00FF00FF);
            Batch2D_Flush(batch_);
        });
        EXPECT_EQ(TestGL_Pixel(205, 95), 0x00FF00FFu);
        EXPECT_EQ(TestGL_Pixel(12, 96), 0x000000FFu);
        EXPECT_STREQ(ruvo_glRestingStateProblem(), "");
    }
}

} // namespace
