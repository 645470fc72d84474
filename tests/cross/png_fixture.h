// PNG fixtures written by the tests themselves through libpng: a small
// description of the file (colour type, bit depth, raw samples, palette,
// transparency) and the 8-bit texel the decoder should make of each pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Describes one file. samples holds one value per channel per pixel, and for palette files those
// values are palette indices. The defaults are a 1 x 1, 8-bit RGBA picture.
struct PNGFixture {
    int width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<uint16_t> samples; // file order, top row first, channels interleaved
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS of a palette file
    bool colorKey = false;             // tRNS of a grey or RGB file
    png_color_16 key = {};
};

// Gives the samples per pixel as stored in the file, where a palette pixel is one index. RGBA and
// any unlisted type fall to 4.
inline int PNGFixture_Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        default: return 4;
    }
}

// A deterministic picture that uses the whole sample range of the depth.
inline PNGFixture PNGFixture_Make(int width, int height, int colorType, int bitDepth) {
    PNGFixture f;
    f.width = width;
    f.height = height;
    f.colorType = colorType;
    f.bitDepth = bitDepth;
    int channels = PNGFixture_Channels(colorType);
    // range is the number of values one sample can take, for example 16 at depth 4. A palette gets
    // exactly range entries, so every possible index has a colour; at depth 8 the entry arithmetic
    // wraps inside png_byte.
    uint32_t range = 1u << bitDepth;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i < range; i++)
            f.palette.push_back(
                png_color{(png_byte)(i * 37 + 1), (png_byte)(i * 11 + 2), (png_byte)(255 - i * 5)});
    }
    // The multiplier 2851 is odd, so the product spreads samples over 0 to range - 1. For example,
    // at depth 2, pixel (0, 0) channel 0 gives 3 * 2851 = 8553, and 8553 % 4 = 1.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++)
                f.samples.push_back(
                    (uint16_t)(((uint32_t)(x * 7 + y * 13 + c * 5 + 3) * 2851u) % range));
    return f;
}

inline bool PNGFixture_Write(const std::string& path, const PNGFixture& f) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The handler frees the structs, closes the file
    // and returns false, so the jump point must be set before the first call that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS are written only when the fixture carries them. A colour key uses tRNS with no
    // alpha table.
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), (int)f.palette.size());
    if (!f.paletteAlpha.empty())
        png_set_tRNS(png, info, f.paletteAlpha.data(), (int)f.paletteAlpha.size(), nullptr);
    if (f.colorKey) png_set_tRNS(png, info, nullptr, 0, &f.key);
    png_write_info(png, info);
    int channels = PNGFixture_Channels(f.colorType);
    // The row size rounds up to whole bytes. For example, width 5, 1 channel at depth 2 gives (10
    // + 7) / 8 = 2 bytes.
    size_t rowBytes = ((size_t)f.width * channels * f.bitDepth + 7) / 8;
    std::vector<png_byte> row(rowBytes);
    for (int y = 0; y < f.height; y++) {
        // The row must be zeroed first, because sub-byte samples are ORed into it.
        std::fill(row.begin(), row.end(), 0);
        for (int i = 0; i < f.width * channels; i++) {
            uint16_t s = f.samples[(size_t)y * f.width * channels + i];
            // 16-bit samples are written big-endian, high byte first.
            if (f.bitDepth == 16) {
                row[i * 2] = (png_byte)(s >> 8);
                row[i * 2 + 1] = (png_byte)s;
            } else if (f.bitDepth == 8) {
                row[i] = (png_byte)s;
            } else {
                int bit = i * f.bitDepth;
                // Packs samples from the most significant bit down. At depth 2, sample 1 starts at
                // bit 2 and is shifted left by 8 - 2 - 2 = 4.
                row[bit / 8] |= (png_byte)(s << (8 - f.bitDepth - bit % 8));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}

// The decoded 8-bit channels of pixel (x, y), y counted from the file's top row.
inline std::vector<uint8_t> PNGFixture_Expected(const PNGFixture& f, int x, int y) {
    int channels = PNGFixture_Channels(f.colorType);
    const uint16_t* s = &f.samples[((size_t)y * f.width + x) * channels];
    auto to8 = [&](uint16_t v) -> uint8_t {
        if (f.bitDepth == 16) return (uint8_t)(v >> 8);
        if (f.bitDepth == 8) return (uint8_t)v;
        // 16 bits keep the high byte, and depths below 8 scale to 0-255. For example, depth 2,
        // value 1 gives 1 * 255 / 3 = 85.
        return (uint8_t)(v * 255 / ((1 << f.bitDepth) - 1));
    };
    std::vector<uint8_t> out;
    if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        const png_color& c = f.palette[s[0]];
        out = {c.red, c.green, c.blue};
        // Alpha is added only when tRNS exists. Indices past the end of the tRNS table are opaque.
        if (!f.paletteAlpha.empty())
            out.push_back(s[0] < f.paletteAlpha.size() ? f.paletteAlpha[s[0]] : 255);
        return out;
    }
    for (int c = 0; c < channels; c++) out.push_back(to8(s[c]));
    if (f.colorKey) {
        // The key is compared with the raw samples, not the 8-bit values: grey uses key.gray and
        // RGB uses all three components. A match gives alpha 0, anything else 255.
        bool match = f.colorType == PNG_COLOR_TYPE_GRAY
                         ? s[0] == f.key.gray
                         : s[0] == f.key.red && s[1] == f.key.green && s[2] == f.key.blue;
        out.push_back(match ? 0 : 255);
    }
    return out;
}
