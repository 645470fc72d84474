// PNG files with ancillary chunks: the decoder reads only the chunks it needs,
// so text and profile chunks change nothing, whatever length they claim, and
// the transparency chunk still gives alpha. Also replays the inputs the PNG
// fuzz target found (fuzz/regressions/png_fuzz).
#include "cross/png_fixture.h"
#include "support/test_support.h"

#include "ruvo/ruvo-png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Be32(uint32_t v) {
    return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// A chunk with its length and CRC; `length` overrides the stored length.
std::string Chunk(const std::string& type, const std::string& data, int64_t length = -1) {
    std::string body = type + data;
    uLong crc = crc32(0, (const Bytef*)body.data(), (uInt)body.size());
    return Be32(length < 0 ? (uint32_t)data.size() : (uint32_t)length) + body + Be32((uint32_t)crc);
}

// The file with extra chunks right after its IHDR chunk (signature 8 bytes,
// IHDR 25).
std::string AfterHeader(const std::string& png, const std::string& chunks) {
    return png.substr(0, 33) + chunks + png.substr(33);
}

class PNGChunks : public ::testing::Test {
  protected:
    void SetUp() override { dir = TestPath_TempDir("png_chunks_test"); }
    std::string Save(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir;
};

TEST_F(PNGChunks, TextAndProfileChunksChangeNothingAndTransparencyStays) {
    PNGFixture f = PNGFixture_Make(4, 2, PNG_COLOR_TYPE_PALETTE, 4);
    f.paletteAlpha = {0, 64, 128};
    std::string plain = dir + "/plain.png";
    ASSERT_TRUE(PNGFixture_Write(plain, f));
    std::string extra = Chunk("tEXt", std::string("Comment\0made by hand", 20)) +
                        Chunk("zTXt", std::string("Title\0\0not really compressed", 28)) +
                        Chunk("iTXt", std::string("Author\0\0\0\0\0someone", 17)) +
                        Chunk("iCCP", std::string("profile\0\0\x78\x9c garbage", 18)) +
                        Chunk("sPLT", std::string("x\0\x08", 3)) + Chunk("eXIf", "MM");
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain", ReadAll(plain)},
        {"with_text", AfterHeader(ReadAll(plain), extra)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PNGFile* png = PNG_ReadFile(Save(std::string(c.name) + ".png", c.bytes).c_str());
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->colorType, 6);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++) {
                const uint8_t* got = png->texels + ((1 - y) * 4 + x) * 4;
                EXPECT_EQ(std::vector<uint8_t>(got, got + 4), PNGFixture_Expected(f, x, y));
            }
        PNG_DeleteData(png);
        free(png);
    }
}

// A text chunk whose length runs far past the end of the file fails at the
// end of the data, without first allocating the 1.3 GB it claims. The child
// process prints glibc's allocation peak (largest mapped total), which the
// sanitizer build does not keep.
TEST_F(PNGChunks, ChunkLongerThanTheFileFailsWithoutAllocatingItsLength) {
    std::string path = dir + "/whole.png";
    ASSERT_TRUE(PNGFixture_Write(path, PNGFixture_Make(2, 2, PNG_COLOR_TYPE_RGB, 8)));
    std::string bytes = AfterHeader(ReadAll(path), Chunk("iTXt", "short", 0x4dffff0a));
    std::string damaged = Save("long_text.png", bytes);
#ifdef RUVO_SANITIZE_BUILD
    GTEST_SKIP() << "glibc keeps no allocation statistics under AddressSanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool failed = PNG_ReadFile(damaged.c_str()) == nullptr;
            malloc_stats();
            exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "max mmap bytes *= *[0-9]{1,9}\n");
}

TEST_F(PNGChunks, FuzzRegressionInputsFailOrDecode) {
    std::string folder = TestPath_Source("fuzz/regressions/png_fuzz");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        files++;
        PNGFile* png = PNG_ReadFile(entry.path().c_str());
        if (!png) continue;
        EXPECT_GE(png->width, 1);
        EXPECT_LE(png->width, 1024);
        EXPECT_GE(png->height, 1);
        EXPECT_LE(png->height, 1024);
        PNG_DeleteData(png);
        free(png);
    }
    EXPECT_GT(files, 0);
}

} // namespace
