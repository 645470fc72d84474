// ruvo-sprite: frames of a sprite sheet as textured quads in 2D or 3D.
#include "ruvo/ruvo-sprite.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

Sprite* Sprite_Load(Font* sheet) {
    Sprite* sprite = (Sprite*)ruvo_AllocateAlignedMemory(sizeof(Sprite));
    sprite->sheet = sheet;
    return sprite;
}

uint16_t Sprite_GetWidth(const Sprite* sprite) {
    return (uint16_t)sprite->sheet->characterWidth;
}

uint16_t Sprite_GetHeight(const Sprite* sprite) {
    return (uint16_t)sprite->sheet->characterHeight;
}

// The anchor moved by the alignment; the frame hangs down from it.
static vec2 _Sprite_Align(const Sprite* sprite, float x, float y, float scale, uint32_t alignX,
                          uint32_t alignY) {
    float w = sprite->sheet->aspect * scale;
    if (alignX == AlignCenter) x -= w / 2.0f;
    if (alignX == AlignEnd) x -= w;
    if (alignY == AlignCenter) y += scale / 2.0f;
    if (alignY == AlignEnd) y += scale;
    return vec2{x, y};
}

vec3 Sprite_AdjustDrawingPosition(const Sprite* sprite, int16_t x, int16_t y, float scale,
                                  uint32_t alignX, uint32_t alignY) {
    vec2 p = _Sprite_Align(sprite, x, y, scale, alignX, alignY);
    return vec3{p.x, p.y, 0.0f};
}

static void _Sprite_Draw(const Sprite* sprite, uint8_t frame, vec2 anchor, float scale,
                         uint32_t color, bool threeD) {
    const Font* sheet = sprite->sheet;
    float w = sheet->aspect * scale;
    Color4f c = ColorToFloats(color);
    glColor3f(c.red, c.green, c.blue);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sheet->fontImage->textureName);
    vec2 t = sheet->tCoords[(int8_t)frame - sheet->firstCharacter];
    const float corners[4][4] = {
        {anchor.x, anchor.y - scale, t.x, t.y},
        {anchor.x + w, anchor.y - scale, t.x + sheet->uvWidth, t.y},
        {anchor.x + w, anchor.y, t.x + sheet->uvWidth, t.y + sheet->uvHeight},
        {anchor.x, anchor.y, t.x, t.y + sheet->uvHeight},
    };
    glBegin(GL_QUADS);
    for (const float* v : corners) {
        glTexCoord2f(v[2], v[3]);
        if (threeD)
            glVertex3f(v[0], v[1], 0.0f);
        else
            glVertex2f(v[0], v[1]);
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void Sprite_Draw2D(const Sprite* sprite, uint8_t frame, int16_t x, int16_t y, float scale,
                   uint32_t alignX, uint32_t alignY, uint32_t color) {
    _Sprite_Draw(sprite, frame, _Sprite_Align(sprite, x, y, scale, alignX, alignY), scale, color,
                 false);
}

void Sprite_Draw3D(const Sprite* sprite, uint8_t frame, float scale, uint32_t alignX,
                   uint32_t alignY, uint32_t color) {
    _Sprite_Draw(sprite, frame, _Sprite_Align(sprite, 0.0f, 0.0f, scale, alignX, alignY), scale,
                 color, true);
}
