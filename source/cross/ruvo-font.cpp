// ruvo-font: bitmap fonts, their layouts, printing, and the debug font.
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Tag passed with every assertion raised from this file.
static const char* kPath = "source/cross/ruvo-font";

// Character cap for the next Font_LayOut call only. A value of -1 means no cap. Font_LayOut sets
// it back to -1 when it returns, so Font_SetLineLimitOnce has to be called again before each
// layout it should affect.
static int16_t lineLimit_ = -1;
// Built on the first Font_GetDebugFont call and returned unchanged by every later call. Nothing in
// this file releases it.
static Font* debugFont = nullptr;

// Checks shared by both layouts; each failing check raises its own assertion.
static bool _Font_CheckLayout(const Font* font, int16_t rows, int16_t charactersPerRow,
                              int16_t textureWidth, int16_t textureHeight) {
    // All three checks run even after one has failed, so a single call can raise up to three
    // assertions before it returns false.
    bool ok = true;
    if (font->characterWidth <= 0 || font->characterHeight <= 0) {
        RUVO_ASSERT(false, kPath, "Character dimensions not set");
        ok = false;
    }
    if (rows <= 0 || charactersPerRow <= 0) {
        RUVO_ASSERT(false, kPath, "Rows and cpr at zero");
        ok = false;
    }
    if (textureWidth <= 0 || textureHeight <= 0) {
        RUVO_ASSERT(false, kPath, "Texture size is 0");
        ok = false;
    }
    return ok;
}

// Sets characterCount to count and makes room for it: a new font allocates,
// a rebound font must already hold that many entries.
static bool _Font_Reserve(Font* font, int32_t count) {
    // The upper bound keeps the count representable in the int16_t characterCount it is stored in.
    if (count <= 0 || count > INT16_MAX) {
        RUVO_ASSERT(false, kPath, "Font glyph count out of range");
        return false;
    }
    // A non-null table means the font is being rebound. The existing array is reused and never
    // reallocated, so a rebind may shrink the glyph count but never grow it. The copy made by the
    // binds points at this same array.
    if (font->tCoords) {
        if (count > font->characterCount) {
            RUVO_ASSERT(false, kPath, "Font rebind needs more glyphs than the font holds");
            return false;
        }
    } else {
        font->tCoords = (vec2*)ruvo_AllocateAlignedMemory((uint64_t)count * sizeof(vec2));
        if (!font->tCoords) {
            RUVO_ASSERT(false, kPath, "Out of memory when allocation font txcord list");
            return false;
        }
    }
    // Set only after room is confirmed. For example, 4 rows of 16 cells reserve and record 64
    // entries.
    font->characterCount = (int16_t)count;
    return true;
}

// Rows are counted from the top of the picture while v grows upward, so the cell's lower edge sits
// at textureHeight - (row+1)*characterHeight. For 8x8 cells on a 128x64 image, column 2 of row 0
// gives u = 16/128 = 0.125 and v = 56/64 = 0.875.
void _Font_CreateCoordinatesForGlyph(Font* font, int16_t glyph, int16_t column, int16_t row,
                                     int16_t textureWidth, int16_t textureHeight) {
    int u = column * font->characterWidth;
    int v = textureHeight - (row + 1) * font->characterHeight;
    font->tCoords[glyph] = vec2{(float)u / (float)textureWidth, (float)v / (float)textureHeight};
}

// Fills every cell in reading order with glyph = row*charactersPerRow + column. Glyph indices
// therefore equal code minus firstCharacter when the sheet holds consecutive codes. With 16 cells
// per row, row 2, column 1 is glyph 33.
bool _Font_CreateTextureCoordList(Font* font, int16_t rows, int16_t charactersPerRow,
                                  int16_t textureWidth, int16_t textureHeight) {
    if (!_Font_CheckLayout(font, rows, charactersPerRow, textureWidth, textureHeight)) return false;
    if (!_Font_Reserve(font, (int32_t)rows * charactersPerRow)) return false;
    for (int16_t row = 0; row < rows; row++)
        for (int16_t column = 0; column < charactersPerRow; column++)
            _Font_CreateCoordinatesForGlyph(font, (int16_t)(row * charactersPerRow + column),
                                            column, row, textureWidth, textureHeight);
    return true;
}

// A selective list must be non-empty and strictly ascending (as signed
// 8-bit codes, the way text is looked up).
static bool _Font_CheckCharacterList(const char* characters) {
    // A null or empty list fails. Comparing as signed char sorts codes above 127 below plain
    // ASCII, matching the (signed char) lookup in _Font_Glyph. Because the order must be strictly
    // ascending, duplicates fail as well: "ACB" fails at 'B', and "AAB" fails at the second 'A'.
    bool ok = characters && characters[0] != '\0';
    for (size_t i = 1; ok && characters[i] != '\0'; i++)
        ok = (signed char)characters[i] > (signed char)characters[i - 1];
    if (!ok) RUVO_ASSERT(false, kPath, "Font characters must be listed in ascending order");
    return ok;
}

// The image packs only the listed characters into consecutive cells. The table still gets one
// entry per code from the first to the last listed code, so lookup stays code minus
// firstCharacter. Codes that are not listed get the coordinates of cell (0,0).
bool _Font_CreateTextureCoordListSelective(Font* font, int16_t rows, int16_t charactersPerRow,
                                           int16_t textureWidth, int16_t textureHeight,
                                           const char* characters) {
    if (!_Font_CheckLayout(font, rows, charactersPerRow, textureWidth, textureHeight)) return false;
    if (!_Font_CheckCharacterList(characters)) return false;
    int n = (int)strlen(characters);
    // The first and last codes bound the table. For example, "ACE" gives first 65 and last 69,
    // which is five entries for three cells.
    int first = (signed char)characters[0], last = (signed char)characters[n - 1];
    Log_InfoF("find between %d and %d: %d characters\n", first, last, n);
    if (!_Font_Reserve(font, last - first + 1)) return false;
    Log_InfoF("Creating coordinates: rows %d, cperRow %d, textureW %d, textrureH %d\n", rows,
              charactersPerRow, textureWidth, textureHeight);
    // This reads the firstCharacter the caller stored on the font before this call. The selective
    // bind sets it to the first listed character.
    RUVO_ASSERT(font->firstCharacter > 31, kPath, "First character must be space or bigger");

    // placed is the index of the next listed character still waiting for a cell. glyph walks the
    // codes in order, and row/column is the next free cell.
    int placed = 0, glyph = 0;
    int16_t row = 0, column = 0;
    for (; glyph < font->characterCount && row < rows; glyph++) {
        // Trace for "ACE" with 4 cells per row: glyph 0 ('A') matches and takes cell (0,0). Glyph
        // 1 ('B') does not match and points at cell (0,0). Glyph 2 ('C') takes cell (1,0), glyph 3
        // points at (0,0), and glyph 4 ('E') takes cell (2,0). At that point placed reaches 3 and
        // the loop stops.
        if ((signed char)characters[placed] == first + glyph) {
            _Font_CreateCoordinatesForGlyph(font, (int16_t)glyph, column, row, textureWidth,
                                            textureHeight);
            placed++;
            // Wraps to the next row after charactersPerRow cells. The loop's row < rows test then
            // stops when the image runs out of cells.
            if (++column == charactersPerRow) column = 0, row++;
        } else {
            _Font_CreateCoordinatesForGlyph(font, (int16_t)glyph, 0, 0, textureWidth,
                                            textureHeight);
        }
        // When the last listed character has just been placed, the remaining entries need no
        // matching.
        if (placed == n) {
            Log_InfoF("All %d characters found\n", n);
            // The break skips the loop's own increment, so glyph is stepped past the entry just
            // written before the fill loop below starts.
            glyph++;
            break;
        }
    }
    // Codes left over when the image ran out of cells show the first cell too.
    for (; glyph < font->characterCount; glyph++)
        _Font_CreateCoordinatesForGlyph(font, (int16_t)glyph, 0, 0, textureWidth, textureHeight);
    return true;
}

// Sizes, texture-space sizes and aspect of a (re)bound font.
static bool _Font_SetSizes(Font* font, int16_t characterWidth, int16_t characterHeight) {
    // Rejected before anything is written, so a failing call leaves the font's sizes as they were.
    if (characterWidth <= 0 || characterHeight <= 0) {
        RUVO_ASSERT(false, kPath, "Character dimensions not set");
        return false;
    }
    font->characterWidth = characterWidth;
    font->characterHeight = characterHeight;
    // One cell's size in texture units, plus the width-to-height ratio that layout uses to turn
    // text height into glyph width. For 8x8 cells on a 128x64 image: uvWidth 0.0625, uvHeight
    // 0.125, aspect 1.
    font->uvWidth = (float)characterWidth / (float)font->fontImage->width;
    font->uvHeight = (float)characterHeight / (float)font->fontImage->height;
    font->aspect = (float)characterWidth / (float)characterHeight;
    return true;
}

// The binds work on a copy and keep it only when the whole layout succeeded.
bool _Font_BindPadded(Font* font, int16_t characterWidth, int16_t characterHeight,
                      char firstCharacter, int16_t charactersPerRow) {
    // Copying the record means any failing step can return false with the fields of *font
    // unchanged.
    Font next = *font;
    next.firstCharacter = firstCharacter;
    if (!_Font_SetSizes(&next, characterWidth, characterHeight)) return false;
    // Only whole cells count: a partial strip of pixels at the bottom of the image is ignored.
    int16_t rows = (int16_t)(next.fontImage->height / characterHeight);
    if (!_Font_CreateTextureCoordList(&next, rows, charactersPerRow, (int16_t)next.fontImage->width,
                                      (int16_t)next.fontImage->height))
        return false;
    // A successful bind also clears any spacing still pending from Font_SetSpacingOnce.
    next.spacingX = next.spacingY = 0.0f;
    *font = next;
    return true;
}

bool _Font_Bind(Font* font, int16_t characterWidth, int16_t characterHeight, char firstCharacter) {
    // Checked here because the division below needs a nonzero width. The per-row count is the
    // number of whole cells across, e.g. 128 / 8 = 16.
    if (characterWidth <= 0) {
        RUVO_ASSERT(false, kPath, "Character dimensions not set");
        return false;
    }
    return _Font_BindPadded(font, characterWidth, characterHeight, firstCharacter,
                            (int16_t)(font->fontImage->width / characterWidth));
}

bool _Font_BindSelective(Font* font, int16_t characterWidth, int16_t characterHeight,
                         const char* characters, int16_t charactersPerRow) {
    // Validated before characters[0] is read, so a null list is never dereferenced.
    if (!_Font_CheckCharacterList(characters)) return false;
    Font next = *font;
    // The first listed code anchors every lookup, which is computed as code minus firstCharacter.
    next.firstCharacter = characters[0];
    if (!_Font_SetSizes(&next, characterWidth, characterHeight)) return false;
    int16_t rows = (int16_t)(next.fontImage->height / characterHeight);
    if (!_Font_CreateTextureCoordListSelective(&next, rows, charactersPerRow,
                                               (int16_t)next.fontImage->width,
                                               (int16_t)next.fontImage->height, characters))
        return false;
    next.spacingX = next.spacingY = 0.0f;
    *font = next;
    return true;
}

// A zeroed record on the image, or null after the missing-image assertion.
static Font* _Font_New(Image* image) {
    // A missing image yields null after the assertion. Otherwise the record is zeroed, so tCoords
    // starts null and _Font_Reserve allocates a fresh table.
    if (!image) {
        RUVO_ASSERT(false, kPath, "Font_Load got nullptr for fontImage\n");
        return nullptr;
    }
    Font* font = (Font*)ruvo_AllocateAlignedMemory(sizeof(Font));
    memset(font, 0, sizeof(Font));
    font->fontImage = image;
    return font;
}

// When binding failed, frees both the table and the record, so each loader returns either a fully
// bound font or null.
static Font* _Font_KeepIf(Font* font, bool bound) {
    if (bound) return font;
    free(font->tCoords);
    free(font);
    return nullptr;
}

// Whole-grid layout with as many cells per row as fit across the image width.
Font* Font_Load(Image* image, int16_t characterWidth, int16_t characterHeight,
                char firstCharacter) {
    Font* font = _Font_New(image);
    if (!font) return nullptr;
    return _Font_KeepIf(font, _Font_Bind(font, characterWidth, characterHeight, firstCharacter));
}

// The caller supplies how many cells each row holds instead of having it derived from the image
// width.
Font* Font_LoadPadded(Image* image, int16_t characterWidth, int16_t characterHeight,
                      char firstCharacter, int16_t charactersPerRow) {
    Font* font = _Font_New(image);
    if (!font) return nullptr;
    return _Font_KeepIf(font, _Font_BindPadded(font, characterWidth, characterHeight,
                                               firstCharacter, charactersPerRow));
}

// Only the listed characters occupy cells, packed in ascending order.
Font* Font_LoadSelective(Image* image, int16_t characterWidth, int16_t characterHeight,
                         int16_t charactersPerRow, const char* characters) {
    Font* font = _Font_New(image);
    if (!font) return nullptr;
    return _Font_KeepIf(font, _Font_BindSelective(font, characterWidth, characterHeight, characters,
                                                  charactersPerRow));
}

// The glyph entry of a code, or null for a code outside the font.
static const vec2* _Font_Glyph(const Font* font, int code) {
    // With firstCharacter 32, code 65 ('A') maps to glyph 33. Code 31 gives -1, and any code past
    // the last entry is also rejected with null.
    int glyph = code - font->firstCharacter;
    if (glyph < 0 || glyph >= font->characterCount) return nullptr;
    return &font->tCoords[glyph];
}

// A character outside the font yields (0,0), the corner of the first cell, rather than a failure.
vec2 _Font_GetTextureCoordinate(Font* font, char character) {
    const vec2* t = _Font_Glyph(font, (signed char)character);
    return t ? *t : vec2{0.0f, 0.0f};
}

// Icons use the same code-minus-firstCharacter rule as text, so an icon's value must fall inside
// the font's code range to be found.
vec2 _Font_GetTextureCoordinateGlyph(Font* font, IconSymbol icon) {
    const vec2* t = _Font_Glyph(font, icon);
    return t ? *t : vec2{0.0f, 0.0f};
}

// The glyph's corner plus the size of one cell in texture units.
UVRect Font_GetUVRect(Font* font, char character) {
    vec2 t = _Font_GetTextureCoordinate(font, character);
    return UVRect{t.x, t.y, font->uvWidth, font->uvHeight};
}

UVRect Font_GetUVRectIcon(Font* font, IconSymbol icon) {
    vec2 t = _Font_GetTextureCoordinateGlyph(font, icon);
    return UVRect{t.x, t.y, font->uvWidth, font->uvHeight};
}

// The alpha test discards texels with alpha at or below 0.3, so a cell's transparent background
// leaves no box. Only RGB is taken from the color. The GL_QUADS batch opened here must be closed
// by _Font_End, since most GL state calls are not allowed between glBegin and glEnd.
static void _Font_Begin(Font* font, uint32_t color) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.3f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
    Color4f c = ColorToFloats(color);
    glColor3f(c.red, c.green, c.blue);
    glBegin(GL_QUADS);
}

// Undoes _Font_Begin: closes the batch, then unbinds the texture and turns off alpha testing and
// texturing.
static void _Font_End() {
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}

// One glyph quad hanging down from (x, y).
static void _Font_Quad(const Font* font, const vec2* t, float x, float y, float w, float h) {
    // (x, y) is the top-left corner: the quad extends w to the right and h downward, with v
    // growing upward. A null entry draws nothing. Calls must fall between _Font_Begin and
    // _Font_End.
    if (!t) return;
    glTexCoord2f(t->x, t->y);
    glVertex3f(x, y - h, 0.0f);
    glTexCoord2f(t->x + font->uvWidth, t->y);
    glVertex3f(x + w, y - h, 0.0f);
    glTexCoord2f(t->x + font->uvWidth, t->y + font->uvHeight);
    glVertex3f(x + w, y, 0.0f);
    glTexCoord2f(t->x, t->y + font->uvHeight);
    glVertex3f(x, y, 0.0f);
}

// Adapts the layout's sink to drawing. The user pointer carries the font.
static void _Font_DrawQuad(const FontQuad& quad, void* font) {
    _Font_Quad((const Font*)font, &quad.corner, quad.x, quad.y, quad.w, quad.h);
}

// Start keeps y as the top of the text. Center raises it by half the height so the text is centred
// on y, and End raises it by the full height so y becomes the bottom. With y 100 and height 20:
// Center gives 110, End gives 120.
static float _Font_AlignY(float y, float height, uint32_t alignY) {
    if (alignY == AlignCenter) return y + height / 2.0f;
    if (alignY == AlignEnd) return y + height;
    return y;
}

// Computes each glyph's position and hands it to sink without drawing anything, so the same pass
// can serve drawing or measuring.
void Font_LayOut(Font* font, float x, float y, float textHeight, uint32_t alignX, uint32_t alignY,
                 const char* text, FontQuadSink sink, void* user) {
    // Every glyph is aspect * textHeight wide; for example, aspect 1 at height 16 gives 16 units.
    float w = font->aspect * textHeight;
    // Horizontal alignment uses the full string length, including newlines and characters beyond a
    // line limit, and ignores spacingX. "HELLO" with 16-unit glyphs, centred, shifts left by
    // 5*16/2 = 40.
    float length = (float)strlen(text);
    if (alignX == AlignCenter) x -= length * w / 2.0f;
    if (alignX == AlignEnd) x -= length * w;
    y = _Font_AlignY(y, textHeight, alignY);

    float pen = x;
    for (int taken = 0; text[taken] != '\0'; taken++) {
        // The limit counts every character taken, including newlines and codes outside the font.
        if (lineLimit_ >= 0 && taken >= lineLimit_) break;
        char c = text[taken];
        // A newline moves down one line plus spacingY and returns the pen to the aligned start. It
        // emits nothing.
        if (c == '\n') {
            y -= textHeight + font->spacingY;
            pen = x;
            continue;
        }
        const vec2* t = _Font_Glyph(font, (signed char)c);
        // The glyph index is recovered as the pointer's distance from the start of the table.
        // Codes outside the font emit no quad but still advance the pen, which leaves a blank gap.
        if (t) sink(FontQuad{pen, y, w, textHeight, (int16_t)(t - font->tCoords), *t}, user);
        pen += w + font->spacingX;
    }

    // Spacing and the line limit are one-shot: both are cleared after every layout.
    font->spacingX = font->spacingY = 0.0f;
    lineLimit_ = -1;
}

void Font_PrintAligned(Font* font, uint32_t color, float x, float y, float textHeight,
                       uint32_t alignX, uint32_t alignY, const char* text) {
    // Begin and End bracket the layout, so every quad the sink emits lands in one GL_QUADS batch
    // with this texture and color.
    _Font_Begin(font, color);
    Font_LayOut(font, x, y, textHeight, alignX, alignY, text, _Font_DrawQuad, font);
    _Font_End();
}

void Font_Print(Font* font, uint32_t color, float x, float y, float textHeight, const char* text) {
    // Here x is the left edge and y is the top of the first line.
    Font_PrintAligned(font, color, x, y, textHeight, AlignStart, AlignStart, text);
}

void Font_PrintOrigo(Font* font, uint32_t color, float textHeight, uint32_t alignX, uint32_t alignY,
                     const char* text) {
    // Places text at the current origin, leaving the position to whatever modelview transform is
    // in effect.
    Font_PrintAligned(font, color, 0.0f, 0.0f, textHeight, alignX, alignY, text);
}

// Formats into the shared buffer, cleared first and never overrun.
static const char* _Font_Format(const char* format, va_list args) {
    // The returned text lives in the shared printf buffer and stays valid only until that buffer
    // is next reused. Output longer than RUVO_PRINTF_BUFFER_SIZE - 1 characters is truncated.
    char* buffer = ruvo_GetPrintfBuffer();
    memset(buffer, 0, RUVO_PRINTF_BUFFER_SIZE);
    vsnprintf(buffer, RUVO_PRINTF_BUFFER_SIZE, format, args);
    return buffer;
}

void Font_Printf(Font* font, uint32_t color, float x, float y, float textHeight, const char* format,
                 ...) {
    va_list args;
    va_start(args, format);
    const char* text = _Font_Format(format, args);
    // Ending the argument list before printing is fine, because the formatted text already sits in
    // the buffer.
    va_end(args);
    Font_Print(font, color, x, y, textHeight, text);
}

void Font_PrintfOrigo(Font* font, uint32_t color, float textHeight, uint32_t alignX,
                      uint32_t alignY, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = _Font_Format(format, args);
    va_end(args);
    Font_PrintOrigo(font, color, textHeight, alignX, alignY, text);
}

void Font_PrintfAligned(Font* font, uint32_t color, float x, float y, float textHeight,
                        uint32_t alignX, uint32_t alignY, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = _Font_Format(format, args);
    va_end(args);
    Font_PrintAligned(font, color, x, y, textHeight, alignX, alignY, text);
}

void Font_Icon(Font* font, uint32_t color, float x, float y, float height, uint32_t alignX,
               uint32_t alignY, IconSymbol icon) {
    // Aligns a single glyph the same way Font_LayOut aligns a string. An icon outside the font
    // draws nothing, but the GL state is still toggled.
    float w = font->aspect * height;
    if (alignX == AlignCenter) x -= w / 2.0f;
    if (alignX == AlignEnd) x -= w;
    y = _Font_AlignY(y, height, alignY);
    _Font_Begin(font, color);
    _Font_Quad(font, _Font_Glyph(font, icon), x, y, w, height);
    _Font_End();
}

// Takes effect for the next Font_LayOut only, which then resets both values to zero.
void Font_SetSpacingOnce(Font* font, float spacingX, float spacingY) {
    font->spacingX = spacingX;
    font->spacingY = spacingY;
}

// Applies to the next Font_LayOut only. A negative value means no cap.
void Font_SetLineLimitOnce(int16_t limit) {
    lineLimit_ = limit;
}

Font* Font_GetDebugFont() {
    if (debugFont) return debugFont;
    // A 128x64 sheet of 8x8 cells gives 16 columns by 8 rows, so Font_Load builds 128 entries
    // starting at code 32.
    enum { W = 128, H = 64 };
    // Static storage keeps this 32 KiB array off the stack.
    static uint8_t texels[W * H * 4];
    for (int j = 0; j < H; j++) {
        for (int i = 0; i < W; i++) {
            // Texture row j takes source row H-1-j, so the first source row ends up at the highest
            // v. This matches the top-row-first cells of _Font_CreateCoordinatesForGlyph. Each
            // source byte indexes three colour bytes.
            unsigned index = header_data[(H - 1 - j) * W + i];
            uint8_t* t = texels + (j * W + i) * 4;
            memcpy(t, header_data_cmap + index * 3, 3);
            // Palette index 0 becomes fully transparent, so the font's alpha test discards it.
            t[3] = index != 0 ? 255 : 0;
        }
    }
    // Nearest filtering keeps the small 8x8 glyphs crisp when scaled.
    uint32_t name = _Image_UploadTexture(GL_NEAREST, GL_NEAREST, GL_RGBA, W, H, GL_RGBA,
                                         GL_UNSIGNED_BYTE, texels);
    Image* image = (Image*)ruvo_AllocateAlignedMemory(sizeof(Image));
    memset(image, 0, sizeof(Image));
    Image_SetGLName(image, name, W, H, 3);
    Image_SetTint(image, 1.0f, 1.0f, 1.0f);
    // 8x8 cells with the first cell as code 32 (space).
    debugFont = Font_Load(image, 8, 8, 32);
    return debugFont;
}
