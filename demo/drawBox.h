// drawBox: the show's three boxes, drawn in immediate mode as GL_QUADS.
//
// IconCube is one building of the cube city: four walls shading from a base
// colour at the ground to a top colour at the roof line, and a roof that is
// either plain (base colour) or carries an icon glyph of a font, its ink in
// the icon colour on black. ColorCube is a car of the traffic: a box centred
// on the origin with its own colour per face. SolidCube is an open-bottomed
// cube in the current colour. Only red, green and blue of each colour are
// used; lighting is never on, so the normals given do not change the picture.
//
// Batching. A whole city reaches GL in few batches, the same picture as box
// by box under the model-view matrix:
// - IconCubeAt and ColorCubeAt place a box by moving its vertices, not the
//   matrix: a matrix change ends the driver's batch of immediate-mode
//   vertices.
// - Given an eye (in the boxes' coordinates, outside every box and, for a
//   building, above the ground), they leave out the faces turned away from
//   it, which the others always hide: half the pixels.
// - Given a RoofBatch too, IconCubeAt keeps icon roofs back for
//   RoofBatch_Draw, which draws them all under one texture binding. Roofs and
//   walls of different buildings never touch, so drawing the roofs later
//   changes nothing in the depth-tested picture.
#pragma once

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-types.h"

// A building of side `size` on the plane y = 0, from y = 0 to y = height.
void IconCube(float size, float height, Color4f base, Color4f top, Color4f iconColor,
              IconSymbol icon, Font* font, bool showIcon);
// A box of half-widths a (x), b (y), c (z): front is the +Z face, back the
// -Z face, right the +X face, side the -X, +Y and -Y faces.
void ColorCube(float a, float b, float c, Color4f front, Color4f back, Color4f side, Color4f right);
// A cube of edge size centred on the origin, without its bottom face.
void SolidCube(float size);

// How a city's buildings look: IconCube's colours and the font of its icons.
struct BuildingLook {
    Color4f base, top, iconColor;
    Font* font;
};

// One building: the centre of its footprint on the ground, its side and
// height, its icon and whether the roof shows it.
struct Building {
    vec3 origin;
    float size, height;
    IconSymbol icon;
    bool showIcon;
};

// One car: ColorCube's box and colours, centred on origin; alongX gives it
// the quarter turn about Y of the lanes along X (its own +Z becomes world +X).
struct CarBox {
    vec3 origin;
    bool alongX;
    float a, b, c;
    Color4f front, back, side, right;
};

// Icon roofs kept back to be drawn together. Fixed capacity: when it is full,
// or a roof of another font comes, a roof is drawn at once instead.
struct PendingRoof {
    float x0, x1, z0, z1, y;
    UVRect uv;
    Color4f color;
};
enum { kMaxPendingRoofs = 1024 };
struct RoofBatch {
    PendingRoof roofs[kMaxPendingRoofs];
    int count;
    Font* font;
};

// The boxes placed and seen as above; without an eye every face is drawn,
// and without a batch (or an eye) the icon roof at once.
void IconCubeAt(const BuildingLook& look, const Building& building, const vec3* eye,
                RoofBatch* roofs);
void ColorCubeAt(const CarBox& car, const vec3* eye);
// Draws the roofs kept back and empties the batch. Call it after the last
// IconCubeAt of a city.
void RoofBatch_Draw(RoofBatch* roofs);
