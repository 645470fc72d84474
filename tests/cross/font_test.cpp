/*
 * Checks the font module in three groups. Layout tests build fonts over images that carry only a
 * size, then compare the cell count, UV sizes and glyph corners the loaders compute; refused loads
 * and rebinds are judged by the assert reports they leave. Print tests need a GL context: they
 * draw with the debug font and measure the lit pixels read back from the framebuffer, with the
 * one-print line limit and spacing carried between calls. The last group checks the debug font's
 * pixel table and uploaded texture, and can write PNG pictures of it.
 */
#include "cross/image_readback.h"
#include "support/test_support.h"

#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-log.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Only the size is set on the image, which is all the layout code reads in these tests; none of
// these images is drawn.
Image* FakeImage(int width, int height) {
    Image* image = Image_Create();
    image->width = width;
    image->height = height;
    return image;
}

// A report counts only when it starts with the font source's prefix (rfind at position 0 is a
// prefix test) and contains the message anywhere after it.
bool Has(const std::vector<std::string>& reports, const std::string& message) {
    for (const std::string& r : reports)
        if (r.rfind("source/cross/ruvo-font:", 0) == 0 && r.find(message) != std::string::npos)
            return true;
    return false;
}

TEST(FontLayout, FullLayoutOfTheDebugFontShape) {
    Font* font = Font_Load(FakeImage(128, 64), 8, 8, 32);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->characterCount, 128);
    EXPECT_EQ(font->firstCharacter, 32);
    // 8 / 128 texels wide; the height below is 8 / 64, giving 16 columns by 8 rows, which is 128
    // glyphs from code 32.
    EXPECT_FLOAT_EQ(font->uvWidth, 0.0625f);
    EXPECT_FLOAT_EQ(font->uvHeight, 0.125f);
    EXPECT_FLOAT_EQ(font->aspect, 1.0f);
    // A is glyph 33: cell row 2, column 1.
    vec2 a = _Font_GetTextureCoordinate(font, 'A');
    EXPECT_FLOAT_EQ(a.x, 0.0625f);
    // The v coordinate is the cell's lower edge counted from the bottom: 1 - (2 + 1) * 0.125 =
    // 0.625.
    EXPECT_FLOAT_EQ(a.y, 0.625f);
    // Icon 128 is glyph 96, which is row 6, column 0, so v = 1 - 7 * 0.125 = 0.125.
    UVRect icon = Font_GetUVRectIcon(font, 128);
    EXPECT_FLOAT_EQ(icon.u, 0.0f);
    EXPECT_FLOAT_EQ(icon.v, 0.125f);
    EXPECT_FLOAT_EQ(icon.w, 0.0625f);
    EXPECT_FLOAT_EQ(icon.h, 0.125f);
    // Code 159 is glyph 127, the last cell: row 7, column 15, whose lower edge is v 0.
    vec2 last = _Font_GetTextureCoordinateGlyph(font, 159);
    EXPECT_FLOAT_EQ(last.x, 15 * 0.0625f);
    EXPECT_FLOAT_EQ(last.y, 0.0f);
    // Codes outside the font give the corner (0, 0).
    vec2 outside = _Font_GetTextureCoordinateGlyph(font, 160);
    EXPECT_FLOAT_EQ(outside.x, 0.0f);
    EXPECT_FLOAT_EQ(outside.y, 0.0f);
    EXPECT_FLOAT_EQ(Font_GetUVRect(font, '\x01').u, 0.0f);
}

TEST(FontLayout, PaddedLayoutUsesTheGivenRowLength) {
    // 100 x 16 texels, 10 x 8 cells, only 4 cells used per row.
    Font* font = Font_LoadPadded(FakeImage(100, 16), 10, 8, 'a', 4);
    ASSERT_NE(font, nullptr);
    // 16 / 8 gives 2 rows of the 4 cells asked for, so 8 glyphs; the aspect is 10 / 8, and the UV
    // cell is 0.1 by 0.5.
    EXPECT_EQ(font->characterCount, 8);
    EXPECT_FLOAT_EQ(font->aspect, 1.25f);
    vec2 f = _Font_GetTextureCoordinate(font, 'f'); // glyph 5: row 1, column 1
    EXPECT_FLOAT_EQ(f.x, 0.1f);
    EXPECT_FLOAT_EQ(f.y, 0.0f);
    vec2 d = _Font_GetTextureCoordinate(font, 'd'); // glyph 3: row 0, column 3
    EXPECT_FLOAT_EQ(d.x, 0.3f);
    EXPECT_FLOAT_EQ(d.y, 0.5f);
}

TEST(FontLayout, SelectiveLayoutSpaceZeroNine) {
    Log_SetLevel(1);
    LogCapture log;
    Font* font = Font_LoadSelective(FakeImage(32, 8), 8, 8, 4, " 09");
    // The font spans every code from space to '9' (57 - 32 + 1 = 26), but only the three listed
    // characters get cells, in list order.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->firstCharacter, ' ');
    EXPECT_EQ(font->characterCount, 26);
    // The log text must match exactly, line by line.
    EXPECT_EQ(log.text, "find between 32 and 57: 3 characters\n"
                        "Creating coordinates: rows 1, cperRow 4, textureW 32, textrureH 8\n"
                        "All 3 characters found\n");
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, ' ').x, 0.0f);
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, '0').x, 0.25f);
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, '9').x, 0.5f);
    // Characters inside the span but not in the list fall back to the corner (0, 0).
    for (char c : {'!', '/', '1', '5', '8'}) {
        EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, c).x, 0.0f) << c;
        EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, c).y, 0.0f) << c;
    }
}

TEST(FontLayout, SelectiveLayoutWithTooFewCellsShowsTheFirstCell) {
    LogCapture log;
    // Two cells for three listed characters: 'C' has no cell of its own.
    Font* font = Font_LoadSelective(FakeImage(16, 8), 8, 8, 2, "9AC");
    ASSERT_NE(font, nullptr);
    // The count is the span from '9' to 'C', 11 codes, not the 3 listed ones.
    EXPECT_EQ(font->characterCount, 'C' - '9' + 1);
    // 'A' is listed second, so it takes cell 1 at u 0.5; 'C' would need cell 2, which the single
    // row of 2 does not have.
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, 'A').x, 0.5f);
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, 'C').x, 0.0f);
    EXPECT_EQ(log.text.find("All 3 characters found"), std::string::npos);
}

TEST(FontLayout, RefusedConstructorsGiveNull) {
    struct {
        const char* name;
        Font* (*make)();
        const char* message;
    } cases[] = {
        {"no image", [] { return Font_Load(nullptr, 8, 8, 32); },
         "Font_Load got nullptr for fontImage\n"},
        {"no image, padded", [] { return Font_LoadPadded(nullptr, 8, 8, 32, 4); },
         "Font_Load got nullptr for fontImage\n"},
        {"no image, selective", [] { return Font_LoadSelective(nullptr, 8, 8, 4, "ab"); },
         "Font_Load got nullptr for fontImage\n"},
        {"zero width", [] { return Font_Load(FakeImage(64, 64), 0, 8, 32); },
         "Character dimensions not set"},
        {"negative height", [] { return Font_LoadPadded(FakeImage(64, 64), 8, -8, 32, 4); },
         "Character dimensions not set"},
        {"zero height, selective",
         [] { return Font_LoadSelective(FakeImage(64, 64), 8, 0, 4, "ab"); },
         "Character dimensions not set"},
        {"cell larger than image", [] { return Font_Load(FakeImage(4, 4), 8, 8, 32); },
         "Rows and cpr at zero"},
        {"zero per row", [] { return Font_LoadPadded(FakeImage(64, 64), 8, 8, 32, 0); },
         "Rows and cpr at zero"},
        {"empty image", [] { return Font_LoadPadded(FakeImage(0, 64), 8, 8, 32, 4); },
         "Texture size is 0"},
        {"descending list", [] { return Font_LoadSelective(FakeImage(64, 64), 8, 8, 4, "ba"); },
         "ascending"},
        {"repeated character", [] { return Font_LoadSelective(FakeImage(64, 64), 8, 8, 4, "aab"); },
         "ascending"},
        {"empty list", [] { return Font_LoadSelective(FakeImage(64, 64), 8, 8, 4, ""); },
         "ascending"},
        {"too many glyphs", [] { return Font_Load(FakeImage(1024, 1024), 1, 1, 0); },
         "Font glyph count out of range"},
    };
    // Each case runs in its own assert capture, so a report from one case cannot satisfy another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssertCapture asserts;
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_TRUE(Has(asserts.reports, c.message));
    }
}

TEST(FontLayout, SelectiveBelowSpaceAssertsAndGoesOn) {
    AssertCapture asserts;
    // Codes below space raise an assert but the font is still made, with 2 entries for the two
    // codes.
    Font* font = Font_LoadSelective(FakeImage(32, 8), 8, 8, 4, "\x10\x11");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(Has(asserts.reports, "First character must be space or bigger"));
    EXPECT_EQ(font->characterCount, 2);
}

TEST(FontLayout, RebindReusesTheCoordinatesAndRefusesToGrow) {
    Font* font = Font_Load(FakeImage(128, 64), 8, 8, 32);
    // The coordinate array is kept to show that a later successful bind writes into the same
    // storage.
    vec2* coords = font->tCoords;
    Font_SetSpacingOnce(font, 3.0f, 4.0f);
    {
        AssertCapture asserts;
        // 4 x 4 cells in a 128 x 64 image give 32 columns by 16 rows, 512 glyphs, while the array
        // holds 128; the refused bind leaves size, count and spacing as they were.
        EXPECT_FALSE(_Font_Bind(font, 4, 4, 32)); // needs 512 entries of 128
        EXPECT_TRUE(Has(asserts.reports, "more glyphs than the font holds"));
        EXPECT_EQ(font->characterWidth, 8);
        EXPECT_EQ(font->characterCount, 128);
        EXPECT_FLOAT_EQ(font->spacingX, 3.0f);
    }
    // 16 x 16 cells give 8 columns by 4 rows, 32 glyphs; a successful bind also clears the spacing
    // set for the next print.
    EXPECT_TRUE(_Font_Bind(font, 16, 16, 'A'));
    EXPECT_EQ(font->tCoords, coords);
    EXPECT_EQ(font->characterCount, 32);
    EXPECT_EQ(font->firstCharacter, 'A');
    EXPECT_FLOAT_EQ(font->uvWidth, 0.125f);
    EXPECT_FLOAT_EQ(font->spacingX, 0.0f);
    EXPECT_FLOAT_EQ(font->spacingY, 0.0f);
    vec2 b = _Font_GetTextureCoordinate(font, 'B');
    EXPECT_FLOAT_EQ(b.x, 0.125f);
    // 'B' is glyph 1: column 1 at u 16 / 128 = 0.125, and row 0 with v = 1 - 16 / 64 = 0.75.
    EXPECT_FLOAT_EQ(b.y, 0.75f);

    // With 8-texel-high cells there are 64 / 8 = 8 rows of 2, 16 glyphs, and the aspect is 16 / 8.
    EXPECT_TRUE(_Font_BindPadded(font, 16, 8, 'a', 2)); // 8 rows of 2
    EXPECT_EQ(font->characterCount, 16);
    EXPECT_FLOAT_EQ(font->aspect, 2.0f);
    {
        AssertCapture asserts;
        // The span from 'A' to 'Z' needs 26 entries where 16 are allowed; the next call is refused
        // for its descending order, one report each.
        EXPECT_FALSE(_Font_BindSelective(font, 8, 8, "AZ", 16)); // 26 entries of 16
        EXPECT_FALSE(_Font_BindSelective(font, 8, 8, "ZA", 16));
        EXPECT_EQ(asserts.reports.size(), 2u);
    }
    EXPECT_EQ(font->characterCount, 16);
    EXPECT_TRUE(_Font_BindSelective(font, 8, 8, "AH", 16));
    EXPECT_EQ(font->characterCount, 8);
    // 'H' is the second listed character, so it sits in cell 1 at u 8 / 128.
    EXPECT_FLOAT_EQ(_Font_GetTextureCoordinate(font, 'H').x, 0.0625f);
}

// ---- Printing, read back from the framebuffer ----------------------------

bool Within(const ReadbackBox& ink, int x0, int y0, int x1, int y1) {
    // Box edges are inclusive while the limits are exclusive on the high side, so ink must end
    // before x1 and y1.
    return !ink.Empty() && ink.x0 >= x0 && ink.x1 < x1 && ink.y0 >= y0 && ink.y1 < y1;
}

class FontPrint : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        font = Font_GetDebugFont();
        ASSERT_NE(font, nullptr);
        // Called again before each later print whose ink is measured on its own.
        Readback_Ortho();
    }
    Font* font = nullptr;
};

TEST_F(FontPrint, InkLandsInTheCharacterCells) {
    // At size 16 each cell is 16 pixels, with y growing upwards: A covers x 10 to 26 below y 100,
    // B the next 16 pixels, and C drops one line to y 68 to 84.
    Font_Print(font, 0xFFFFFFFF, 10, 100, 16, "AB\nC");
    EXPECT_TRUE(Within(Readback_LitBox(1, 0, 84, 25, 100), 10, 84, 26, 100));  // A
    EXPECT_TRUE(Within(Readback_LitBox(1, 26, 84, 60, 100), 26, 84, 42, 100)); // B
    EXPECT_TRUE(Within(Readback_LitBox(1, 0, 60, 60, 83), 10, 68, 26, 84));    // C
    EXPECT_TRUE(Within(Readback_LitBox(1), 10, 68, 42, 100));
    // Printing must leave texturing and alpha testing switched off again.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // Ink takes the colour; the background stays transparent.
    Readback_Ortho();
    // The colour's own alpha is 0, yet the ink still shows in the colour's green.
    Font_Print(font, 0x00FF0000, 10, 100, 16, "H");
    EXPECT_EQ(TestGL_Pixel(12, 90), 0x00FF00FFu); // the left stem of H
    EXPECT_EQ(TestGL_Pixel(10, 90), 0x000000FFu); // the gap column
}

TEST_F(FontPrint, AlignmentMovesTheBlock) {
    // Four H at size 8 make a block 32 wide and 8 high, the reference for every case below.
    Font_Print(font, 0xFFFFFFFF, 200, 200, 8, "HHHH");
    ReadbackBox start = Readback_LitBox(1);
    struct {
        uint32_t alignX, alignY;
        int dx, dy;
    } cases[] = {
        {AlignCenter, AlignStart, -16, 0},
        {AlignEnd, AlignStart, -32, 0},
        {AlignStart, AlignCenter, 0, 4},
        {AlignStart, AlignEnd, 0, 8},
        {0x1234, 0, 0, 0},
        {AlignEnd, AlignEnd, -32, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignX << " " << c.alignY);
        Readback_Ortho();
        Font_PrintAligned(font, 0xFFFFFFFF, 200, 200, 8, c.alignX, c.alignY, "HHHH");
        ReadbackBox b = Readback_LitBox(1);
        EXPECT_EQ(b.x0, start.x0 + c.dx);
        EXPECT_EQ(b.y1, start.y1 + c.dy);
    }
    // The line limit does not move a centred text typed out under it.
    Readback_Ortho();
    // The centring offset is still taken from the full text, so x0 moves by -16 even though only
    // one H is drawn.
    Font_SetLineLimitOnce(1);
    Font_PrintAligned(font, 0xFFFFFFFF, 200, 200, 8, AlignCenter, AlignStart, "HHHH");
    EXPECT_EQ(Readback_LitBox(1).x0, start.x0 - 16);
}

TEST_F(FontPrint, LineLimitAppliesToTheNextPrintOnly) {
    // Only three of the five H are drawn, so the ink ends before x 24; the next print is unlimited
    // again and reaches past 32.
    Font_SetLineLimitOnce(3);
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "HHHHH");
    EXPECT_TRUE(Within(Readback_LitBox(1), 0, 92, 24, 100));
    Readback_Ortho();
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "HHHHH");
    EXPECT_GE(Readback_LitBox(1).x1, 32);

    Readback_Ortho();
    // A limit of 0 draws nothing at all.
    Font_SetLineLimitOnce(0);
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "HHHHH");
    EXPECT_TRUE(Readback_LitBox(1).Empty());

    Readback_Ortho();
    // The newline uses up one of the two counts, so only A is drawn.
    Font_SetLineLimitOnce(2); // "A", newline: B is not reached
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "A\nB");
    EXPECT_TRUE(Within(Readback_LitBox(1), 0, 92, 8, 100));

    // An empty print consumes the limit and the spacing too.
    Font_SetLineLimitOnce(0);
    Font_SetSpacingOnce(font, 5.0f, 5.0f);
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "");
    EXPECT_FLOAT_EQ(font->spacingX, 0.0f);
    Readback_Ortho();
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "H");
    EXPECT_FALSE(Readback_LitBox(1).Empty());
}

TEST_F(FontPrint, SpacingAppliesToTheNextPrintOnly) {
    Font_SetSpacingOnce(font, 2.0f, 3.0f);
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "H\nHH");
    EXPECT_EQ(Readback_LitBox(1, 0, 0, 639, 479).x1, 10 + 5); // second H of line 2 at x 10
    EXPECT_EQ(Readback_LitBox(1, 0, 0, 639, 479).y0, 100 - 8 - 3 - 7);
    Readback_Ortho();
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "H\nHH");
    // The same text without spacing: ink ends at 8 + 5 = 13 and reaches down to 85.
    EXPECT_EQ(Readback_LitBox(1).x1, 8 + 5);
    EXPECT_EQ(Readback_LitBox(1).y0, 100 - 8 - 7);
}

TEST_F(FontPrint, CodesOutsideTheFontDrawNothingButAdvance) {
    // Code 1 lies below the first character and 0xC8 lies past the last (160); each still advances
    // one 8-pixel cell, so H starts at 16, and its ink runs from 17 to 21.
    Font_Print(font, 0xFFFFFFFF, 0, 100, 8, "\x01\xC8H");
    ReadbackBox b = Readback_LitBox(1);
    EXPECT_EQ(b.x0, 16 + 1);
    EXPECT_EQ(b.x1, 16 + 5);
}

TEST_F(FontPrint, IconsAndFormattedText) {
    // A centred 16-pixel icon at (100, 100) occupies the cell from 92 to 108 on both axes.
    Font_Icon(font, 0xFFFFFFFF, 100, 100, 16, AlignCenter, AlignCenter, IconArrowUp);
    ReadbackBox b = Readback_LitBox(1);
    EXPECT_TRUE(Within(b, 92, 92, 108, 108));
    EXPECT_EQ(b.x1 - b.x0, 15); // the arrow fills its cell's width
    Font_SetLineLimitOnce(0);
    Font_Icon(font, 0xFFFFFFFF, 300, 100, 8, AlignStart, AlignStart, IconStar);
    EXPECT_FALSE(Readback_LitBox(1, 300, 92, 307, 99).Empty()) << "icons ignore the line limit";
    // The limit of 0 was not used by the icon, so an empty print is needed to clear it before the
    // next print.
    Font_Print(font, 0xFFFFFFFF, 0, 0, 8, ""); // consume it

    Readback_Ortho();
    Font_Printf(font, 0xFFFFFFFF, 0, 100, 8, "%d%s", 7, "H");
    EXPECT_TRUE(Within(Readback_LitBox(1), 0, 92, 16, 100));
    // The formatted text is kept in the shared buffer, here the two characters "7H".
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "7H");

    std::string wide(300, 'x');
    Readback_Ortho();
    Font_PrintfAligned(font, 0xFFFFFFFF, 0, 100, 1, AlignStart, AlignStart, "%s", wide.c_str());
    // The 300 characters are cut to 255 in the buffer.
    EXPECT_EQ(strlen(ruvo_GetPrintfBuffer()), 255u);

    Readback_Ortho();
    glTranslatef(50, 60, 0);
    // The text is placed at the current origin, moved here to (50, 60); end alignment on y puts
    // the block above it, from 60 to 68.
    Font_PrintfOrigo(font, 0xFFFFFFFF, 8, AlignStart, AlignEnd, "H");
    EXPECT_TRUE(Within(Readback_LitBox(1), 50, 60, 58, 68));
}

TEST_F(FontPrint, Draw2DTextPrintsOneDebugFontLine) {
    // The colour's alpha byte is 0, but the pixel read back is opaque yellow.
    Draw2D_Text(10, 100, "HH", 0xFFFF0000); // alpha 0 still draws
    EXPECT_TRUE(Within(Readback_LitBox(1), 10, 92, 26, 100));
    EXPECT_EQ(TestGL_Pixel(11, 95), 0xFFFF00FFu);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    Readback_Ortho();
    Draw2D_TextV2f(vec2{10.9f, 100.7f}, "HH", 0xFFFFFFFF);
    EXPECT_TRUE(Within(Readback_LitBox(1), 10, 92, 26, 100));
    // The position's fractions are dropped: the origin becomes x 10, and H ink starts one pixel
    // in, at 11.
    EXPECT_EQ(Readback_LitBox(1).x0, 11);
}

// ---- The debug font's picture ---------------------------------------------

std::vector<int> Cell(int code) {
    // The sheet is 128 pixels wide with 16 cells of 8 per row, top row first; code 65 gives glyph
    // 33, x0 8, y0 16.
    int g = code - 32, x0 = g % 16 * 8, y0 = g / 16 * 8;
    std::vector<int> cell;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) cell.push_back(header_data[(y0 + y) * 128 + x0 + x]);
    return cell;
}

TEST(DebugFontPicture, EveryGlyphIsDrawnAndDistinct) {
    EXPECT_EQ(std::vector<unsigned char>(header_data_cmap, header_data_cmap + 6),
              (std::vector<unsigned char>{0, 0, 0, 255, 255, 255}));
    // Every entry of the pixel table must be 0 or 1, so counting 1s counts lit pixels.
    for (unsigned char index : header_data) ASSERT_LE(index, 1);
    std::vector<int> space = Cell(32);
    EXPECT_EQ(std::count(space.begin(), space.end(), 1), 0);
    std::set<std::vector<int>> seen;
    // Each code from 33 to 159 must light at least one pixel, and no two of them may share a
    // picture.
    for (int code = 33; code < 160; code++) {
        std::vector<int> cell = Cell(code);
        EXPECT_GT(std::count(cell.begin(), cell.end(), 1), 0) << "code " << code << " is empty";
        EXPECT_TRUE(seen.insert(cell).second) << "code " << code << " repeats a glyph";
    }
    // Text characters keep the last column free as the gap.
    for (int code = 33; code < 127; code++) {
        std::vector<int> cell = Cell(code);
        for (int y = 0; y < 8; y++)
            EXPECT_EQ(cell[y * 8 + 7], 0) << "code " << code << " touches its neighbour";
    }
    // 127 is a small dot in the middle.
    std::vector<int> dot = Cell(127);
    // At most 4 lit pixels, including the one at row 3, column 3.
    EXPECT_LE(std::count(dot.begin(), dot.end(), 1), 4);
    EXPECT_EQ(dot[3 * 8 + 3], 1);
}

TEST(DebugFontPicture, TextureHasTransparentBackground) {
    REQUIRE_GL();
    Font* font = Font_GetDebugFont();
    // Repeated calls hand back the same font.
    EXPECT_EQ(Font_GetDebugFont(), font);
    EXPECT_EQ(font->fontImage->width, 128);
    EXPECT_EQ(font->fontImage->format, 3);
    std::vector<uint8_t> texels(128 * 64 * 4);
    glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
    // Rows are packed with no padding, so each texel sits at (j * 128 + i) * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int j = 0; j < 64; j++)
        for (int i = 0; i < 128; i++) {
            const uint8_t* t = &texels[(j * 128 + i) * 4];
            // GL row 0 is the bottom of the texture, while the table's row 0 is the top, hence 63
            // - j.
            int ink = header_data[(63 - j) * 128 + i];
            ASSERT_EQ(t[3], ink ? 255 : 0) << i << ", " << j;
            ASSERT_EQ(t[0], ink ? 255 : 0) << i << ", " << j;
        }
}

// Pictures to look at: with RUVO_PICTURE_DIR set, the sheet and captions go
// there as PNG files.
TEST(DebugFontPicture, WritesPicturesWhenAsked) {
    const char* dir = getenv("RUVO_PICTURE_DIR");
    // An unset or empty variable skips the test, so ordinary runs write no files.
    if (!dir || !*dir) GTEST_SKIP() << "RUVO_PICTURE_DIR not set";
    REQUIRE_GL();
    Font* font = Font_GetDebugFont();
    Readback_Ortho();
    // The sheet at 4 x, with a faint grid of its cells.
    for (int code = 32; code < 160; code++) {
        int g = code - 32;
        // Each cell is drawn 32 pixels square, 16 per row from x 64, rows stepping down from y
        // 470.
        float x = 64 + g % 16 * 32, y = 470 - g / 16 * 32;
        glColor3f(0.15f, 0.15f, 0.2f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(x, y), glVertex2f(x + 32, y), glVertex2f(x + 32, y - 32), glVertex2f(x, y - 32);
        glEnd();
        Font_Icon(font, 0xFFFFFFFF, x, y, 32, AlignStart, AlignStart, (IconSymbol)code);
    }
    Font_Print(font, 0xFFD040FF, 4, 200, 8,
               "The quick brown fox jumps over the lazy dog 0123456789");
    Font_Print(font, 0x80C0FFFF, 4, 188, 8,
               "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG !?.,:;()[]");
    // The whole 640 x 480 frame is read back and saved as one picture.
    std::vector<uint8_t> px = TestGL_ReadPixels(0, 0, 640, 480);
    ASSERT_TRUE(TestGL_WritePNG(std::string(dir) + "/font_sheet.png", px, 640, 480));

    Readback_Ortho();
    Font_Print(font, 0xFFFFFFFF, 10, 470, 32, "HALCYRA racing");
    Font_Print(font, 0x40FFC0FF, 10, 430, 20, "Neon grid, sector 7");
    Font_Print(font, 0xFFB0D0FF, 10, 400, 32, "Jumpgate: 0.95 g/q;\nWarp @ 12:45 #1 ~ok~");
    Font_Print(font, 0xFFFF60FF, 10, 320, 24, "{brackets} [test] <a|b> $5 & 30%");
    // Icons 128 to 143 on one row and 144 to 159 on the next, each 38 pixels apart.
    for (int i = 0; i < 16; i++)
        Font_Icon(font, 0xFF8040FF, 10 + i * 38, 250, 32, AlignStart, AlignStart,
                  (IconSymbol)(128 + i));
    for (int i = 0; i < 16; i++)
        Font_Icon(font, 0x40C0FFFF, 10 + i * 38, 210, 32, AlignStart, AlignStart,
                  (IconSymbol)(144 + i));
    px = TestGL_ReadPixels(0, 0, 640, 480);
    ASSERT_TRUE(TestGL_WritePNG(std::string(dir) + "/font_captions.png", px, 640, 480));
}

} // namespace
