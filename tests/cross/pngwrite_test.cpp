#include "support/test_support.h"

#include "ruvo/ruvo-png.h"
#include "ruvo/ruvo-pngwrite.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Distinct bytes for every channel of every pixel, in memory order.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
    std::vector<uint8_t> pixels((size_t)width * height * channels);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i * 37 + 11);
    return pixels;
}

class PNGWriteTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = TestPath_TempDir("pngwrite_test"); }
    std::string dir;
};

// What the engine's reader makes of a written file is what was written, in
// every channel layout and both row orders: the reader holds the bottom row
// first, so a bottom-first picture comes back byte for byte and a top-first
// one with its rows reversed. 5 x 3 has rows of an odd number of bytes.
TEST_F(PNGWriteTest, ReaderGetsBackEveryLayoutInBothRowOrders) {
    const int width = 5, height = 3;
    const int decodedType[5] = {0, 0, 4, 2, 6};
    for (int channels = 1; channels <= 4; channels++)
        for (PNGRowOrder order : {PNGRows_TopFirst, PNGRows_BottomFirst}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, row order " << order);
            const std::vector<uint8_t> pixels = Pattern(width, height, channels);
            const std::string path = dir + "/picture.png";
            ASSERT_TRUE(PNG_WriteFile(path.c_str(), pixels.data(), width, height, channels, order));
            PNGFile* png = PNG_ReadFile(path.c_str());
            ASSERT_NE(png, nullptr);
            EXPECT_EQ(png->width, width);
            EXPECT_EQ(png->height, height);
            EXPECT_EQ(png->colorType, decodedType[channels]);
            const size_t row = (size_t)width * channels;
            for (int y = 0; y < height; y++) {
                const int source = order == PNGRows_BottomFirst ? y : height - 1 - y;
                EXPECT_EQ(0, memcmp(png->texels + y * row, pixels.data() + source * row, row))
                    << "memory row " << y;
            }
            PNG_DeleteData(png);
            free(png);
        }
}

// Pictures larger than the reader takes (the capture writes 1280 x 720 and
// more) are written whole.
TEST_F(PNGWriteTest, WritesPicturesBeyondTheReadersLimit) {
    const int width = 1280, height = 720;
    std::vector<uint8_t> pixels = Pattern(width, height, 3);
    const std::string path = dir + "/wide.png";
    ASSERT_TRUE(PNG_WriteFile(path.c_str(), pixels.data(), width, height, 3, PNGRows_TopFirst));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(image.width, (png_uint_32)width);
    EXPECT_EQ(image.height, (png_uint_32)height);
    EXPECT_TRUE(back == pixels);
}

// Arguments that describe no picture, and paths that take no file, give
// false and leave nothing behind.
TEST_F(PNGWriteTest, RefusesWhatItCannotWriteAndLeavesNoFile) {
    const std::vector<uint8_t> pixels = Pattern(4, 4, 4);
    const std::string path = dir + "/refused.png";
    struct Case {
        const char* what;
        const uint8_t* pixels;
        int width, height, channels;
    } cases[] = {
        {"no width", pixels.data(), 0, 4, 3},
        {"no height", pixels.data(), 4, 0, 3},
        {"negative size", pixels.data(), -4, 4, 3},
        {"no channels", pixels.data(), 4, 4, 0},
        {"five channels", pixels.data(), 4, 4, 5},
        {"no pixels", nullptr, 4, 4, 3},
        {"row beyond int", pixels.data(), 0x40000000, 1, 4},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(
            PNG_WriteFile(path.c_str(), c.pixels, c.width, c.height, c.channels, PNGRows_TopFirst))
            << c.what;
        EXPECT_FALSE(Exists(path)) << c.what;
    }
    EXPECT_FALSE(PNG_WriteFile(nullptr, pixels.data(), 4, 4, 4, PNGRows_TopFirst));
    const std::string missing = dir + "/no/such/dir/x.png";
    EXPECT_FALSE(PNG_WriteFile(missing.c_str(), pixels.data(), 4, 4, 4, PNGRows_TopFirst));
    EXPECT_FALSE(Exists(missing));
    EXPECT_FALSE(PNG_WriteFile(dir.c_str(), pixels.data(), 4, 4, 4, PNGRows_TopFirst));
}

} // namespace
