// ruvo-image: textures from PNG files, the checkerboard fallback, and quads.
#include "ruvo/ruvo-image.h"

#include <cstdlib>
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

// Tag passed with every assertion raised from this file.
static const char* kPath = "source/cross/ruvo-image";

Image* Image_Create() {
    Image* image = (Image*)ruvo_AllocateAlignedMemory(sizeof(Image));
    *image = Image{1.0f, Color4f{1.0f, 1.0f, 1.0f, 1.0f}, 0, 0, 0, 0, false};
    return image;
}

uint32_t _Image_UploadTexture(int minFilter, int magFilter, int internalFormat, int width,
                              int height, GLenum format, GLenum type, const void* texels) {
    // Returns the new texture's name and leaves it bound. Edges use GL_CLAMP, so linear filtering
    // at the border does not wrap around to the opposite side.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // A mip-mapped minification filter samples levels that must exist.
    bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    // Set before glTexImage2D, so the upload itself builds the mipmap levels.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
    GLint alignment = 4;
    // The caller's unpack alignment is saved, then set to 1 so rows of any byte width upload
    // tightly, and restored afterwards.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return name;
}

Image* Image_GenerateCheckerBoard() {
    uint8_t texels[8 * 8 * 4];
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            // White where x + y is even and black elsewhere, fully opaque.
            uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            uint8_t* t = texels + (y * 8 + x) * 4;
            t[0] = t[1] = t[2] = v;
            t[3] = 255;
        }
    }
    Image* image = Image_Create();
    image->textureName = _Image_UploadTexture(GL_NEAREST, GL_NEAREST, GL_RGBA, 8, 8, GL_RGBA,
                                              GL_UNSIGNED_BYTE, texels);
    image->width = 8;
    image->height = 8;
    image->format = 3;
    return image;
}

// The checkerboard as the stand-in for a picture that could not be loaded.
static Image* _Image_Fallback() {
    // Marked as a fallback so callers can tell it apart from a loaded picture.
    Image* image = Image_GenerateCheckerBoard();
    image->fallback = true;
    return image;
}

Image* Image_LoadPNG(PNGFile* png, int filter) {
    // A null png still yields a drawable image, so callers always get something to draw.
    if (!png) {
        RUVO_ASSERT(false, kPath, "Image_LoadPNG got nullptr for png\n");
        return _Image_Fallback();
    }
    Image* image = Image_Create();
    GLint minFilter = TextureFilterToGLFilter((uint32_t)filter);
    GLint magFilter = minFilter;
    // Magnification accepts only GL_NEAREST or GL_LINEAR, so a mipmapped mode is reduced to its
    // within-level filter; for example, GL_LINEAR_MIPMAP_NEAREST becomes GL_LINEAR.
    if (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR)
        magFilter = GL_NEAREST;
    if (minFilter == GL_LINEAR_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_LINEAR)
        magFilter = GL_LINEAR;
    image->textureName = _Image_UploadTexture(minFilter, magFilter, png->bytesPerPixel, png->width,
                                              png->height, PNG_GetGLFormat(png),
                                              PNG_GetGLInternalFormat(png), PNG_GetTexels(png));
    image->width = png->width;
    image->height = png->height;
    image->tint = Color4f{1.0f, 1.0f, 1.0f, 1.0f};
    return image;
}

Image* Image_LoadFile(const char* path, int filter) {
    Log_InfoF("Loading image %s\n", path);
    PNGFile* png = PNG_ReadFile(path);
    // A missing or unreadable file also yields the checkerboard with its fallback flag set.
    if (!png) return _Image_Fallback();
    Image* image = Image_LoadPNG(png, filter);
    PNG_DeleteData(png);
    free(png); // the texture holds the picture now; nothing keeps the record
    return image;
}

void Image_SetTint(Image* image, float red, float green, float blue) {
    image->tint.red = red;
    image->tint.green = green;
    image->tint.blue = blue;
}

void Image_SetGLName(Image* image, uint32_t textureName, int width, int height, int format) {
    // Wraps a texture created elsewhere. This also resets the tint to white.
    image->textureName = textureName;
    image->width = width;
    image->height = height;
    image->format = format;
    Image_SetTint(image, 1.0f, 1.0f, 1.0f);
}

void Image_Draw2DAbsolute(Image* image, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    glBegin(GL_QUADS);
    // The tint is set inside glBegin, which GL allows for color calls. Texture coordinate (0,0)
    // lands on (x0, y0).
    glColor3f(image->tint.red, image->tint.green, image->tint.blue);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void Image_Draw2DAligned(Image* image, int16_t x, int16_t y, float scale, uint32_t alignX,
                         uint32_t alignY) {
    // The scaled size is truncated toward zero. With width 100 and scale 0.5, w = 50, and centring
    // shifts x left by 25.
    int16_t w = (int16_t)(int)(image->width * scale);
    int16_t h = (int16_t)(int)(image->height * scale);
    if (alignX == AlignCenter) x = (int16_t)(x - w / 2);
    if (alignX == AlignEnd) x = (int16_t)(x - w);
    if (alignY == AlignCenter) y = (int16_t)(y - h / 2);
    if (alignY == AlignEnd) y = (int16_t)(y + h);
    Image_Draw2DAbsolute(image, x, y, (int16_t)(x + w), (int16_t)(y + h));
}

void Image_Draw3D(Image* image, float scale, uint32_t alignX, uint32_t alignY) {
    // The quad is scale units tall and aspect * scale wide, placed around (cx, cy) in the current
    // modelview space.
    float half = 0.5f * scale;
    float halfWidth = image->aspect * half;
    float cx = 0.0f, cy = 0.0f;
    if (alignX == AlignCenter) cx = -0.5f * image->aspect * scale;
    if (alignX == AlignEnd) cx = -image->aspect * scale;
    if (alignY == AlignCenter) cy = half;
    if (alignY == AlignEnd) cy = scale;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    glBegin(GL_QUADS);
    glColor3f(image->tint.red, image->tint.green, image->tint.blue);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cx - halfWidth, cy - half, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(cx + halfWidth, cy - half, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(cx + halfWidth, cy + half, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(cx - halfWidth, cy + half, 0.0f);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
