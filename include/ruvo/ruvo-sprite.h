// ruvo-sprite: one frame of a sprite sheet drawn as a textured quad.
//
// A sprite sheet is a Font whose cells are animation frames numbered from
// its first character (0 for sheets made by ruvo_LoadSprite); a Sprite
// wraps one and owns neither it nor its texture; nothing is freed. Frames
// are drawn scale units high and aspect x scale wide, hanging down from the
// aligned anchor (AlignCenter centres, AlignEnd puts the anchor on the right
// and bottom edges), in the colour's red, green and blue. Drawing leaves
// texturing off and touches no blending, alpha test or depth state.
//
// Failure: Sprite_Load refuses a sheet that is missing, has no texture or
// frames, or whose frame size does not fit inside its image: it returns null
// after an error line "Sprite refused: ...". A null sprite draws nothing and
// measures 0. A frame the sheet does not have (past its last frame, or 128 to
// 255, which are negative as signed 8-bit codes) draws nothing; the first
// such frame of each sprite is logged as an error.
#pragma once

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Sprite {
    Font* sheet;
    mutable bool reportedBadFrame; // a frame outside the sheet has been logged
};

// Null, logged, for a sheet whose frames do not fit it.
Sprite* Sprite_Load(Font* sheet);
uint16_t Sprite_GetWidth(const Sprite* sprite);
uint16_t Sprite_GetHeight(const Sprite* sprite);
// The aligned top-left anchor Sprite_Draw2D uses, z = 0.
vec3 Sprite_AdjustDrawingPosition(const Sprite* sprite, int16_t x, int16_t y, float scale,
                                  uint32_t alignX, uint32_t alignY);
void Sprite_Draw2D(const Sprite* sprite, uint8_t frame, int16_t x, int16_t y, float scale,
                   uint32_t alignX, uint32_t alignY, uint32_t color);
// In the plane z = 0 of the current model-view matrix, anchored at the origin.
void Sprite_Draw3D(const Sprite* sprite, uint8_t frame, float scale, uint32_t alignX,
                   uint32_t alignY, uint32_t color);
