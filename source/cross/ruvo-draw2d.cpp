// ruvo-draw2d: flat-colour lines, outlines and quads in 16-bit coordinates.
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-math.h"

#include <GL/gl.h>

// Truncates toward zero through int before narrowing to 16 bits: 3.9 becomes 3 and -1.7 becomes
// -1.
static int16_t _Draw2D_Trunc(float v) {
    return (int16_t)(int)v;
}

// Only red, green and blue are used; glColor3f leaves alpha at 1.
static void _Draw2D_Color(uint32_t color) {
    Color4f c = ColorToFloats(color);
    glColor3f(c.red, c.green, c.blue);
}

static void _Draw2D_Vertex(int16_t x, int16_t y) {
    glVertex2f((float)x, (float)y);
}

// One primitive through four corners. Outlines set their colour inside the
// begin/end pair, filled shapes just before it.
static void _Draw2D_Four(GLenum mode, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                         int16_t y3, int16_t x4, int16_t y4, uint32_t color) {
    if (mode != GL_LINE_LOOP) _Draw2D_Color(color);
    glBegin(mode);
    if (mode == GL_LINE_LOOP) _Draw2D_Color(color);
    _Draw2D_Vertex(x1, y1);
    _Draw2D_Vertex(x2, y2);
    _Draw2D_Vertex(x3, y3);
    _Draw2D_Vertex(x4, y4);
    glEnd();
}

Rect Rect_Create(int16_t x, int16_t y, int16_t w, int16_t h) {
    return Rect{x, y, w, h};
}

Rect Rect_CreateV2f(vec2 position, vec2 size) {
    return Rect{_Draw2D_Trunc(position.x), _Draw2D_Trunc(position.y), _Draw2D_Trunc(size.x),
                _Draw2D_Trunc(size.y)};
}

// glTranslatef multiplies the current matrix, so origins set by repeated calls add up until the
// matrix is reset.
void Draw2D_OrigoTo(int16_t x, int16_t y) {
    glTranslatef((float)x, (float)y, 0.0f);
}

void Draw2D_OrigoToV2f(vec2 position) {
    Draw2D_OrigoTo(_Draw2D_Trunc(position.x), _Draw2D_Trunc(position.y));
}

void Draw2D_RectLines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color) {
    _Draw2D_Four(GL_LINE_LOOP, x1, y1, x1, y2, x2, y2, x2, y1, color);
}

// The rectangle runs from y down to y - h; for x 10, y 50, w 20, h 30 the corners are (10,50),
// (10,20), (30,20), (30,50). Both sums are narrowed to 16 bits.
void Draw2D_RectLinesWH(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t color) {
    int16_t right = (int16_t)(x + w), bottom = (int16_t)(y - h);
    _Draw2D_Four(GL_LINE_LOOP, x, y, x, bottom, right, bottom, right, y, color);
}

void Draw2D_RectLinesRec(Rect r, uint32_t color) {
    Draw2D_RectLinesWH(r.x, r.y, r.w, r.h, color);
}

// The corners go round the rectangle in the order (x1,y1), (x1,y2), (x2,y2), (x2,y1), so any two
// opposite corners give the same quad.
void Draw2D_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color) {
    _Draw2D_Four(GL_QUADS, x1, y1, x1, y2, x2, y2, x2, y1, color);
}

// The same corners as Draw2D_RectLinesWH, filled instead of outlined.
void Draw2D_RectR(Rect r, uint32_t color) {
    int16_t right = (int16_t)(r.x + r.w), bottom = (int16_t)(r.y - r.h);
    _Draw2D_Four(GL_QUADS, r.x, r.y, r.x, bottom, right, bottom, right, r.y, color);
}

void Draw2D_Quad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
                 int16_t y4, uint32_t color) {
    _Draw2D_Four(GL_QUADS, x1, y1, x2, y2, x3, y3, x4, y4, color);
}

void Draw2D_QuadV2f(vec2 a, vec2 b, vec2 c, vec2 d, uint32_t color) {
    Draw2D_Quad(_Draw2D_Trunc(a.x), _Draw2D_Trunc(a.y), _Draw2D_Trunc(b.x), _Draw2D_Trunc(b.y),
                _Draw2D_Trunc(c.x), _Draw2D_Trunc(c.y), _Draw2D_Trunc(d.x), _Draw2D_Trunc(d.y),
                color);
}

// The colour is set before glBegin, as for filled shapes.
void Draw2D_Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color) {
    _Draw2D_Color(color);
    glBegin(GL_LINES);
    _Draw2D_Vertex(x1, y1);
    _Draw2D_Vertex(x2, y2);
    glEnd();
}

void Draw2D_LineV2f(vec2 a, vec2 b, uint32_t color) {
    Draw2D_Line(_Draw2D_Trunc(a.x), _Draw2D_Trunc(a.y), _Draw2D_Trunc(b.x), _Draw2D_Trunc(b.y),
                color);
}

// Uses the debug font at its own character height, so the text is drawn unscaled.
void Draw2D_Text(int16_t x, int16_t y, const char* text, uint32_t color) {
    Font* font = Font_GetDebugFont();
    Font_Print(font, color, (float)x, (float)y, (float)font->characterHeight, text);
}

void Draw2D_TextV2f(vec2 position, const char* text, uint32_t color) {
    Draw2D_Text(_Draw2D_Trunc(position.x), _Draw2D_Trunc(position.y), text, color);
}
