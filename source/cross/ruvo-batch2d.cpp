// ruvo-batch2d: 2D shapes and text in one client vertex array, drawn run by
// run (see ruvo-batch2d.h).
#include "ruvo/ruvo-batch2d.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

static const char* kPath = "source/cross/ruvo-batch2d";

// What the batch needs to know of the font's texture, read back once: the
// first texel that is opaque white, whose centre then stands for every
// corner of a flat shape in a run of text, and the glyphs whose cells are
// wholly transparent (a space), which draw nothing and so are left out.
static void _Batch2D_ReadFont(Batch2D* batch) {
    const Font* font = batch->font;
    const Image* image = font->fontImage;
    if (!image || image->textureName == 0) return;
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    uint8_t* texels = width > 0 && height > 0
                          ? (uint8_t*)ruvo_AllocateAlignedMemory((uint64_t)width * height * 4)
                          : nullptr;
    if (texels) {
        // Rows of four bytes a texel are whole words: the default packing.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        for (int i = 0; i < width * height && !batch->hasWhite; i++) {
            const uint8_t* t = texels + i * 4;
            if (t[0] == 255 && t[1] == 255 && t[2] == 255 && t[3] == 255) {
                batch->hasWhite = true;
                batch->white = vec2{((float)(i % width) + 0.5f) / (float)width,
                                    ((float)(i / width) + 0.5f) / (float)height};
            }
        }
        for (int g = 0; batch->blank && g < font->characterCount; g++) {
            const int u = (int)lroundf(font->tCoords[g].x * (float)width);
            const int v = (int)lroundf(font->tCoords[g].y * (float)height);
            bool blank = true;
            for (int j = v; blank && j < v + font->characterHeight; j++)
                for (int i = u; blank && i < u + font->characterWidth; i++)
                    if (i >= 0 && j >= 0 && i < width && j < height)
                        blank = texels[(j * width + i) * 4 + 3] == 0;
            batch->blank[g] = blank;
        }
        free(texels);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

Batch2D* Batch2D_Create(int vertices, Font* font) {
    if (vertices < kBatch2DLeastVertices) vertices = kBatch2DLeastVertices;
    Batch2D* batch = (Batch2D*)ruvo_AllocateAlignedMemory(sizeof(Batch2D));
    // Every run holds two vertices or more.
    const int runs = vertices / 2;
    Batch2DVertex* storage =
        (Batch2DVertex*)ruvo_AllocateAlignedMemory((uint64_t)vertices * sizeof(Batch2DVertex));
    Batch2DRun* runStorage =
        (Batch2DRun*)ruvo_AllocateAlignedMemory((uint64_t)runs * sizeof(Batch2DRun));
    if (!batch || !storage || !runStorage) {
        RUVO_ASSERT(false, kPath, "Out of memory when allocating a 2D batch");
        free(batch);
        free(storage);
        free(runStorage);
        return nullptr;
    }
    memset(batch, 0, sizeof *batch);
    batch->mode = Batch2DDeferred;
    batch->font = font;
    batch->vertices = storage;
    batch->capacity = vertices;
    batch->runs = runStorage;
    batch->runCapacity = runs;
    if (font) {
        batch->blank = (bool*)ruvo_AllocateAlignedMemory((uint64_t)font->characterCount);
        if (batch->blank) memset(batch->blank, 0, (size_t)font->characterCount);
        _Batch2D_ReadFont(batch);
    }
    return batch;
}

void Batch2D_Destroy(Batch2D* batch) {
    if (!batch) return;
    free(batch->vertices);
    free(batch->runs);
    free(batch->blank);
    free(batch);
}

void Batch2D_SetMode(Batch2D* batch, Batch2DMode mode) {
    Batch2D_Flush(batch);
    batch->mode = mode;
}

void Batch2D_ResetDraws(Batch2D* batch) {
    batch->draws = 0;
}

// Room for n more vertices of a primitive, at the end of the run they join:
// lines join lines; text joins a textured run; a flat quad joins a flat run
// or, through the white texel, a textured one. A flat run is never made
// textured: what starts a run flat (typically a panel's background, large)
// is drawn without the texture, which on a software renderer costs less.
static Batch2DVertex* _Batch2D_Append(Batch2D* batch, GLenum mode, bool text, int n) {
    if (batch->count + n > batch->capacity) Batch2D_Flush(batch);
    Batch2DRun* run = batch->runCount > 0 ? &batch->runs[batch->runCount - 1] : nullptr;
    bool joins = run && run->mode == mode;
    if (joins && mode == GL_QUADS && run->textured != text)
        joins = run->textured && batch->hasWhite;
    if (!joins) {
        run = &batch->runs[batch->runCount++];
        *run = Batch2DRun{mode, text, batch->count, 0};
    }
    Batch2DVertex* v = batch->vertices + batch->count;
    run->count += n;
    batch->count += n;
    return v;
}

static void _Batch2D_Set(Batch2DVertex* v, float x, float y, float u, float t, uint32_t color) {
    v->x = x;
    v->y = y;
    v->u = u;
    v->v = t;
    v->rgba[0] = (uint8_t)(color >> 24);
    v->rgba[1] = (uint8_t)(color >> 16);
    v->rgba[2] = (uint8_t)(color >> 8);
    v->rgba[3] = 255;
}

// A flat primitive's corners, given as x, y pairs.
static void _Batch2D_Flat(Batch2D* batch, GLenum mode, const int16_t* xy, int n, uint32_t color) {
    Batch2DVertex* v = _Batch2D_Append(batch, mode, false, n);
    for (int i = 0; i < n; i++)
        _Batch2D_Set(v + i, (float)xy[2 * i], (float)xy[2 * i + 1], batch->white.x, batch->white.y,
                     color);
}

void Batch2D_Rect(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color) {
    if (batch->mode == Batch2DImmediate) {
        Draw2D_Rect(x1, y1, x2, y2, color);
        batch->draws++;
        return;
    }
    const int16_t xy[] = {x1, y1, x1, y2, x2, y2, x2, y1};
    _Batch2D_Flat(batch, GL_QUADS, xy, 4, color);
}

void Batch2D_Quad(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                  int16_t y3, int16_t x4, int16_t y4, uint32_t color) {
    if (batch->mode == Batch2DImmediate) {
        Draw2D_Quad(x1, y1, x2, y2, x3, y3, x4, y4, color);
        batch->draws++;
        return;
    }
    const int16_t xy[] = {x1, y1, x2, y2, x3, y3, x4, y4};
    _Batch2D_Flat(batch, GL_QUADS, xy, 4, color);
}

void Batch2D_RectLines(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       uint32_t color) {
    if (batch->mode == Batch2DImmediate) {
        Draw2D_RectLines(x1, y1, x2, y2, color);
        batch->draws++;
        return;
    }
    // The loop Draw2D draws, as four separate lines.
    const int16_t xy[] = {x1, y1, x1, y2, x1, y2, x2, y2, x2, y2, x2, y1, x2, y1, x1, y1};
    _Batch2D_Flat(batch, GL_LINES, xy, 8, color);
}

void Batch2D_Line(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color) {
    if (batch->mode == Batch2DImmediate) {
        Draw2D_Line(x1, y1, x2, y2, color);
        batch->draws++;
        return;
    }
    const int16_t xy[] = {x1, y1, x2, y2};
    _Batch2D_Flat(batch, GL_LINES, xy, 2, color);
}

struct _Batch2DText {
    Batch2D* batch;
    uint32_t color;
};

// A glyph's corners in the order the prints give them.
static void _Batch2D_Glyph(const FontQuad& q, void* user) {
    const _Batch2DText* text = (const _Batch2DText*)user;
    if (text->batch->blank && text->batch->blank[q.glyph]) return;
    const Font* font = text->batch->font;
    const float u0 = q.corner.x, v0 = q.corner.y;
    const float u1 = u0 + font->uvWidth, v1 = v0 + font->uvHeight;
    Batch2DVertex* v = _Batch2D_Append(text->batch, GL_QUADS, true, 4);
    _Batch2D_Set(v + 0, q.x, q.y - q.h, u0, v0, text->color);
    _Batch2D_Set(v + 1, q.x + q.w, q.y - q.h, u1, v0, text->color);
    _Batch2D_Set(v + 2, q.x + q.w, q.y, u1, v1, text->color);
    _Batch2D_Set(v + 3, q.x, q.y, u0, v1, text->color);
}

void Batch2D_TextAligned(Batch2D* batch, uint32_t color, float x, float y, float textHeight,
                         uint32_t alignX, uint32_t alignY, const char* text) {
    if (!batch->font) return;
    if (batch->mode == Batch2DImmediate) {
        Font_PrintAligned(batch->font, color, x, y, textHeight, alignX, alignY, text);
        batch->draws++;
        return;
    }
    _Batch2DText sink = {batch, color};
    Font_LayOut(batch->font, x, y, textHeight, alignX, alignY, text, _Batch2D_Glyph, &sink);
}

void Batch2D_Text(Batch2D* batch, uint32_t color, float x, float y, float textHeight,
                  const char* text) {
    Batch2D_TextAligned(batch, color, x, y, textHeight, AlignStart, AlignStart, text);
}

// The texture and alpha test of the prints (ruvo-font), on or off.
static void _Batch2D_Texturing(const Batch2D* batch, bool on) {
    if (on) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.3f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, batch->font->fontImage->textureName);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
    }
}

void Batch2D_Flush(Batch2D* batch) {
    if (batch->count == 0) return;
    const Batch2DVertex* v = batch->vertices;
    // Every primitive has one colour: flat shading draws the same pixels, and
    // the software renderer draws them sooner.
    GLint shadeModel = GL_SMOOTH;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    glShadeModel(GL_FLAT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof *v, &v->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof *v, v->rgba);
    glTexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
    bool textured = false;
    for (int r = 0; r < batch->runCount; r++) {
        const Batch2DRun& run = batch->runs[r];
        if (run.textured != textured) _Batch2D_Texturing(batch, textured = run.textured);
        glDrawArrays(run.mode, run.first, run.count);
        batch->draws++;
    }
    if (textured) _Batch2D_Texturing(batch, false);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glShadeModel((GLenum)shadeModel);
    batch->count = 0;
    batch->runCount = 0;
}
