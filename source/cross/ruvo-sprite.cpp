// ruvo-sprite: frames of a sprite sheet as textured quads in 2D or 3D.
#include "ruvo/ruvo-sprite.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

// A sheet is usable when it has a texture and at least one frame that lies
// inside it.
static bool _Sprite_SheetFits(const Font* sheet) {
    // A null sheet is refused before any of its fields are read, so the checks below can
    // dereference it.
    if (!sheet) {
        Log_Error("Sprite refused: no sprite sheet\n");
        return false;
    }
    const Image* image = sheet->fontImage;
    // Frames must have positive width and height and fit inside the image in each direction. A
    // missing image or texture-coordinate table also refuses the sheet.
    if (!image || !sheet->tCoords || sheet->characterCount <= 0 || sheet->characterWidth <= 0 ||
        sheet->characterHeight <= 0 || sheet->characterWidth > image->width ||
        sheet->characterHeight > image->height) {
        // With no image the sheet size prints as 0 x 0, so the message never reads through a null
        // pointer.
        Log_ErrorF("Sprite refused: frames of %d x %d do not fit the sheet of %d x %d\n",
                   (int)sheet->characterWidth, (int)sheet->characterHeight,
                   image ? (int)image->width : 0, image ? (int)image->height : 0);
        return false;
    }
    return true;
}

Sprite* Sprite_Load(Font* sheet) {
    // A refused sheet gives null, and every function below accepts a null sprite: the size getters
    // return 0, the draws do nothing, and the position comes back unaligned.
    if (!_Sprite_SheetFits(sheet)) return nullptr;
    Sprite* sprite = (Sprite*)ruvo_AllocateAlignedMemory(sizeof(Sprite));
    sprite->sheet = sheet;
    // Cleared so that only the first bad frame this sprite is asked for gets logged.
    sprite->reportedBadFrame = false;
    return sprite;
}

uint16_t Sprite_GetWidth(const Sprite* sprite) {
    return sprite ? (uint16_t)sprite->sheet->characterWidth : 0;
}

uint16_t Sprite_GetHeight(const Sprite* sprite) {
    return sprite ? (uint16_t)sprite->sheet->characterHeight : 0;
}

// The anchor moved by the alignment; the frame hangs down from it.
static vec2 _Sprite_Align(const Sprite* sprite, float x, float y, float scale, uint32_t alignX,
                          uint32_t alignY) {
    // The frame is the sheet's aspect times scale wide and scale high. For example, aspect 2 and
    // scale 8 centred horizontally moves x left by 8.
    float w = sprite->sheet->aspect * scale;
    if (alignX == AlignCenter) x -= w / 2.0f;
    if (alignX == AlignEnd) x -= w;
    // The quad spans y - scale to y, so vertical centring adds half the scale to y and end
    // alignment adds the whole scale.
    if (alignY == AlignCenter) y += scale / 2.0f;
    if (alignY == AlignEnd) y += scale;
    return vec2{x, y};
}

vec3 Sprite_AdjustDrawingPosition(const Sprite* sprite, int16_t x, int16_t y, float scale,
                                  uint32_t alignX, uint32_t alignY) {
    if (!sprite) return vec3{(float)x, (float)y, 0.0f};
    vec2 p = _Sprite_Align(sprite, x, y, scale, alignX, alignY);
    return vec3{p.x, p.y, 0.0f};
}

// The frame's cell, or null (logged the first time for this sprite) for a
// frame the sheet does not have. Frame numbers are signed 8-bit codes, so
// 128 to 255 are below any sheet's first frame.
static const vec2* _Sprite_Frame(const Sprite* sprite, uint8_t frame) {
    const Font* sheet = sprite->sheet;
    // For example, frame 200 reads as -56. With a first frame of 32 that gives index -88, which is
    // refused.
    int index = (int8_t)frame - sheet->firstCharacter;
    if (index >= 0 && index < sheet->characterCount) return &sheet->tCoords[index];
    if (!sprite->reportedBadFrame) {
        Log_ErrorF("Sprite frame %d is not on its sheet of %d frames; not drawn\n", (int)frame,
                   (int)sheet->characterCount);
        sprite->reportedBadFrame = true;
    }
    return nullptr;
}

static void _Sprite_Draw(const Sprite* sprite, uint8_t frame, vec2 anchor, float scale,
                         uint32_t color, bool threeD) {
    const vec2* cell = _Sprite_Frame(sprite, frame);
    if (!cell) return;
    const Font* sheet = sprite->sheet;
    float w = sheet->aspect * scale;
    Color4f c = ColorToFloats(color);
    glColor3f(c.red, c.green, c.blue);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sheet->fontImage->textureName);
    vec2 t = *cell;
    // Each row is x, y, u, v. The edge at anchor.y - scale takes the cell's origin t, and the edge
    // at anchor.y takes t plus uvHeight.
    const float corners[4][4] = {
        {anchor.x, anchor.y - scale, t.x, t.y},
        {anchor.x + w, anchor.y - scale, t.x + sheet->uvWidth, t.y},
        {anchor.x + w, anchor.y, t.x + sheet->uvWidth, t.y + sheet->uvHeight},
        {anchor.x, anchor.y, t.x, t.y + sheet->uvHeight},
    };
    glBegin(GL_QUADS);
    for (const float* v : corners) {
        glTexCoord2f(v[2], v[3]);
        // Both calls place the corner at z 0; only the vertex form differs.
        if (threeD)
            glVertex3f(v[0], v[1], 0.0f);
        else
            glVertex2f(v[0], v[1]);
    }
    glEnd();
    // Unbinding and disabling texturing returns GL to untextured drawing for whatever is drawn
    // next.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void Sprite_Draw2D(const Sprite* sprite, uint8_t frame, int16_t x, int16_t y, float scale,
                   uint32_t alignX, uint32_t alignY, uint32_t color) {
    if (!sprite) return;
    _Sprite_Draw(sprite, frame, _Sprite_Align(sprite, x, y, scale, alignX, alignY), scale, color,
                 false);
}

void Sprite_Draw3D(const Sprite* sprite, uint8_t frame, float scale, uint32_t alignX,
                   uint32_t alignY, uint32_t color) {
    if (!sprite) return;
    // The 3D form aligns around the origin, so its place on screen comes only from the current
    // transform.
    _Sprite_Draw(sprite, frame, _Sprite_Align(sprite, 0.0f, 0.0f, scale, alignX, alignY), scale,
                 color, true);
}
