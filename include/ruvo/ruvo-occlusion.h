// ruvo-occlusion: a coarse depth picture of what is already drawn, to leave
// out boxes that nearer opaque faces hide wholly.
//
// The picture is kOcclusionColumns x kOcclusionRows cells over the viewport.
// A cell keeps the depth (normalised device z) behind which all of it is
// surely hidden: the farthest corner of a face that covers the whole cell,
// the nearest such face winning. A box is hidden when every cell its
// projection can touch is hidden in front of the box's nearest corner.
//
// Conservative throughout, so leaving a hidden box out never changes a
// pixel: a face counts only for the cells it covers to their edges (half a
// pixel beyond any pixel centre), only when all its corners lie between the
// near and far planes; a box reaches one pixel beyond its corners' bounds; a
// box with a corner at or behind the eye is never hidden; and depths are
// compared with a margin far above the rounding of a 24-bit depth buffer.
//
// Records: an OcclusionBuffer is plain data owned by its caller, about 12 KB;
// nothing is allocated.
#pragma once

#include "ruvo/ruvo-types.h"

enum { kOcclusionColumns = 64, kOcclusionRows = 48 };

struct OcclusionBuffer {
    float clip[16];      // clip from model coordinates, column-major
    float width, height; // the viewport in pixels
    float cellWidth, cellHeight;
    float depth[kOcclusionRows][kOcclusionColumns]; // hidden behind; 1: nothing yet
};

// An empty picture for the matrix (projection times model-view) and the
// viewport's size in pixels.
void Occlusion_Begin(OcclusionBuffer* buffer, const float clipFromModel[16], int width, int height);
// A convex, planar, opaque face with its corners in order, once it is drawn.
void Occlusion_AddQuad(OcclusionBuffer* buffer, const vec3 corners[4]);
// True when faces added so far hide every pixel the box from lo to hi can reach.
bool Occlusion_BoxHidden(const OcclusionBuffer* buffer, vec3 lo, vec3 hi);
