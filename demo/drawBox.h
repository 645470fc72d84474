// drawBox: the show's three boxes as GL_QUADS: buildings and cars from client
// vertex arrays (see Batching below), the picture immediate mode would give;
// the plain cube, which the show does not draw, in immediate mode.
//
// IconCube is one building of the cube city: four walls shading from a base
// colour at the ground to a top colour at the roof line, and a roof that is
// either plain (base colour) or carries an icon glyph of a font, its ink in
// the icon colour on black. ColorCube is a car of the traffic: a box centred
// on the origin with its own colour per face. SolidCube is an open-bottomed
// cube in the current colour. Only red, green and blue of each colour are
// used; lighting is never on, so the normals given do not change the picture.
//
// Batching. A whole city reaches GL in a few client vertex arrays; a building or
// a car drawn on its own (IconCube, ColorCube) is a batch of its own:
// - IconCubeAt and ColorCubeAt place a box by moving its vertices, not the
//   matrix, and append its quads to a QuadBatch that glDrawArrays draws.
// - Given an eye (in the boxes' coordinates), they leave out the faces
//   turned away from it where the others always hide them: half the pixels
//   seen from outside. From inside a box, on its boundary or, for a
//   building (which has no floor), from below its base, every face is drawn:
//   the picture is the one without an eye wherever the eye is.
// - Given a batch for them too, IconCubeAt keeps icon roofs apart, to be
//   drawn together under one texture binding after the walls. Roofs and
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

// Quads on their way to GL: four corners each, a position and a colour per
// corner, texture coordinates in a batch of icon roofs. A batch does not own
// its corners; QuadBatch_Init gives it storage. When the storage is full, or
// a roof of another font comes, the quads so far are drawn first, so the
// order of drawing is always the order of appending.
struct BoxVertex {
    float x, y, z;
    float r, g, b;
    float u, v;
};
struct QuadBatch {
    BoxVertex* vertices;
    int capacity; // corners; a multiple of 4
    int count;
    Font* font; // a batch of icon roofs: the font whose texture they wear
};
void QuadBatch_Init(QuadBatch* batch, BoxVertex* storage, int capacity);
// Draws the quads appended since the last draw with glDrawArrays and empties
// the batch. The current colour is left as the last quad's, as immediate
// mode would leave it.
void QuadBatch_Draw(QuadBatch* batch);

// The boxes placed and seen as above, their quads appended to walls (and icon
// roofs to roofs, when given). Without an eye every face is appended; without
// walls the box is drawn at once, icon roof included.
void IconCubeAt(const BuildingLook& look, const Building& building, const vec3* eye,
                QuadBatch* walls, QuadBatch* roofs);
void ColorCubeAt(const CarBox& car, const vec3* eye, QuadBatch* walls);
