// Fuzz target: PNG files through PNG_ReadFile (source/cross/ruvo-png).
//
// Properties of an accepted file: 1 to 1024 pixels each way, one of the four
// texel layouts with its byte count, and every texel byte readable (the
// sanitizer checks the block's extent). A rejected file leaves nothing
// allocated (the leak check at the end of each input).
//
// libpng refuses a chunk whose checksum is wrong before looking inside it, so
// the mutator puts every chunk's CRC right after each mutation; otherwise
// almost every mutated input would end at the first changed chunk.
#include "fuzz_support.h"

#include "ruvo/ruvo-png.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

static uint32_t _Fuzz_Get32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Walks the chunks after the 8-byte signature and rewrites each stored CRC.
static void _Fuzz_FixChunkCRCs(uint8_t* data, size_t size) {
    size_t at = 8;
    while (at + 12 <= size) {
        uint32_t length = _Fuzz_Get32(data + at);
        if (length > size - at - 12) break;
        uLong crc = crc32(0, data + at + 4, 4 + length);
        uint8_t* out = data + at + 8 + length;
        out[0] = (uint8_t)(crc >> 24), out[1] = (uint8_t)(crc >> 16);
        out[2] = (uint8_t)(crc >> 8), out[3] = (uint8_t)crc;
        at += 12 + length;
    }
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    // Most inputs keep the signature; now and then let a broken one through.
    if (seed % 16 != 0) _Fuzz_FixChunkCRCs(data, size);
    return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PNGFile* png = PNG_ReadFile(Fuzz_InputPath(data, size));
    if (!png) return 0;
    FUZZ_CHECK(png->width >= 1 && png->width <= 1024);
    FUZZ_CHECK(png->height >= 1 && png->height <= 1024);
    FUZZ_CHECK(png->bytesPerPixel == PNG_ColorTypeToBPP(png->colorType));
    FUZZ_CHECK(png->bytesPerPixel > 0 && png->texels);
    size_t bytes = (size_t)png->width * png->height * png->bytesPerPixel;
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum = sum + png->texels[i];
    sum = sum + png->texels[bytes - 1];
    PNG_GetRGBA(png, png->width - 1, png->height - 1);
    PNG_DeleteData(png);
    free(png);
    return 0;
}
