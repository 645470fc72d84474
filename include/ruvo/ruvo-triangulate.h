// ruvo-triangulate: polygons cut into triangles that lie inside them.
//
// A polygon is a list of corners in 3-D, in order round its outline. Its
// triangles come back as corner numbers (three a triangle, into the list
// given), wind as the polygon does and lie inside it: a triangle stays one;
// a quad is split along the diagonal inside it (from corner 0 unless it is
// dented at corner 1 or 3; one that crosses itself gives both halves from
// corner 0); larger polygons are cut by ear clipping in their plane (a
// convex one becomes the fan from corner 0; one whose outline crosses itself
// has no inside and is fanned from corner 0 too). Polygons without area
// (under three corners, all in a line or in one point, a corner not a
// number) give nothing, nor do triangles without area. Corners in a line on
// a slanted plane are taken as straight within float rounding, so they give
// no slivers.
//
// Work is bounded: ear clipping may take quadratic work or worse on large,
// twisted polygons. A Triangulator carries a budget of corner visits shared
// by every polygon it cuts (TRIANGULATE_WORK unless set otherwise); once it
// is spent the rest of each polygon is fanned from where clipping stopped,
// leaving out triangles that turn the wrong way or not at all, and
// `ranOut` turns true. Make one Triangulator per job (a model's conversion)
// and let its owner say what running out means; it also keeps the scratch
// space of one polygon, reused from polygon to polygon.
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>
#include <vector>

enum : int64_t { TRIANGULATE_WORK = int64_t(1) << 24 };

// Scratch space for one polygon; what it holds between calls means nothing.
struct TriangulatePolygon {
    std::vector<double> x, y;         // corners in the polygon's plane
    std::vector<uint32_t> prev, next; // the ring of corners not yet cut off
    std::vector<int8_t> turn;         // 1 convex, -1 reflex, 0 straight, 2 cut off
    double noise;                     // how far float rounding may have moved a corner
    // Corners that may lie in the way of an ear (reflex or straight ones),
    // filed by the cell of a grid over the polygon they lie in, so that an
    // ear looks only at those near it; `extra` holds corners that turned
    // that way later (only possible when the outline crosses itself).
    double left, bottom, cellWidth, cellHeight;
    uint32_t columns, rows;
    std::vector<uint32_t> cellStart, cellCorners, extra;
};

struct Triangulator {
    int64_t workLeft = TRIANGULATE_WORK; // corner visits ear clipping may still make
    bool ranOut = false;                 // a polygon was fanned for want of work
    TriangulatePolygon polygon;
};

// Appends the triangles of the polygon corners[0] to corners[count - 1] to
// *triangles, three corner numbers each, and returns how many.
uint32_t Triangulate_Polygon(Triangulator* triangulator, const vec3* corners, uint32_t count,
                             std::vector<uint32_t>* triangles);
