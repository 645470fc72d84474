// drawBox: the show's three boxes, drawn in immediate mode as GL_QUADS.
//
// IconCube is one building of the cube city: four walls shading from a base
// colour at the ground to a top colour at the roof line, and a roof that is
// either plain (base colour) or carries an icon glyph of a font, its ink in
// the icon colour on black. ColorCube is a car of the traffic: a box centred
// on the origin with its own colour per face. SolidCube is an open-bottomed
// cube in the current colour. Only red, green and blue of each colour are
// used; lighting is never on, so the normals given do not change the picture.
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

// IconCube and ColorCube placed by moving their vertices rather than the
// model-view matrix: a whole city or lane of them then reaches GL without a
// matrix change per box, and a matrix change ends the driver's batch of
// immediate-mode vertices. The picture is the one the matrix would give.
// alongX gives the car the quarter turn about Y of the lanes along X (its
// own +Z becomes world +X). Given an eye (in the same coordinates, outside
// every box and, for a building, above the ground), both leave out the faces
// turned away from it, which the others always hide: the same picture from
// half the pixels. Without an eye they draw every face.
void IconCubeAt(vec3 origin, float size, float height, Color4f base, Color4f top, Color4f iconColor,
                IconSymbol icon, Font* font, bool showIcon, const vec3* eye);
// With an eye, IconCubeAt keeps icon roofs back and this draws them, all under
// one texture binding (roofs and walls of different buildings never touch,
// so drawing them later changes nothing in the depth-tested picture). Call it
// after the last IconCubeAt of a city.
void IconCube_DrawRoofs();
void ColorCubeAt(vec3 origin, bool alongX, float a, float b, float c, Color4f front, Color4f back,
                 Color4f side, Color4f right, const vec3* eye);
