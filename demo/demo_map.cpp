// demo_map: scene 0, the flat map of nested blocks, and the targeting
// overlay drawn over the map and over the city.
//
// The map is drawn in the 640 x 480 logical screen (y up) inside the frame
// that "target:zoom" scales and "target:offset_x"/"target:offset_y" move; the
// overlay's three targets share that frame. The map splits with the city's
// seed, depth, split and street tracks and the city's street rule
// (City_StreetWidth), keeping a recursion_depth of its own, so it is the same
// picture in every frame with the same track values.
#include "demo.h"
#include "demo_city.h"

#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

static int recursion_depth;

void Demo::MapUpdate() {
    blipSize += Rocket_Float(target_blip_speed) * Demo_GetDeltaTime();
    if (blipSize > Rocket_Float(target_blip_size)) blipSize = 1;
}

// The shared frame of the map and the overlay.
static void _Map_PushFrame() {
    glPushMatrix();
    glScalef(Rocket_Float(target_zoom), Rocket_Float(target_zoom), 1);
    glTranslatef(Rocket_Float(target_offset_x), Rocket_Float(target_offset_y), 0);
}

void Demo::MapScene() {
    ruvo_InitOrthoProjection();
    _Map_PushFrame();
    QuadTreeTest();
    glPopMatrix();
    DrawTargetingOverlay();
}

void Demo::QuadTreeTest() {
    RandSeed(Rocket_Int(cube_rseed));
    const uint32_t color = Palette_GetColor(palette, (uint8_t)Rocket_Int(target_cube_color));
    recursion_depth = Rocket_Int(cube_recursion);
    const int w = ruvo_GetScreenWidth();
    const int h = ruvo_GetScreenHeight();
    DrawRectangle((int16_t)((w - h) / 2), (int16_t)h, (int16_t)h, (int16_t)h, color,
                  recursion_depth);
}

void Demo::DrawRectangle(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t color, int depth) {
    const int r = RandInt(0, Rocket_Int(cube_rand_range));
    if (depth - 1 <= 0 || r == 0) {
        Draw2D_RectLinesWH(x, y, w, h, color);
        Draw2D_Line(x, y, (int16_t)(x + w), (int16_t)(y - h), color);
        Draw2D_Line((int16_t)(x + w), y, x, (int16_t)(y - h), color);
        return;
    }
    const float g = City_StreetWidth(Rocket_Float(cube_street_size),
                                     Rocket_Float(cube_street_sizemul), recursion_depth, depth);
    const uint32_t childColor = Palette_GetColor(palette, (uint8_t)(depth - 1));
    const int16_t cw = (int16_t)((int16_t)(int)((float)w - g) / 2);
    const int16_t ch = (int16_t)((int16_t)(int)((float)h - g) / 2);
    const float left = (float)x + g / 2.0f;
    const float top = (float)y - g / 2.0f;
    const auto at = [](float v) { return (int16_t)(int)v; };
    DrawRectangle(at(left), at(top), cw, ch, childColor, depth - 1);
    DrawRectangle(at(left + (float)cw), at(top), cw, ch, childColor, depth - 1);
    DrawRectangle(at(left), at(top - (float)ch), cw, ch, childColor, depth - 1);
    DrawRectangle(at(left + (float)cw), at(top - (float)ch), cw, ch, childColor, depth - 1);
}

void Demo::DrawTargetingOverlay() {
    const int w = ruvo_GetScreenWidth();
    const int h = ruvo_GetScreenHeight();
    struct Target {
        float x, y;
        uint32_t color;
        bool blip;
    };
    const Target targets[3] = {
        {Rocket_Float(target_1x), Rocket_Float(target_1y),
         Palette_GetColor(palette, (uint8_t)Rocket_Int(target_1color)), Rocket_Bool(target_1blip)},
        {Rocket_Float(target_2x), Rocket_Float(target_2y),
         Palette_GetColor(palette, (uint8_t)Rocket_Int(target_2color)), Rocket_Bool(target_2blip)},
        {Rocket_Float(target_3x), Rocket_Float(target_3y),
         Palette_GetColor(palette, (uint8_t)Rocket_Int(target_3color)), Rocket_Bool(target_3blip)},
    };
    _Map_PushFrame();
    for (int k = 0; k < 3; k++) {
        const Target& t = targets[k];
        if (t.blip) {
            const float b = blipSize;
            const uint32_t color = k == 2 ? Palette_GetColor(palette, 2) : t.color;
            Draw2D_Rect((int16_t)(int)(t.x - b), (int16_t)(int)(t.y + b), (int16_t)(int)(t.x + b),
                        (int16_t)(int)(t.y - b), color);
        } else {
            const int16_t tx = (int16_t)(int)t.x;
            const int16_t ty = (int16_t)(int)t.y;
            Draw2D_Line(tx, 0, tx, (int16_t)h, t.color);
            Draw2D_Line(0, ty, (int16_t)w, ty, t.color);
        }
    }
    glPopMatrix();
}
