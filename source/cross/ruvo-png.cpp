// ruvo-png: PNG decoding through libpng into bottom-row-first 8-bit texels.
#include "ruvo/ruvo-png.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-system.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

// Tag passed to the assertion macro when a file cannot be opened.
static const char* kPath = "source/cross/ruvo-png";
// Largest accepted width and height in pixels; at 4 bytes per texel the largest block is 1024 x
// 1024 x 4 = 4 MiB.
static const int32_t kMaxSize = 1024;

// Bytes per texel, GL pixel format and GL pixel type, by decoded colour type.
struct _PNG_Layout {
    // A zero here marks a colour type with no layout, and _PNG_GetLayout tests for it.
    int bytesPerPixel;
    GLenum format;
    GLenum type;
};

// Indexed directly by the PNG colour type after libpng's transforms, which leave only 0, 2, 4 or
// 6; the all-zero rows keep the other indices addressable.
static const _PNG_Layout layouts_[7] = {
    {1, GL_LUMINANCE, GL_UNSIGNED_BYTE},       // 0 grey
    {0, 0, 0},                                 // 1 not a PNG colour type
    {3, GL_RGB, GL_UNSIGNED_BYTE},             // 2 RGB
    {0, 0, 0},                                 // 3 palette: always expanded
    {2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, // 4 grey, alpha
    {0, 0, 0},                                 // 5 not a PNG colour type
    {4, GL_RGBA, GL_UNSIGNED_BYTE},            // 6 RGBA
};

static const _PNG_Layout* _PNG_GetLayout(unsigned int colorType) {
    // The bound test comes first, so indices of 7 and above never read the table.
    if (colorType < 7 && layouts_[colorType].bytesPerPixel != 0) return &layouts_[colorType];
    Log_Warning("Unsupported PNG color type\n");
    return nullptr;
}

int PNG_ColorTypeToBPP(int colorType) {
    // A negative colour type is mapped to 7, which fails the bound test, so it logs the warning
    // and yields 0 like any unknown type.
    const _PNG_Layout* layout = _PNG_GetLayout(colorType < 0 ? 7u : (unsigned)colorType);
    return layout ? layout->bytesPerPixel : 0;
}

GLenum PNG_PNGtoGLFormat(unsigned int colorType) {
    const _PNG_Layout* layout = _PNG_GetLayout(colorType);
    return layout ? layout->format : 0;
}

// Returns the layout's pixel-type column, which is GL_UNSIGNED_BYTE for each supported colour
// type, because the reader strips every file to 8 bits per channel.
GLenum PNG_PNGtoGLInternalFormat(unsigned int colorType) {
    const _PNG_Layout* layout = _PNG_GetLayout(colorType);
    return layout ? layout->type : 0;
}

GLenum PNG_GetGLFormat(const PNGFile* png) {
    return PNG_PNGtoGLFormat((unsigned)png->colorType);
}

GLenum PNG_GetGLInternalFormat(const PNGFile* png) {
    return PNG_PNGtoGLInternalFormat((unsigned)png->colorType);
}

uint8_t* PNG_GetTexels(PNGFile* png) {
    return png->texels;
}

void PNG_DeleteData(PNGFile* png) {
    if (png->texels) {
        free(png->texels);
        png->texels = nullptr;
    }
}

// Texels are packed row after row with no padding, so texel (x, y) starts at (x + y * width) *
// bytesPerPixel, with y counted from the bottom row because the reader stores rows reversed.
// Example: width 10, RGB, (2, 1) starts at byte 36. The index is widened before it is scaled by
// bytes per pixel.
static const uint8_t* _PNG_Texel(const PNGFile* png, int x, int y) {
    int32_t index = x + y * png->width;
    return png->texels + (int64_t)index * png->bytesPerPixel;
}

uint32_t PNG_GetRGBA(const PNGFile* png, int x, int y) {
    const uint8_t* t = _PNG_Texel(png, x, y);
    // Alpha defaults to opaque for types without an alpha byte.
    uint32_t r, g, b, a = 255;
    switch (png->colorType) {
        case 0:
        case 4:
            r = g = b = t[0];
            if (png->colorType == 4) a = t[1];
            break;
        // RGBA sets alpha from the fourth byte and then falls through to read the colour bytes as
        // RGB does.
        case 6: a = t[3]; [[fallthrough]];
        case 2: r = t[0], g = t[1], b = t[2]; break;
        default:
            Log_Warning("Unsupported PNG color type\n");
            r = t[0], g = t[1], b = t[2];
            break;
    }
    // Packed with red in the high byte: grey 128 with no alpha byte gives 0x808080FF.
    return r << 24 | g << 16 | b << 8 | a;
}

float PNG_GetGrayscale(const PNGFile* png, int x, int y) {
    // Divides the first channel by 256, so results run from 0 to 255/256 and 255 maps to about
    // 0.996.
    return _PNG_Texel(png, x, y)[0] / 256.0f;
}

PNGFile* PNG_ReadFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        RUVO_ASSERTF(false, kPath, "PNG_ReadFile did not find %s\n", path);
        return nullptr;
    }
    // The reader never closes the stream, so it is closed here whether decoding succeeded or not.
    PNGFile* png = _PNG_ReadFilePointer(file);
    fclose(file);
    return png;
}

// Logs the file's layout and asks libpng for the expansions that bring every
// file to 8-bit grey, grey-alpha, RGB or RGBA.
static void _PNG_RequestTransforms(png_structp png, png_infop info) {
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    Log_Info("\tColor: ");
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            Log_Info(colorType == PNG_COLOR_TYPE_GRAY ? "grayscale " : "grayscale with alpha ");
            // Grey below 8 bits is widened to one 8-bit sample per pixel.
            if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            break;
        case PNG_COLOR_TYPE_RGB: Log_Info("RGB "); break;
        case PNG_COLOR_TYPE_PALETTE:
            Log_Info("palette ");
            png_set_palette_to_rgb(png);
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA: Log_Info("RGBA "); break;
        default: break;
    }
    Log_Info("Alpha: ");
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        Log_Info("YES ");
        // A tRNS chunk becomes a real alpha channel, so a palette file with transparency decodes
        // as RGBA and grey with a transparent key decodes as grey-alpha.
        png_set_tRNS_to_alpha(png);
    } else {
        Log_Info("NO ");
    }
    Log_Info("Bit depth: ");
    if (bitDepth == 16) {
        Log_Info("16 ");
        // 16-bit samples keep only their high byte, so 0xABCD becomes 0xAB.
        png_set_strip_16(png);
    } else if (bitDepth == 8) {
        Log_InfoF("%d ", bitDepth);
    } else {
        Log_Info("<8 ");
        // Packed sub-byte samples are unpacked to one byte each.
        png_set_packing(png);
    }
    Log_Info("\n");
}

// libpng reports errors by jumping back to the set-jump point; every local
// that changes after it and is read after a jump is volatile.
PNGFile* _PNG_ReadFilePointer(FILE* file) {
    png_byte signature[8] = {};
    // The signature is read by hand so a short or foreign file is rejected before any libpng state
    // exists; png_set_sig_bytes below tells libpng these 8 bytes are already consumed.
    if (fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        Log_Error("Invalid PNG data\n");
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        Log_Error("Failed to create PNG read struct\n");
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        Log_Error("Failed to create PNG info struct\n");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }

    // Each pointer starts null so the jump handler can free all three, whatever point a failure
    // reached.
    PNGFile* volatile record = nullptr;
    uint8_t* volatile block = nullptr;
    png_bytep* volatile rows = nullptr;
    // setjmp returns 0 now; an error inside any later libpng call comes back here a second time
    // with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        free(rows);
        free(block);
        free(record);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }

    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    // Only the chunks decoding needs (IHDR, PLTE, tRNS, IDAT, IEND) are read;
    // text, colour profiles and every other ancillary chunk are skipped
    // unread. libpng would buffer such a chunk whole at the length its header
    // claims, so a damaged length would cost up to 2 GB before the read fails.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    _PNG_RequestTransforms(png, info);
    // Applies the requested transforms to the info structure, so the IHDR read next reports the
    // decoded colour type and an 8-bit depth rather than the file's own.
    png_read_update_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // The limit is checked before anything is allocated, so an oversized header has only the
    // libpng structures to free.
    if (width > (png_uint_32)kMaxSize || height > (png_uint_32)kMaxSize) {
        Log_Error("PNG image too large, max size 1024\n");
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    Log_InfoF("\tSize: %u x %u\n", (unsigned)width, (unsigned)height);

    // After the transforms the type is 0, 2, 4 or 6; a 0 here means the table has no layout for
    // it.
    int bytesPerPixel = PNG_ColorTypeToBPP(colorType);
    if (bytesPerPixel == 0) {
        Log_Warning("Strange PNG color type\n");
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    // Worked in 64 bits: at the limit, 1024 x 4 gives a stride of 4096 and a block of 4,194,304
    // bytes.
    uint64_t stride = (uint64_t)width * (uint64_t)bytesPerPixel;
    uint64_t size = stride * height;
    Log_InfoF("\tAllocating %zu bytes\n", (size_t)size);
    // Each allocation is tried only if the one before it succeeded, so the single test on rows
    // catches a failure at any of the three.
    block = (uint8_t*)ruvo_AllocateAlignedMemory(size);
    if (block) record = (PNGFile*)ruvo_AllocateAlignedMemory(sizeof(PNGFile));
    if (record) rows = (png_bytep*)ruvo_AllocateAlignedMemory(height * sizeof(png_bytep));
    if (!rows) {
        Log_Error("Out of memory\n");
        free(record);
        free(block);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    *record = PNGFile{(int32_t)width, (int32_t)height, bytesPerPixel, colorType, block};
    // The first decoded row is the top of the picture and goes to the last row of the block; with
    // height 4 it lands at 3 * stride. The texels thus run bottom row first.
    for (png_uint_32 i = 0; i < height; i++) rows[i] = block + (height - 1 - i) * stride;

    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Only the row table is freed; the block belongs to the returned record, whose texels
    // PNG_DeleteData releases.
    free(rows);
    Log_Info("PNG read done\n");
    return record;
}
