// ruvo-triangulate: polygons into triangles by ear clipping.
//
// Polygons of five or more corners are cut in their own plane (the normal
// by Newell's sum), so they may lie at any slant. The corners that can stand
// in the way of an ear are filed in a grid over the polygon, so that an ear
// test looks only at those near it.
#include "ruvo/ruvo-triangulate.h"

#include "ruvo/ruvo-affine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

static Vec3d _Triangulate_Sub(vec3 a, vec3 b) {
    return Vec3d{(double)a.x - b.x, (double)a.y - b.y, (double)a.z - b.z};
}

// Whether a polygon with this area vector has any area; corners at infinity
// or NaN give it none.
static bool _Triangulate_HasArea(Vec3d normal) {
    double d = Affine_Dot(normal, normal);
    return d > 0 && std::isfinite(d);
}

// Twice the area of the triangle (a, b, c) along n: positive when it winds
// counter-clockwise seen from n's side, 0 when flat, NaN with NaN corners.
static double _Triangulate_Turn(vec3 a, vec3 b, vec3 c, Vec3d n) {
    return Affine_Dot(Affine_Cross(_Triangulate_Sub(b, a), _Triangulate_Sub(c, a)), n);
}

static double _Triangulate_RawTurn(const TriangulatePolygon& p, uint32_t k) {
    uint32_t a = p.prev[k], c = p.next[k];
    return (p.x[k] - p.x[a]) * (p.y[c] - p.y[a]) - (p.y[k] - p.y[a]) * (p.x[c] - p.x[a]);
}

// Which way the outline turns at corner k. Corners in a line on a slanted
// plane are rarely in a line once rounded to floats: a turn within what the
// rounding can make counts as straight, so they give no sliver triangles.
static int8_t _Triangulate_TurnAt(const TriangulatePolygon& p, uint32_t k) {
    uint32_t a = p.prev[k], c = p.next[k];
    double t = _Triangulate_RawTurn(p, k);
    double tolerance = 2 * p.noise *
                       (fabs(p.x[k] - p.x[a]) + fabs(p.y[k] - p.y[a]) + fabs(p.x[c] - p.x[a]) +
                        fabs(p.y[c] - p.y[a]));
    return t > tolerance ? 1 : t < -tolerance ? -1 : 0;
}

static void _Triangulate_UpdateTurn(TriangulatePolygon& p, uint32_t k) {
    int8_t turn = _Triangulate_TurnAt(p, k);
    if (turn <= 0 && p.turn[k] == 1) p.extra.push_back(k);
    p.turn[k] = turn;
}

static uint32_t _Triangulate_Cell(double v, double start, double size, uint32_t count) {
    double i = (v - start) / size;
    return i <= 0 ? 0 : i >= count - 1 ? count - 1 : (uint32_t)i;
}

// Files the corners that are reflex or straight now into the grid.
static void _Triangulate_FileCorners(TriangulatePolygon& p) {
    uint32_t n = (uint32_t)p.x.size(), blocking = 0;
    double right = p.x[0], top = p.y[0];
    p.left = p.x[0], p.bottom = p.y[0];
    for (uint32_t k = 0; k < n; ++k) {
        blocking += p.turn[k] <= 0;
        p.left = std::min(p.left, p.x[k]), right = std::max(right, p.x[k]);
        p.bottom = std::min(p.bottom, p.y[k]), top = std::max(top, p.y[k]);
    }
    // Roughly square cells, about two corners to a cell.
    double width = right - p.left, height = top - p.bottom;
    double size = sqrt(std::max(width * height, 1e-300) / std::max(1.0, blocking / 2.0));
    p.columns = (uint32_t)std::min(65536.0, std::max(1.0, ceil(width / size)));
    p.rows = (uint32_t)std::min(65536.0, std::max(1.0, ceil(height / size)));
    while ((uint64_t)p.columns * p.rows > 2ull * blocking + 1)
        p.columns = (p.columns + 1) / 2, p.rows = (p.rows + 1) / 2;
    p.cellWidth = width > 0 ? width / p.columns : 1;
    p.cellHeight = height > 0 ? height / p.rows : 1;
    p.cellStart.assign((size_t)p.columns * p.rows + 1, 0);
    p.cellCorners.resize(blocking);
    auto cell = [&](uint32_t k) {
        return _Triangulate_Cell(p.y[k], p.bottom, p.cellHeight, p.rows) * p.columns +
               _Triangulate_Cell(p.x[k], p.left, p.cellWidth, p.columns);
    };
    for (uint32_t k = 0; k < n; ++k)
        if (p.turn[k] <= 0) ++p.cellStart[cell(k) + 1];
    for (size_t i = 1; i < p.cellStart.size(); ++i) p.cellStart[i] += p.cellStart[i - 1];
    std::vector<uint32_t> fill(p.cellStart.begin(), p.cellStart.end() - 1);
    for (uint32_t k = 0; k < n; ++k)
        if (p.turn[k] <= 0) p.cellCorners[fill[cell(k)]++] = k;
    p.extra.clear();
}

// Whether corner k is in the way of the ear (a, b, c): reflex or straight,
// and inside or on the triangle. Corners at the same place as a, b or c (an
// outline that touches itself, such as a hole joined to the outside by a
// seam) are not.
static bool _Triangulate_Blocks(const TriangulatePolygon& p, uint32_t k, uint32_t a, uint32_t b,
                                uint32_t c) {
    if (p.turn[k] > 0 || k == a || k == b || k == c) return false;
    double x = p.x[k], y = p.y[k];
    if ((x == p.x[a] && y == p.y[a]) || (x == p.x[b] && y == p.y[b]) ||
        (x == p.x[c] && y == p.y[c]))
        return false;
    double ab = (p.x[b] - p.x[a]) * (y - p.y[a]) - (p.y[b] - p.y[a]) * (x - p.x[a]);
    double bc = (p.x[c] - p.x[b]) * (y - p.y[b]) - (p.y[c] - p.y[b]) * (x - p.x[b]);
    double ca = (p.x[a] - p.x[c]) * (y - p.y[c]) - (p.y[a] - p.y[c]) * (x - p.x[c]);
    return ab >= 0 && bc >= 0 && ca >= 0;
}

// Whether (a, b, c) can be cut off: no corner in its way. In an outline that
// does not cross itself any corner inside means a reflex one inside, so
// convex corners need no test.
static bool _Triangulate_IsEar(Triangulator& tri, uint32_t a, uint32_t b, uint32_t c) {
    const TriangulatePolygon& p = tri.polygon;
    double x0 = std::min({p.x[a], p.x[b], p.x[c]}), x1 = std::max({p.x[a], p.x[b], p.x[c]});
    double y0 = std::min({p.y[a], p.y[b], p.y[c]}), y1 = std::max({p.y[a], p.y[b], p.y[c]});
    uint32_t cx0 = _Triangulate_Cell(x0, p.left, p.cellWidth, p.columns),
             cx1 = _Triangulate_Cell(x1, p.left, p.cellWidth, p.columns);
    uint32_t cy0 = _Triangulate_Cell(y0, p.bottom, p.cellHeight, p.rows),
             cy1 = _Triangulate_Cell(y1, p.bottom, p.cellHeight, p.rows);
    for (uint32_t cy = cy0; cy <= cy1; ++cy)
        for (uint32_t cx = cx0; cx <= cx1; ++cx) {
            uint32_t cell = cy * p.columns + cx;
            tri.workLeft -= 1 + (int64_t)(p.cellStart[cell + 1] - p.cellStart[cell]);
            for (uint32_t i = p.cellStart[cell]; i < p.cellStart[cell + 1]; ++i)
                if (_Triangulate_Blocks(p, p.cellCorners[i], a, b, c)) return false;
        }
    tri.workLeft -= (int64_t)p.extra.size();
    for (uint32_t k : p.extra)
        if (_Triangulate_Blocks(p, k, a, b, c)) return false;
    return true;
}

static void _Triangulate_Emit(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// A face of five or more corners by ear clipping in its plane: corners are
// cut off one at a time, each with the triangle it makes with its two
// neighbours, when that triangle turns the polygon's way and no other
// corner lies in it or on its new edge. Trying corner 1 first and going on
// with the next one makes a convex polygon the fan from corner 0.
static uint32_t _Triangulate_ClipEars(Triangulator& tri, const vec3* corners, uint32_t n,
                                      Vec3d normal, std::vector<uint32_t>& out) {
    TriangulatePolygon& p = tri.polygon;
    // A frame in the plane: (u, v, normal) right-handed, so the polygon winds
    // counter-clockwise in (u, v).
    double length = sqrt(Affine_Dot(normal, normal));
    Vec3d w = {normal.x / length, normal.y / length, normal.z / length};
    Vec3d axis = fabs(w.x) <= fabs(w.y) && fabs(w.x) <= fabs(w.z) ? Vec3d{1, 0, 0}
                 : fabs(w.y) <= fabs(w.z)                         ? Vec3d{0, 1, 0}
                                                                  : Vec3d{0, 0, 1};
    Vec3d u = Affine_Cross(w, axis);
    double ul = sqrt(Affine_Dot(u, u));
    u = Vec3d{u.x / ul, u.y / ul, u.z / ul};
    Vec3d v = Affine_Cross(w, u);
    vec3 origin = corners[0];
    double largest = 0;
    p.x.resize(n);
    p.y.resize(n);
    p.prev.resize(n);
    p.next.resize(n);
    p.turn.assign(n, 0);
    for (uint32_t k = 0; k < n; ++k) {
        vec3 q = corners[k];
        largest = std::max({largest, fabs(q.x), fabs(q.y), fabs(q.z)});
        Vec3d d = _Triangulate_Sub(q, origin);
        p.x[k] = Affine_Dot(d, u);
        p.y[k] = Affine_Dot(d, v);
        p.prev[k] = k == 0 ? n - 1 : k - 1;
        p.next[k] = k + 1 == n ? 0 : k + 1;
    }
    p.noise = largest * (FLT_EPSILON / 2);
    for (uint32_t k = 0; k < n; ++k) p.turn[k] = _Triangulate_TurnAt(p, k);
    _Triangulate_FileCorners(p);
    tri.workLeft -= n;

    // Twice the polygon's area, and twice the area of the triangles cut.
    double area = 0, covered = 0;
    for (uint32_t k = 0; k < n; ++k) area += p.x[k] * p.y[p.next[k]] - p.x[p.next[k]] * p.y[k];
    size_t first = out.size();
    uint32_t triangles = 0, left = n, cur = 1, tried = 0;
    while (left > 3) {
        if (--tri.workLeft < 0) {
            // Out of work: fan what is left from where clipping stopped,
            // leaving out triangles that turn the wrong way or not at all.
            tri.ranOut = true;
            for (uint32_t k = p.next[cur]; p.next[k] != cur; k = p.next[k]) {
                double x0 = p.x[k] - p.x[cur], y0 = p.y[k] - p.y[cur];
                double x1 = p.x[p.next[k]] - p.x[cur], y1 = p.y[p.next[k]] - p.y[cur];
                if (x0 * y1 - y0 * x1 > 0) _Triangulate_Emit(out, cur, k, p.next[k]), ++triangles;
            }
            return triangles;
        }
        uint32_t a = p.prev[cur], c = p.next[cur];
        bool ear = p.turn[cur] == 1 && _Triangulate_IsEar(tri, a, cur, c);
        if (!ear && ++tried >= left) {
            // No ear all the way round: the outline crosses itself, or its
            // turns are too fine for floats. Cut off the corner that turns
            // the polygon's way the most, if any does.
            uint32_t best = cur;
            double most = 0;
            for (uint32_t i = 0, k = cur; i < left; ++i, k = p.next[k]) {
                double t = _Triangulate_RawTurn(p, k);
                if (t > most) most = t, best = k;
            }
            tri.workLeft -= left;
            if (!(most > 0)) break; // what is left has no area
            cur = best, a = p.prev[cur], c = p.next[cur];
            ear = true;
        }
        if (!ear) {
            cur = c;
            continue;
        }
        _Triangulate_Emit(out, a, cur, c);
        ++triangles;
        covered += _Triangulate_RawTurn(p, cur);
        p.next[a] = c;
        p.prev[c] = a;
        p.turn[cur] = 2;
        --left;
        _Triangulate_UpdateTurn(p, a);
        _Triangulate_UpdateTurn(p, c);
        cur = c;
        tried = 0;
    }
    if (left == 3 && _Triangulate_RawTurn(p, cur) > 0) {
        _Triangulate_Emit(out, p.prev[cur], cur, p.next[cur]);
        ++triangles;
        covered += _Triangulate_RawTurn(p, cur);
    }
    // An outline that crosses itself has no inside, and the triangles cut
    // from it do not add up to its area: such a face is fanned from its first
    // corner instead, as other tools draw it, leaving out only triangles
    // without area.
    if (fabs(covered - area) <= 1e-6 * fabs(area)) return triangles;
    out.resize(first);
    triangles = 0;
    for (uint32_t k = 1; k + 1 < n; ++k) {
        double t =
            (p.x[k] - p.x[0]) * (p.y[k + 1] - p.y[0]) - (p.y[k] - p.y[0]) * (p.x[k + 1] - p.x[0]);
        if (t != 0) _Triangulate_Emit(out, 0, k, k + 1), ++triangles;
    }
    return triangles;
}

// Triangles, quads and polygons of five or more corners each their own way;
// faces without area end at their normal.
uint32_t Triangulate_Polygon(Triangulator* triangulator, const vec3* corners, uint32_t n,
                             std::vector<uint32_t>* triangles) {
    if (n < 3) return 0;
    std::vector<uint32_t>& out = *triangles;
    vec3 p0 = corners[0], p1 = corners[1], p2 = corners[2];
    if (n == 3) {
        Vec3d normal = Affine_Cross(_Triangulate_Sub(p1, p0), _Triangulate_Sub(p2, p0));
        if (!_Triangulate_HasArea(normal)) return 0;
        _Triangulate_Emit(out, 0, 1, 2);
        return 1;
    }
    if (n == 4) {
        // Split along the diagonal from corner 0 unless it runs outside (a
        // quad concave at corner 1 or 3): then along the other one.
        vec3 p3 = corners[3];
        Vec3d normal = Affine_Cross(_Triangulate_Sub(p2, p0), _Triangulate_Sub(p3, p1));
        if (!_Triangulate_HasArea(normal)) return 0;
        double t012 = _Triangulate_Turn(p0, p1, p2, normal),
               t023 = _Triangulate_Turn(p0, p2, p3, normal);
        uint32_t triangles = 0;
        if (!(t012 >= 0 && t023 >= 0)) {
            double t013 = _Triangulate_Turn(p0, p1, p3, normal),
                   t123 = _Triangulate_Turn(p1, p2, p3, normal);
            if (t013 >= 0 && t123 >= 0) {
                if (t013 > 0) _Triangulate_Emit(out, 0, 1, 3), ++triangles;
                if (t123 > 0) _Triangulate_Emit(out, 1, 2, 3), ++triangles;
                return triangles;
            }
            // A quad that crosses itself has no inside: both halves as they come.
            t012 = t012 != 0 ? 1 : 0, t023 = t023 != 0 ? 1 : 0;
        }
        if (t012 != 0) _Triangulate_Emit(out, 0, 1, 2), ++triangles;
        if (t023 != 0) _Triangulate_Emit(out, 0, 2, 3), ++triangles;
        return triangles;
    }
    // The polygon's normal (Newell's): the sum of its fan's area vectors.
    Vec3d normal = {0, 0, 0};
    vec3 prev = p1;
    for (uint32_t k = 2; k < n; ++k) {
        vec3 next = corners[k];
        Vec3d area = Affine_Cross(_Triangulate_Sub(prev, p0), _Triangulate_Sub(next, p0));
        normal = Vec3d{normal.x + area.x, normal.y + area.y, normal.z + area.z};
        prev = next;
    }
    if (!_Triangulate_HasArea(normal)) return 0;
    return _Triangulate_ClipEars(*triangulator, corners, n, normal, out);
}
