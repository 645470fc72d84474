// ruvo-png: PNG files decoded with libpng into texels ready for glTexImage2D.
//
// PNG_ReadFile returns a PNGFile the caller owns (never freed by the engine;
// PNG_DeleteData releases only its texel block). Decoding expands palettes
// to RGB, transparency chunks to an alpha channel and 1, 2 and 4-bit grey to
// 8 bits, and strips 16-bit channels to 8 bits, so the texels always come
// in one of four layouts: colour type 0 grey (1 byte), 2 RGB (3), 4 grey and
// alpha (2), 6 RGBA (4). Rows are tightly packed and stored bottom row
// first, as OpenGL expects them: byte 0 is the picture's bottom-left pixel.
// Pictures may be at most 1024 x 1024.
//
// Failure: null. A missing file raises the assertion "PNG_ReadFile did not
// find <path>" (source/cross/ruvo-png); every other failure is reported
// through the log ("Invalid PNG data", "PNG image too large, max size 1024",
// ...), plus libpng's own text on standard error for errors inside the file.
// A read that fails after allocating releases everything it allocated.
// Progress lines ("\tColor: RGBA Alpha: NO Bit depth: 8 ...") are info lines.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>

struct PNGFile {
    int32_t width;         // 1..1024
    int32_t height;        // 1..1024
    int32_t bytesPerPixel; // 1, 2, 3 or 4
    int32_t colorType;     // 0, 2, 4 or 6
    uint8_t* texels;       // width * height * bytesPerPixel bytes; null after PNG_DeleteData
};

PNGFile* PNG_ReadFile(const char* path);
// The decoder proper: reads from an open file and leaves closing it to the caller.
PNGFile* _PNG_ReadFilePointer(FILE* file);
// Frees the texel block (the record stays).
void PNG_DeleteData(PNGFile* png);
uint8_t* PNG_GetTexels(PNGFile* png);

// Lookups by colour type; types other than 0, 2, 4 and 6 log the warning
// "Unsupported PNG color type" and give 0.
int PNG_ColorTypeToBPP(int colorType);
GLenum PNG_GetGLFormat(const PNGFile* png);
GLenum PNG_PNGtoGLFormat(unsigned int colorType);
// The pixel data type for glTexImage2D (GL_UNSIGNED_BYTE), despite the name.
GLenum PNG_GetGLInternalFormat(const PNGFile* png);
GLenum PNG_PNGtoGLInternalFormat(unsigned int colorType);

// Texel at column x of memory row y (y = 0 is the picture's bottom row),
// packed 0xRRGGBBAA. Grey texels give their grey in red, green and blue; the
// alpha is the texel's own for types 4 and 6 and 255 otherwise.
uint32_t PNG_GetRGBA(const PNGFile* png, int x, int y);
// The texel's first byte / 256 (so 255 gives 0.99609375).
float PNG_GetGrayscale(const PNGFile* png, int x, int y);
