// ruvo-occlusion: the coarse depth picture and the box test.
#include "ruvo/ruvo-occlusion.h"

#include <algorithm>
#include <cmath>

// Depths closer than this are not told apart: some 30 steps of a 24-bit
// depth buffer over normalised z's range of 2.
static const float kDepthMargin = 4e-6f;

// A corner in pixels and normalised depth; false at or behind the eye.
static bool _Occlusion_Project(const OcclusionBuffer* b, vec3 p, float* x, float* y, float* z) {
    const float* m = b->clip;
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(w > 1e-6f)) return false;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cz = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    *x = (cx / w + 1.0f) * 0.5f * b->width;
    *y = (cy / w + 1.0f) * 0.5f * b->height;
    *z = cz / w;
    return true;
}

void Occlusion_Begin(OcclusionBuffer* b, const float clipFromModel[16], int width, int height) {
    std::copy(clipFromModel, clipFromModel + 16, b->clip);
    b->width = (float)width;
    b->height = (float)height;
    b->cellWidth = b->width / kOcclusionColumns;
    b->cellHeight = b->height / kOcclusionRows;
    std::fill(&b->depth[0][0], &b->depth[0][0] + kOcclusionRows * kOcclusionColumns, 1.0f);
}

// The cells from x0 to x1 (pixels) and their first and last index, clamped to
// the picture; false when none.
static bool _Occlusion_Cells(float from, float to, float cell, int count, int* first, int* last) {
    *first = std::max(0, (int)std::floor(from / cell));
    *last = std::min(count - 1, (int)std::floor(to / cell));
    return *first <= *last;
}

void Occlusion_AddQuad(OcclusionBuffer* b, const vec3 corners[4]) {
    float x[4], y[4], z[4];
    float farthest = -1.0f;
    for (int k = 0; k < 4; k++) {
        if (!_Occlusion_Project(b, corners[k], &x[k], &y[k], &z[k])) return;
        if (!(z[k] >= -1.0f && z[k] <= 1.0f)) return; // clipped by the near or far plane
        farthest = std::max(farthest, z[k]);
    }
    // Each edge as a function of the pixel, positive inside, whichever way
    // the corners turn.
    float area = 0.0f;
    for (int k = 0; k < 4; k++) area += x[k] * y[(k + 1) % 4] - x[(k + 1) % 4] * y[k];
    if (std::fabs(area) < 1.0f) return;
    const float turn = area > 0 ? 1.0f : -1.0f;
    float ea[4], eb[4], ec[4];
    for (int k = 0; k < 4; k++) {
        const float ex = x[(k + 1) % 4] - x[k], ey = y[(k + 1) % 4] - y[k];
        ea[k] = -turn * ey;
        eb[k] = turn * ex;
        ec[k] = -(ea[k] * x[k] + eb[k] * y[k]);
    }
    const float left = *std::min_element(x, x + 4), right = *std::max_element(x, x + 4);
    const float bottom = *std::min_element(y, y + 4), top = *std::max_element(y, y + 4);
    // Too small to cover a whole cell.
    if (right - left < b->cellWidth || top - bottom < b->cellHeight) return;
    int c0, c1, r0, r1;
    if (!_Occlusion_Cells(left, right, b->cellWidth, kOcclusionColumns, &c0, &c1) ||
        !_Occlusion_Cells(bottom, top, b->cellHeight, kOcclusionRows, &r0, &r1))
        return;
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            if (b->depth[r][c] <= farthest) continue;
            // A cell is inside when its corner lowest on every edge function is.
            bool inside = true;
            for (int k = 0; k < 4 && inside; k++) {
                const float px = (ea[k] >= 0 ? c : c + 1) * b->cellWidth;
                const float py = (eb[k] >= 0 ? r : r + 1) * b->cellHeight;
                inside = ea[k] * px + eb[k] * py + ec[k] > 0.0f;
            }
            if (inside) b->depth[r][c] = farthest;
        }
}

bool Occlusion_BoxHidden(const OcclusionBuffer* b, vec3 lo, vec3 hi) {
    float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f, nearest = 2.0f;
    for (int k = 0; k < 8; k++) {
        const vec3 p = {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
        float x, y, z;
        if (!_Occlusion_Project(b, p, &x, &y, &z)) return false;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
        nearest = std::min(nearest, z);
    }
    int c0, c1, r0, r1;
    if (!_Occlusion_Cells(left - 1.0f, right + 1.0f, b->cellWidth, kOcclusionColumns, &c0, &c1) ||
        !_Occlusion_Cells(bottom - 1.0f, top + 1.0f, b->cellHeight, kOcclusionRows, &r0, &r1))
        return false;
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++)
            if (!(b->depth[r][c] + kDepthMargin < nearest)) return false;
    return true;
}
