/*
 * Checks the asset manager's loadedBytes counter for images, PNG files, fonts and sprites loaded
 * from PNG fixtures that are written to a temporary directory under a GL context. Each load runs
 * inside Counted, which measures only the change in the shared counter, so whatever earlier tests
 * loaded does not matter. Images count four bytes a texel whatever the file stores, and PNG files
 * count their own channels. Fonts count their image plus eight bytes a character. Failed loads
 * count nothing beyond a picture already read, and AssertCapture scopes collect the assertions
 * those loads raise.
 */
#include "cross/png_fixture.h"
#include "support/test_support.h"

#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-log.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <fstream>

namespace {

class Assets : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display the whole fixture is skipped rather than failed.
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        dir = TestPath_TempDir("assets_test");
    }
    std::string Picture(const std::string& name, int width, int height, int colorType) {
        std::string path = dir + "/" + name;
        // A failed write is recorded, but the path is still returned, so the load that follows
        // fails as well.
        EXPECT_TRUE(PNGFixture_Write(path, PNGFixture_Make(width, height, colorType, 8)));
        return path;
    }
    // Bytes the counter gained while running f.
    template <typename F> int64_t Counted(F f) {
        int64_t before = ruvo_GetAssetManager()->loadedBytes;
        f();
        return ruvo_GetAssetManager()->loadedBytes - before;
    }
    std::string dir;
};

TEST_F(Assets, ImagesCountFourBytesPerTexel) {
    std::string path = Picture("rgb.png", 64, 32, PNG_COLOR_TYPE_RGB);
    Image* image = nullptr;
    // An RGB file still counts 64 × 32 × 4 = 8192, four bytes a texel.
    EXPECT_EQ(Counted([&] { image = ruvo_LoadImage(path.c_str(), 0); }), 8192);
    EXPECT_EQ(image->width, 64);

    AssertCapture asserts;
    EXPECT_EQ(Counted([&] { image = ruvo_LoadImage((dir + "/missing.png").c_str(), 0); }), 0);
    ASSERT_NE(image, nullptr);
    // A missing file still returns an image flagged as fallback, yet adds nothing to the counter.
    EXPECT_TRUE(image->fallback) << "the checkerboard stands in";

    std::string broken = dir + "/broken.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(broken) << "not a png";
    EXPECT_EQ(Counted([&] { image = ruvo_LoadImage(broken.c_str(), 0); }), 0);
}

TEST_F(Assets, PNGFilesCountTheirTexelBytes) {
    std::string path = Picture("ga.png", 64, 32, PNG_COLOR_TYPE_GRAY_ALPHA);
    PNGFile* png = nullptr;
    // A PNG counts its own channel bytes: gray plus alpha gives 64 × 32 × 2 = 4096.
    EXPECT_EQ(Counted([&] { png = ruvo_LoadPNG(path.c_str()); }), 64 * 32 * 2);
    ASSERT_NE(png, nullptr);
    Image* image = nullptr;
    // Turning an already counted PNG into an image adds nothing more.
    EXPECT_EQ(Counted([&] { image = ruvo_LoadImagePNG(png, 0); }), 0);
    EXPECT_EQ(image->width, 64);
    PNG_DeleteData(png);
    free(png);

    AssertCapture asserts;
    EXPECT_EQ(Counted([&] { png = ruvo_LoadPNG((dir + "/missing.png").c_str()); }), 0);
    EXPECT_EQ(png, nullptr);
}

TEST_F(Assets, FontsCountTheirImageAndGlyphs) {
    std::string sheet = Picture("sheet.png", 128, 64, PNG_COLOR_TYPE_RGBA);
    Font* font = nullptr;
    // The 128 × 64 sheet holds 16 × 8 = 128 cells of 8 × 8, so this counts 32768 for the image and
    // 128 × 8 = 1024 for the glyphs.
    EXPECT_EQ(Counted([&] { font = ruvo_LoadFont(sheet.c_str(), 8, 8, 32); }),
              128 * 64 * 4 + 128 * 8);
    ASSERT_NE(font, nullptr);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    // This load leaves the nearest filter on the font's texture; the custom load below leaves
    // linear.
    EXPECT_EQ(filter, GL_NEAREST);

    EXPECT_EQ(Counted([&] { font = ruvo_LoadFontCustom(sheet.c_str(), 8, 8, 'a', 4); }),
              128 * 64 * 4 + 8 * 4 * 8);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->characterCount, 32);
    glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);

    EXPECT_EQ(Counted([&] { font = ruvo_LoadFontCustom(sheet.c_str(), 8, 8, 4, " 09"); }),
              128 * 64 * 4 + 26 * 8);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->firstCharacter, ' ');

    // A refused font adds only its image.
    AssertCapture asserts;
    // A zero glyph width is refused after the sheet is read, so only the 32768 image bytes stay
    // counted.
    EXPECT_EQ(Counted([&] { font = ruvo_LoadFont(sheet.c_str(), 0, 8, 32); }), 128 * 64 * 4);
    EXPECT_EQ(font, nullptr);
}

TEST_F(Assets, SpritesWhoseFramesDoNotFitTheirFileAreRefused) {
    std::string path = Picture("frames.png", 64, 16, PNG_COLOR_TYPE_RGBA);
    Sprite* sprite = nullptr;
    EXPECT_EQ(Counted([&] { sprite = ruvo_LoadSprite(path.c_str(), 32, 16); }),
              64 * 16 * 4 + 2 * 8);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->sheet, nullptr);
    EXPECT_EQ(sprite->sheet->firstCharacter, 0);
    EXPECT_EQ(Sprite_GetWidth(sprite), 32);

    // A missing file (the 8 x 8 checkerboard stands in) and frames larger than
    // the picture: null and an error line, no sheet counted, and no assertion
    // from the font, which never sees such a sheet.
    const struct {
        std::string path;
        int width, height;
        std::string line;
    } cases[] = {
        {dir + "/missing.png", 32, 16,
         "Sprite " + dir +
             "/missing.png refused: frames of 32 x 16 do not fit its sheet of 8 x 8\n"},
        {path, 65, 16,
         "Sprite " + path + " refused: frames of 65 x 16 do not fit its sheet of 64 x 16\n"},
        {path, 32, 17,
         "Sprite " + path + " refused: frames of 32 x 17 do not fit its sheet of 64 x 16\n"},
        {path, 0, 16,
         "Sprite " + path + " refused: frames of 0 x 16 do not fit its sheet of 64 x 16\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        AssertCapture asserts;
        int level = Log_GetLevel();
        // Level 3 is set only around the load so that the refusal line reaches the capture; the
        // earlier level is then restored.
        Log_SetLevel(3);
        LogCapture log;
        int64_t counted = Counted(
            [&] { sprite = ruvo_LoadSprite(c.path.c_str(), (int16_t)c.width, (int16_t)c.height); });
        Log_SetLevel(level);
        EXPECT_EQ(sprite, nullptr);
        EXPECT_NE(log.text.find(c.line), std::string::npos) << log.text;
        // The existing file counts its 4096 picture bytes; the missing one counts nothing.
        EXPECT_EQ(counted, c.path == path ? 64 * 16 * 4 : 0) << "the picture alone";
        for (const std::string& report : asserts.reports)
            EXPECT_EQ(report.find("ruvo-font"), std::string::npos) << report;
    }
}

TEST(AssetCounter, AmountsAndReport) {
    // The counter starts at 99, so Init visibly resets it to 0.
    AssetManager manager = {99};
    AssetManager_Init(&manager);
    EXPECT_EQ(manager.loadedBytes, 0);
    PNGFile png = {1024, 1024, 4, 6, nullptr};
    AssetManager_LoadPNG(&manager, &png);
    // 1024 × 1024 × 4 = 4194304.
    EXPECT_EQ(manager.loadedBytes, 4194304);
    Image image = {1.0f, {1, 1, 1, 1}, 64, 32, 0, 0, false};
    AssetManager_LoadImage(&manager, &image);
    EXPECT_EQ(manager.loadedBytes, 4194304 + 8192);
    Font font = {};
    font.characterCount = 128;
    AssetManager_LoadFont(&manager, &font);
    // 128 characters × 8 bytes adds 1024.
    EXPECT_EQ(manager.loadedBytes, 4194304 + 8192 + 1024);
}

} // namespace
