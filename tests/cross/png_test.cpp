/*
 * Tests the engine's PNG reader against files that png_fixture.h writes through libpng, and its
 * pixel and OpenGL-format helpers against hand-built PNGFile records. Each decode test builds a
 * PNGFixture, writes it into a per-test temporary directory and reads it back. It then compares
 * every texel with PNGFixture_Expected, remembering that the reader stores rows bottom row first.
 * LogCapture and AssertCapture collect the reader's log lines and assert reports, so tests can
 * check exact messages as well as results. The fixture raises the log level for each test and
 * restores it in TearDown, so later tests are not flooded.
 */
#include "cross/png_fixture.h"
#include "support/test_support.h"

#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Every log level lets its lines through while a test runs.
class PNGTest : public ::testing::Test {
  protected:
    // Level 3 lets the reader's progress lines reach LogCapture; the exact-text checks below
    // depend on it.
    void SetUp() override {
        Log_SetLevel(3);
        dir = TestPath_TempDir("png_test");
    }
    void TearDown() override { Log_SetLevel(1); }
    // Uses EXPECT rather than ASSERT because it returns a value; if the write fails, the read that
    // follows fails with it.
    std::string Write(const std::string& name, const PNGFixture& f) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(PNGFixture_Write(path, f));
        return path;
    }
    std::string dir;
};

// decodedType and bytesPerPixel are what the reader reports after expanding to 8 bits. For
// example, grey with a colour key becomes grey-alpha (4, 2), and a palette becomes RGB (2, 3), or
// RGBA (6, 4) when it has alpha.
struct LayoutCase {
    const char* name;
    int colorType, bitDepth;
    int transparency; // 0 none, 1 palette alpha or colour key
    int decodedType, bytesPerPixel;
};

const LayoutCase kLayouts[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, 0, 0, 1},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, 0, 0, 1},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, 0, 0, 1},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, 0, 0, 1},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, 0, 0, 1},
    {"grey2_key", PNG_COLOR_TYPE_GRAY, 2, 1, 4, 2},
    {"grey16_key", PNG_COLOR_TYPE_GRAY, 16, 1, 4, 2},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, 0, 2, 3},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, 0, 2, 3},
    {"rgb8_key", PNG_COLOR_TYPE_RGB, 8, 1, 6, 4},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, 0, 2, 3},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, 0, 2, 3},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 0, 2, 3},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 0, 2, 3},
    {"palette4_alpha", PNG_COLOR_TYPE_PALETTE, 4, 1, 6, 4},
    {"palette8_alpha", PNG_COLOR_TYPE_PALETTE, 8, 1, 6, 4},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, 4, 2},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 0, 4, 2},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8, 0, 6, 4},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16, 0, 6, 4},
};

// Every colour type and depth decodes to its 8-bit layout, every pixel to
// the expected channels, rows bottom row first.
TEST_F(PNGTest, DecodesEveryColourTypeAndDepthBottomRowFirst) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        PNGFixture f = PNGFixture_Make(5, 3, c.colorType, c.bitDepth);
        // Only three alpha entries, so PNGFixture_Expected gives index 3 and above an alpha of
        // 255.
        if (c.transparency && c.colorType == PNG_COLOR_TYPE_PALETTE)
            f.paletteAlpha = {0, 64, 128}; // shorter than the palette: the rest are opaque
        if (c.transparency && c.colorType != PNG_COLOR_TYPE_PALETTE) {
            f.colorKey = true;
            // The key takes the raw samples of the file's first pixel, so at least that pixel must
            // come back with alpha 0. Grey files read only key.gray, so also setting key.red is
            // harmless.
            const uint16_t* first = &f.samples[0]; // pixel (0, 0) becomes transparent
            f.key.gray = f.key.red = first[0];
            if (c.colorType == PNG_COLOR_TYPE_RGB) f.key.green = first[1], f.key.blue = first[2];
        }
        PNGFile* png = PNG_ReadFile(Write(std::string(c.name) + ".png", f).c_str());
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->width, 5);
        EXPECT_EQ(png->height, 3);
        EXPECT_EQ(png->colorType, c.decodedType);
        EXPECT_EQ(png->bytesPerPixel, c.bytesPerPixel);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 5; x++) {
                std::vector<uint8_t> want = PNGFixture_Expected(f, x, y);
                ASSERT_EQ((int)want.size(), c.bytesPerPixel);
                // File row y sits in memory row 2 - y. For example, top row y = 0, x = 1 at 4
                // bytes per pixel starts at byte (2 * 5 + 1) * 4 = 44.
                const uint8_t* got = png->texels + ((2 - y) * 5 + x) * c.bytesPerPixel;
                EXPECT_EQ(std::vector<uint8_t>(got, got + c.bytesPerPixel), want)
                    << "pixel " << x << ", " << y;
            }
        }
        if (c.transparency && c.colorType != PNG_COLOR_TYPE_PALETTE) {
            // This is the alpha byte of file pixel (0, 0), the first texel of memory row 2. It
            // checks that the key really hit a pixel rather than relying on the loop alone.
            EXPECT_EQ(png->texels[2 * 5 * c.bytesPerPixel + c.bytesPerPixel - 1], 0);
        }
        // Releasing the data clears texels, and a second release is expected to do nothing. The
        // PNGFile record itself stays the caller's to free.
        PNG_DeleteData(png);
        EXPECT_EQ(png->texels, nullptr);
        PNG_DeleteData(png); // a second release is harmless
        free(png);
    }
}

TEST_F(PNGTest, TwoBitGreyExpandsToFourLevels) {
    PNGFixture f = PNGFixture_Make(4, 1, PNG_COLOR_TYPE_GRAY, 2);
    // Replaces the generated samples with the four levels. The 2-bit values then scale as v * 255
    // / 3, giving 0, 85, 170 and 255.
    f.samples = {0, 1, 2, 3};
    PNGFile* png = PNG_ReadFile(Write("grey2_levels.png", f).c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(png->texels, png->texels + 4),
              (std::vector<uint8_t>{0, 85, 170, 255}));
    PNG_DeleteData(png);
    free(png);
}

TEST_F(PNGTest, RGBAExampleLogsItsProgressAndFirstAndLastRows) {
    PNGFixture f = PNGFixture_Make(256, 256, PNG_COLOR_TYPE_RGBA, 8);
    std::string path = Write("rgba256.png", f);
    LogCapture log;
    PNGFile* png = PNG_ReadFile(path.c_str());
    ASSERT_NE(png, nullptr);
    // The allocation line is width * height * 4 = 256 * 256 * 4 = 262144 bytes, because RGBA keeps
    // 4 bytes per pixel.
    EXPECT_EQ(log.text, "\tColor: RGBA Alpha: NO Bit depth: 8 \n\tSize: 256 x 256\n"
                        "\tAllocating 262144 bytes\nPNG read done\n");
    EXPECT_EQ(png->colorType, 6);
    int stride = 256 * 4;
    // Offset 0 is the bottom-left pixel, offset (height - 1) * stride the top-left.
    EXPECT_EQ(std::vector<uint8_t>(png->texels, png->texels + 4), PNGFixture_Expected(f, 0, 255));
    EXPECT_EQ(std::vector<uint8_t>(png->texels + 255 * stride, png->texels + 255 * stride + 4),
              PNGFixture_Expected(f, 0, 0));
    PNG_DeleteData(png);
    free(png);
}

TEST_F(PNGTest, SizeLimitIs1024) {
    // Colour type 0 is 8-bit grey. 1024 in each direction is accepted, and 1025 is refused.
    PNGFile* big = PNG_ReadFile(Write("1024.png", PNGFixture_Make(1024, 1024, 0, 8)).c_str());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 1024);
    EXPECT_EQ(big->height, 1024);
    PNG_DeleteData(big);
    free(big);

    std::string path = Write("1025.png", PNGFixture_Make(1025, 1, 0, 8));
    LogCapture log;
    EXPECT_EQ(PNG_ReadFile(path.c_str()), nullptr);
    EXPECT_NE(log.text.find("PNG image too large, max size 1024\n"), std::string::npos);
    // The size check must fail before anything is allocated, so no Allocating line may appear.
    EXPECT_EQ(log.text.find("Allocating"), std::string::npos);
}

TEST_F(PNGTest, BadFilesFailWithAMessage) {
    std::string notPng = dir + "/not.png";
    // Both a text file and an empty file must be refused at the signature, with the same single
    // message.
    std::ofstream(notPng) << "this is not a picture at all";
    std::string empty = dir + "/empty.png";
    std::ofstream(empty).close();
    {
        LogCapture log;
        EXPECT_EQ(PNG_ReadFile(notPng.c_str()), nullptr);
        EXPECT_EQ(log.text, "Invalid PNG data\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(PNG_ReadFile(empty.c_str()), nullptr);
        EXPECT_EQ(log.text, "Invalid PNG data\n");
    }
    // A file cut inside its pixel data fails inside libpng after allocation.
    std::string whole = Write("whole.png", PNGFixture_Make(64, 64, PNG_COLOR_TYPE_RGBA, 8));
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cuts land at 20 bytes (inside IHDR, which ends at byte 33), at 60 bytes, at half the
    // file, and at 13 bytes short of the end. The last one drops the 12-byte IEND chunk and one
    // byte before it. Every cut must fail without reaching the done message.
    for (size_t keep : {size_t(20), size_t(60), bytes.size() / 2, bytes.size() - 13}) {
        SCOPED_TRACE(keep);
        std::string cut = dir + "/cut.png";
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, keep);
        LogCapture log;
        EXPECT_EQ(PNG_ReadFile(cut.c_str()), nullptr);
        EXPECT_EQ(log.text.find("PNG read done"), std::string::npos);
    }
}

TEST_F(PNGTest, MissingFileAssertsOnceAndGivesNull) {
    // AssertCapture records each assert report. A missing file must produce exactly one report,
    // which starts with the reader's source path and line.
    AssertCapture asserts;
    EXPECT_EQ(PNG_ReadFile((dir + "/missing.png").c_str()), nullptr);
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_EQ(asserts.reports[0].rfind("source/cross/ruvo-png:", 0), 0u);
    EXPECT_NE(asserts.reports[0].find("PNG_ReadFile did not find " + dir + "/missing.png\n"),
              std::string::npos);
}

// PNG_GetRGBA packs the channels as R << 24 | G << 16 | B << 8 | A. RGB gets alpha 255, and grey
// is repeated into R, G and B: 128 gives 0x808080FF, and grey-alpha 7, 9 gives 0x07070709.
TEST(PNGTexels, RGBAAndGreyscaleOfEachLayout) {
    uint8_t rgba[] = {10, 20, 30, 40}, rgb[] = {10, 20, 30}, grey[] = {128}, ga[] = {7, 9};
    struct {
        int colorType, bpp;
        uint8_t* texels;
        uint32_t want;
    } cases[] = {
        {6, 4, rgba, 10u << 24 | 20 << 16 | 30 << 8 | 40},
        {2, 3, rgb, 10u << 24 | 20 << 16 | 30 << 8 | 255},
        {0, 1, grey, 0x808080FF},
        {4, 2, ga, 0x07070709},
    };
    for (const auto& c : cases) {
        // The fields are filled in the order width, height, bytes per pixel, colour type, texels.
        PNGFile png = {1, 1, c.bpp, c.colorType, c.texels};
        EXPECT_EQ(PNG_GetRGBA(&png, 0, 0), c.want) << "colour type " << c.colorType;
    }
    PNGFile greyPng = {1, 1, 1, 0, grey};
    // The grey value is divided by 256, so 128 gives 0.5 and 255 gives 255 / 256 = 0.99609375,
    // never 1.
    EXPECT_FLOAT_EQ(PNG_GetGrayscale(&greyPng, 0, 0), 0.5f);
    uint8_t white = 255;
    greyPng.texels = &white;
    EXPECT_FLOAT_EQ(PNG_GetGrayscale(&greyPng, 0, 0), 0.99609375f);

    // Addressing: x + y * width texels, y counted in memory rows.
    uint8_t two[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // In this 2 x 2 RGB picture, pixel (1, 1) starts at (1 + 1 * 2) * 3 = 9, the bytes 10, 11 and
    // 12.
    PNGFile rgbPng = {2, 2, 3, 2, two};
    EXPECT_EQ(PNG_GetRGBA(&rgbPng, 1, 1), 10u << 24 | 11 << 16 | 12 << 8 | 255);
}

// Only colour types 0, 2, 4 and 6 are known. Every other value, including 200 and -1, gives 0
// bytes per pixel and format 0.
TEST(PNGLookups, FormatsByColourType) {
    Log_SetLevel(3);
    struct {
        unsigned colorType;
        int bpp;
        GLenum format, type;
    } cases[] = {
        {0, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {2, 3, GL_RGB, GL_UNSIGNED_BYTE},
        {4, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {6, 4, GL_RGBA, GL_UNSIGNED_BYTE},
        {1, 0, 0, 0},
        {3, 0, 0, 0},
        {5, 0, 0, 0},
        {7, 0, 0, 0},
        {200, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorType);
        LogCapture log;
        EXPECT_EQ(PNG_ColorTypeToBPP((int)c.colorType), c.bpp);
        EXPECT_EQ(PNG_PNGtoGLFormat(c.colorType), c.format);
        EXPECT_EQ(PNG_PNGtoGLInternalFormat(c.colorType), c.type);
        PNGFile png = {1, 1, c.bpp, (int)c.colorType, nullptr};
        EXPECT_EQ(PNG_GetGLFormat(&png), c.format);
        EXPECT_EQ(PNG_GetGLInternalFormat(&png), c.type);
        // Each of the five lookups logs the warning once for an unknown type, so the expected text
        // is five copies.
        std::string warning = c.bpp ? "" : "Unsupported PNG color type\n";
        EXPECT_EQ(log.text, warning + warning + warning + warning + warning);
    }
    EXPECT_EQ(PNG_ColorTypeToBPP(-1), 0);
    Log_SetLevel(1);
}

} // namespace
