// ruvo-splash: the start-up logo, written and erased in slanted strokes.
#include "ruvo/ruvo-splash.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

#include <cmath>

static float animationProgress = 0.0f;

// Layout of the current draw (see DrawSplashScreen).
static float areaBottom = 0.0f; // y of the stroke feet
static float areaTop = 0.0f;    // y of the stroke heads
static float lineWidth = 0.0f;  // width of one stroke slot
static float lineHeight = 0.0f; // the unit of stroke positions along a stem

// Stroke lists, one (start, length) pair per slot; (0, 0) is an empty slot.
// The small letters fill the band 8 to 16: stems (8, 8), bars of 2 units at
// its top (8, 2) and bottom (14, 2), rounded corners one unit short. Slots
// overlap by one unit, so neighbouring strokes join and an empty slot is
// the gap between letters. Over the 19 slots: r 0-2, u 4-6, v 8-11, o 13-16.
//
// Group 1: the r (stem, shoulder, arm), a gap, the u (stem, bottom, stem).
static const uint8_t strokesR[7 * 2] = {8, 8, 9, 2, 8, 2, 0, 0, 8, 7, 14, 2, 8, 8};
// Group 2: a gap and the v: a left arm down to its point, then the right arm
// climbing in steps, so that in the slant it reads as a v and not a u or y.
// The second and third lists are free for more strokes per slot.
static const uint8_t strokesU1[4 * 2] = {0, 0, 8, 7, 13, 3, 10, 4};
static const uint8_t strokesU2[4 * 2] = {0, 0, 0, 0, 0, 0, 0, 0};
static const uint8_t strokesU3[5 * 2] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 3};
// Group 3: a gap and the o; its two middle slots carry its top and bottom.
static const uint8_t strokesV1[4 * 2] = {0, 0, 9, 6, 8, 2, 8, 2};
static const uint8_t strokesV2[5 * 2] = {0, 0, 0, 0, 14, 2, 14, 2, 9, 6};
// Group 4: two empty slots that end the cycle of 19.
static const uint8_t strokesO[2 * 2] = {0, 0, 0, 0};

float DrawLetter(float x, const uint8_t* strokes, uint8_t count, uint32_t color, float slant,
                 bool animate, float progress) {
    float remaining = animate ? progress : (float)count;
    float xi = x;
    for (int i = 0; i < count; i++, xi += lineWidth - 1.0f) {
        if (remaining <= 0.0f) continue;
        float t = clampF(remaining, 0.0f, 1.0f);
        vec2 head = {xi + slant, areaTop};
        vec2 foot = {xi, areaBottom};
        float dx = foot.x - head.x, dy = foot.y - head.y;
        float length = sqrtf(dx * dx + dy * dy);
        vec2 u = {dx / length, dy / length};
        float start = strokes[i * 2] * lineHeight, span = strokes[i * 2 + 1] * lineHeight;
        vec2 p1 = {head.x + u.x * start, head.y + u.y * start};
        vec2 p2 = {p1.x + u.x * span, p1.y + u.y * span};
        float w = t * lineWidth;
        Draw2D_QuadV2f(p1, p2, vec2{p2.x + w, p2.y}, vec2{p1.x + w, p1.y}, color);
        remaining -= 1.0f;
    }
    return count * (lineWidth - 1.0f);
}

float DrawLetters(float x, float slant, uint32_t color, bool animate, float p) {
    x += DrawLetter(x, strokesR, 7, color, slant, animate, p);

    DrawLetter(x, strokesU1, 4, color, slant, animate, p - 7.0f);
    DrawLetter(x, strokesU2, 4, color, slant, animate, p - 7.0f);
    x += DrawLetter(x, strokesU3, 5, color, slant, animate, p - 7.0f) - 1.0f;
    float textX = x + lineWidth;

    DrawLetter(x, strokesV1, 4, color, slant, animate, p - 12.0f);
    x += DrawLetter(x, strokesV2, 5, color, slant, animate, p - 12.0f) - 1.0f;

    DrawLetter(x, strokesO, 2, color, slant, animate, p - 17.0f);
    return textX;
}

float DrawSplashScreen(float deltaSeconds, bool showHoldAMessage, float holdSeconds) {
    glClear(GL_COLOR_BUFFER_BIT);
    ruvo_InitOrthoProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    Palette* palette = Palette_GetDefault();
    uint32_t colorA = Palette_GetColor(palette, 3);
    uint32_t colorB = Palette_GetColor(palette, 6);
    Font* font = Font_GetDebugFont();

    float W = ruvo_GetScreenWidth(), H = ruvo_GetScreenHeight();
    float h4 = (H / 6.0f) * 4.0f;
    areaBottom = (H - h4) * 0.5f;
    areaTop = h4 + areaBottom;
    lineWidth = (0.25f * W * 3.0f) / 19.0f;
    lineHeight = 0.125f * (h4 / 3.0f);
    float slant = 3.0f * lineWidth;
    float startX = (W - (lineWidth * 19.0f + slant)) * 0.5f;

    float textX = DrawLetters(startX, slant, colorB, false, 0.0f);

    animationProgress += deltaSeconds * 0.5f;
    float m = animationProgress;
    while (m > 2.0f) m -= 2.0f;
    DrawLetters(startX, slant, colorA, true, m <= 1.0f ? m * 19.0f : 19.0f);
    if (m > 1.0f && m <= 2.0f) DrawLetters(startX, slant, colorB, true, (m - 1.0f) * 19.0f);

    float textY = h4 / 3.0f + areaBottom;
    const char* platformName = Platform_GetSingleton()->platformName;
    Font_Print(font, colorB, textX, textY, 8.0f, "0.100.3-quillmoth");
    Font_Print(font, colorB, textX, textY - 8.0f, 8.0f, platformName ? platformName : "");

    if (showHoldAMessage) {
        int16_t px = (int16_t)(ruvo_GetScreenWidth() / 2 - 60);
        int16_t py = (int16_t)(int)(areaBottom - 8.0f);
        Font_Print(font, colorA, px, py, 8.0f, "Hold A to start");
        Draw2D_Rect(px, (int16_t)(py - 16), (int16_t)(px + (int)(holdSeconds * 120.0f)),
                    (int16_t)(py - 20), colorA);
    }
    return animationProgress * 0.5f;
}
