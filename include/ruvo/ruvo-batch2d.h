// ruvo-batch2d: 2D shapes and bitmap-font text gathered into one client
// vertex array and drawn in a few glDrawArrays.
//
// What Draw2D (ruvo-draw2d) and Font_Print (ruvo-font) draw one call, one
// draw at a time, a Batch2D appends to its vertices: filled rectangles and
// quads, outlines and lines, text in one font, each vertex with its position,
// its texture coordinate in the font's texture and its colour. Batch2D_Flush
// draws them in the order they were appended, one glDrawArrays a run: quads
// (GL_QUADS) and lines (GL_LINES) go in separate runs, and a quad run that
// holds text is drawn with the font's texture and the prints' alpha test.
// The picture is the one the same calls to Draw2D and Font_Print give, pixel
// for pixel (tests/cross/batch2d_test.cpp holds a batch to that).
//
// Why flat shapes and text share a run: a flat shape in a run of text points
// every corner at one opaque white texel of the font (looked for in the
// texture when the batch is made), which the prints' texture modulation
// turns into the shape's own colour; so a line of text, the bar beside it
// and the next line are one run, not three. Text after flat shapes starts a
// run of its own instead, so that what opens a drawing flat (a panel's
// background, typically its largest shape) is filled without the texture.
// A font with no white texel keeps flat shapes in runs of their own; the
// picture is the same.
//
// What else the software renderer is spared, the picture unchanged: a run is
// drawn flat-shaded (every primitive has one colour), and glyphs whose cells
// are wholly transparent (a space) are left out, as they light no pixel.
//
// Records. Batch2D_Create allocates a batch for a number of vertices (four a
// rectangle or a character, two a line, eight an outline) and reads the
// font's texture back once (its white texel, its blank glyphs), so it needs a
// current GL context when given a font; nothing is allocated after it.
// Batch2D_Destroy frees it. When a shape does not fit, what the batch holds
// is drawn first, then the shape appended: the order of drawing stays the
// order of appending.
//
// Units and conventions: those of the calls they stand for. Shapes take
// signed 16-bit coordinates (sums wrap in 16 bits) in the current GL
// coordinates, a Rect's (x1, y1) and (x2, y2) two opposite corners; text
// takes floats, (x, y) the upper-left corner of the first character, and
// the font's spacing and the shared line limit as the prints do. Colours are
// 0xRRGGBBAA words whose alpha byte is ignored. The matrices, viewport and
// the rest of the GL state are the caller's, as for the calls a batch stands
// for: a flush finds and leaves the fixed-function state at rest (ruvo-gl).
//
// Modes: Batch2DDeferred, the default, gathers and flushes as above;
// Batch2DImmediate draws each call at once through Draw2D and Font_Print, as
// code written without a batch did (the reference a test and a benchmark
// compare the deferred mode with). Flushing changes the mode of nothing.
//
// Failure: a batch for fewer than kBatch2DLeastVertices vertices is made for
// that many; text without a font draws nothing in either mode. Out of memory
// returns null after the engine's assertion.
#pragma once

#include "ruvo/ruvo-font.h"

#include <cstdint>

enum { kBatch2DLeastVertices = 64 };

enum Batch2DMode {
    Batch2DDeferred,  // gather, draw at the flush
    Batch2DImmediate, // draw each call at once, one draw a call
};

struct Batch2DVertex {
    float x, y;
    float u, v;
    uint8_t rgba[4];
};

// A stretch of vertices drawn by one glDrawArrays.
struct Batch2DRun {
    uint32_t mode; // GL_QUADS or GL_LINES
    bool textured; // with the font's texture (a quad run holding text)
    int first, count;
};

struct Batch2D {
    Batch2DMode mode;
    Font* font;    // not owned; null for shapes only
    bool hasWhite; // the font's texture has an opaque white texel
    vec2 white;    // its centre in texture coordinates
    bool* blank;   // per glyph of the font: its cell is wholly transparent
    Batch2DVertex* vertices;
    int capacity; // vertices
    int count;    // vertices appended since the last flush
    Batch2DRun* runs;
    int runCapacity; // half the vertices: a run holds two or more
    int runCount;
    int draws; // glDrawArrays and immediate draws since Batch2D_ResetDraws
};

// Construction; the font is not owned and must outlive the batch.
Batch2D* Batch2D_Create(int vertices, Font* font);
void Batch2D_Destroy(Batch2D* batch);
// Draws what the batch holds, then switches.
void Batch2D_SetMode(Batch2D* batch, Batch2DMode mode);

// Shapes, as the Draw2D calls of the same names draw them.
void Batch2D_Rect(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
void Batch2D_Quad(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                  int16_t y3, int16_t x4, int16_t y4, uint32_t color);
void Batch2D_RectLines(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       uint32_t color);
void Batch2D_Line(Batch2D* batch, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);

// Text in the batch's font, as Font_PrintAligned and Font_Print print it.
void Batch2D_TextAligned(Batch2D* batch, uint32_t color, float x, float y, float textHeight,
                         uint32_t alignX, uint32_t alignY, const char* text);
void Batch2D_Text(Batch2D* batch, uint32_t color, float x, float y, float textHeight,
                  const char* text);

// Draws everything appended since the last flush and empties the batch.
void Batch2D_Flush(Batch2D* batch);
// The draws counter, for benchmarks and tests: back to 0.
void Batch2D_ResetDraws(Batch2D* batch);
