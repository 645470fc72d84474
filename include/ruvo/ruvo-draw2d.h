// ruvo-draw2d: immediate-mode 2D shapes in flat colours.
//
// Coordinates are signed 16-bit integers in the current GL coordinates (in
// practice the 640 x 480 orthographic projection, y up); sums such as x + w
// wrap in 16 bits. The V2f forms truncate each float toward zero first. A
// Rect's (x, y) is its upper-left corner; it spans y - h to y. Colours are
// 0xRRGGBBAA words; the alpha byte is ignored. Draw with texturing off.
//
// The two text operations print one line with the debug font (made at
// first use, so they need a GL context) at its own 8-unit height, (x, y)
// being the upper-left corner of the first character; unlike the shapes
// they take the text before the colour.
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Rect {
    int16_t x, y, w, h;
};

Rect Rect_Create(int16_t x, int16_t y, int16_t w, int16_t h);
Rect Rect_CreateV2f(vec2 position, vec2 size);
void Draw2D_OrigoTo(int16_t x, int16_t y);
void Draw2D_OrigoToV2f(vec2 position);
void Draw2D_RectLines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
void Draw2D_RectLinesWH(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t color);
void Draw2D_RectLinesRec(Rect rect, uint32_t color);
void Draw2D_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
void Draw2D_RectR(Rect rect, uint32_t color);
void Draw2D_Quad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
                 int16_t y4, uint32_t color);
void Draw2D_QuadV2f(vec2 a, vec2 b, vec2 c, vec2 d, uint32_t color);
void Draw2D_Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
void Draw2D_LineV2f(vec2 a, vec2 b, uint32_t color);
void Draw2D_Text(int16_t x, int16_t y, const char* text, uint32_t color);
void Draw2D_TextV2f(vec2 position, const char* text, uint32_t color);
