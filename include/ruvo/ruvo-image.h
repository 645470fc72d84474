// ruvo-image: OpenGL 2D textures with their size, tint and drawing helpers.
//
// Images are made by the constructors below, handed out by pointer, owned by
// the caller and never freed; their textures are never deleted. Every
// texture made here is level 0 of a GL_TEXTURE_2D with GL_CLAMP wrapping;
// rows are bottom row first, so t = 0 is the picture's bottom row. Making a
// texture leaves it bound; drawing leaves texturing off, texture 0 bound and
// the current colour set to the tint (only red, green and blue are used).
//
// Engine filter values (TextureFilterToGLFilter): 0 nearest, 1 linear,
// 2..5 mip-mapped. For 2..5 the magnification filter is the plain nearest or
// linear counterpart (GL has no mip-mapped magnification) and the mip levels
// are built.
//
// Failure: Image_LoadFile never returns null; a file that cannot be read or
// decoded gives the 8 x 8 checkerboard (white at texel 0, 0). Image_LoadPNG
// without a PNG raises the assertion "Image_LoadPNG got nullptr for png"
// (source/cross/ruvo-image) and returns the checkerboard too. Either way the
// image is marked `fallback`: that, not its format code, tells a stand-in
// from a picture (the debug font's image has format 3 too).
#pragma once

#include "ruvo/ruvo-png.h"
#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Image {
    float aspect;         // width of the 3D quad relative to its height; 1.0
    Color4f tint;         // glColor3f when drawn
    int32_t width;        // texels
    int32_t height;       // texels
    int32_t format;       // colour-format code: 3 checkerboard, 0 loaded PNGs
    uint32_t textureName; // 0 when there is none
    bool fallback;        // the checkerboard standing in for a picture that did not load
};

Image* Image_Create();
// Logs "Loading image <path>", reads the PNG, uploads it and frees its texels.
Image* Image_LoadFile(const char* path, int filter);
// Uploads the PNG's texels (internal format = bytes per pixel).
Image* Image_LoadPNG(PNGFile* png, int filter);
Image* Image_GenerateCheckerBoard();
void Image_SetTint(Image* image, float red, float green, float blue);
// Adopts a texture made elsewhere and resets the tint to white.
void Image_SetGLName(Image* image, uint32_t textureName, int width, int height, int format);

// (x0, y0) gets texture corner (0, 0) and (x1, y1) corner (1, 1): under the
// upward orthographic projection the picture stands upright.
void Image_Draw2DAbsolute(Image* image, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// width x height texels times scale, with its lower-left corner at (x, y)
// after alignment: AlignCenter centres on the point in both directions;
// AlignEnd puts the point on the right edge and one height below the quad.
void Image_Draw2DAligned(Image* image, int16_t x, int16_t y, float scale, uint32_t alignX,
                         uint32_t alignY);
// A quad in the plane z = 0, scale high and aspect x scale wide, centred on
// the origin for AlignStart and moved by the other alignments.
void Image_Draw3D(Image* image, float scale, uint32_t alignX, uint32_t alignY);

// Generates a clamped GL_TEXTURE_2D with the given filters (a mip-mapped
// minification filter also builds the mip levels) and uploads level 0 with
// unpack alignment 1, restoring the caller's alignment. Leaves it bound.
uint32_t _Image_UploadTexture(int minFilter, int magFilter, int internalFormat, int width,
                              int height, GLenum format, GLenum type, const void* texels);
