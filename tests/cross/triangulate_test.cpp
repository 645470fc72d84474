// Polygons into triangles: every triangle inside its polygon and winding its
// way, together covering it once, whatever the slant, the direction, dents,
// teeth, points and seams; the quad layouts; polygons without area; and the
// bounded work that twisted outlines run into.
#include "ruvo/ruvo-triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Point {
    double x, y;
};

// A plane at a slant through (1, 2, 3): outline point (x, y) sits at
// origin + x u + y v, and the plane's normal is u x v = (0.8, 0, 0.6).
const double kOrigin[3] = {1, 2, 3}, kU[3] = {0.6, 0, -0.8}, kV[3] = {0, 1, 0};

// The outline's corners on the slanted plane, in float as a model holds them.
std::vector<vec3> OnPlane(const std::vector<Point>& outline) {
    std::vector<vec3> corners;
    for (const Point& p : outline) {
        float c[3];
        for (int a = 0; a < 3; ++a) c[a] = (float)(kOrigin[a] + p.x * kU[a] + p.y * kV[a]);
        corners.push_back(vec3{c[0], c[1], c[2]});
    }
    return corners;
}

std::vector<uint32_t> Cut(Triangulator& triangulator, const std::vector<vec3>& corners) {
    std::vector<uint32_t> out;
    uint32_t count =
        Triangulate_Polygon(&triangulator, corners.data(), (uint32_t)corners.size(), &out);
    EXPECT_EQ(out.size(), 3u * count);
    for (uint32_t k : out) EXPECT_LT(k, corners.size());
    return out;
}

std::vector<uint32_t> Cut(const std::vector<vec3>& corners) {
    Triangulator triangulator;
    return Cut(triangulator, corners);
}

double SignedArea(const std::vector<Point>& outline) {
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Point &a = outline[i], &b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// Even-odd rule: a seam walked both ways cancels out.
bool Inside(const std::vector<Point>& outline, Point p) {
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point &a = outline[i], &b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

TEST(Triangulate, PolygonsAreCutIntoTrianglesInsideTheirOutline) {
    std::vector<Point> comb = {{0, 0}, {9, 0}};
    for (int i = 4; i >= 0; --i) {
        comb.insert(comb.end(), {{2.0 * i + 1, 3}, {2.0 * i, 3}});
        if (i > 0) comb.insert(comb.end(), {{2.0 * i, 1}, {2.0 * i - 1, 1}});
    }
    std::vector<Point> star;
    for (int i = 0; i < 16; ++i) {
        double r = i % 2 ? 0.8 : 2, angle = i * M_PI / 8;
        star.push_back(Point{r * cos(angle), r * sin(angle)});
    }
    struct Case {
        const char* what;
        std::vector<Point> outline;
    };
    const Case cases[] = {
        {"dart, dented at corner 3", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}},
        {"dart, dented at corner 0", {{1, 1}, {0, 0}, {2, 1}, {0, 2}}},
        {"dart, dented at corner 1", {{0, 2}, {1, 1}, {0, 0}, {2, 1}}},
        {"dart, dented at corner 2", {{2, 1}, {0, 2}, {1, 1}, {0, 0}}},
        {"L, six corners", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"U, starting in its dent",
         {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {3, 0}, {3, 2}, {2, 2}}},
        {"comb of five teeth", comb},
        {"star of eight points", star},
        {"square with a square hole, joined by a seam",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}},
        {"pentagon with a straight corner", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}},
    };
    for (const Case& c : cases)
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", clockwise" : ""));
            std::vector<Point> outline = c.outline;
            if (reversed) std::reverse(outline.begin(), outline.end());
            std::vector<uint32_t> triangles = Cut(OnPlane(outline));
            size_t count = triangles.size() / 3;
            // Every triangle turns the face's way and lies inside it, and
            // together they cover it once.
            double area = SignedArea(outline), covered = 0;
            size_t straight = c.what[0] == 'p' ? 1 : 0; // a straight corner needs no triangle
            EXPECT_GE(count + straight, outline.size() - 2);
            EXPECT_LE(count, outline.size() - 2);
            for (size_t i = 0; i < count; ++i) {
                std::vector<Point> corners;
                for (int k = 0; k < 3; ++k) corners.push_back(outline[triangles[3 * i + k]]);
                double a = SignedArea(corners);
                EXPECT_GT(a * area, 0) << "winds against the face";
                covered += a;
                Point centre = {(corners[0].x + corners[1].x + corners[2].x) / 3,
                                (corners[0].y + corners[1].y + corners[2].y) / 3};
                EXPECT_TRUE(Inside(outline, centre)) << centre.x << ", " << centre.y;
            }
            EXPECT_NEAR(covered, area, 1e-4 * fabs(area));
        }

    // A quad is cut along the diagonal inside it; a convex quad or one
    // dented at corner 0 or 2 keeps the layout of the fan from corner 0. An
    // outline that crosses itself has no inside: it is fanned from corner 0.
    const struct {
        std::vector<Point> outline;
        std::vector<uint32_t> corners;
    } layouts[] = {
        {cases[0].outline, {0, 1, 3, 1, 2, 3}},
        {cases[2].outline, {0, 1, 3, 1, 2, 3}},
        {cases[1].outline, {0, 1, 2, 0, 2, 3}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}},
        {{{-1, -1}, {1, -1}, {1, 1}, {0, -2}, {-1, 1}}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const auto& l : layouts) EXPECT_EQ(Cut(OnPlane(l.outline)), l.corners);
}

TEST(Triangulate, PolygonsWithoutAreaGiveNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    const vec3 a = {0, 0, 0}, b = {1, 0, 0}, c = {2, 0, 0}, d = {3, 0, 0}, p = {5, 5, 5};
    const struct {
        const char* what;
        std::vector<vec3> corners;
    } cases[] = {
        {"no corners", {}},
        {"two corners", {a, b}},
        {"corners in a line", {a, b, c}},
        {"a corner twice", {a, a, b}},
        {"a quad in a line", {a, b, c, d}},
        {"five corners in one point", {p, p, p, p, p}},
        {"a corner that is not a number",
         {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {nan, 0, 0}}},
        {"a corner at infinity", {a, b, {inf, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Cut(c.corners).empty());
    }
}

TEST(Triangulate, TwistedPolygonsStopAfterBoundedWork) {
    // 30 000 corners at random: an outline crossing itself everywhere, with
    // hardly an ear. Cutting it in full would take billions of tests; the
    // triangulator stops after its budget of work and fans the rest.
    std::vector<vec3> corners;
    uint32_t seed = 7;
    for (int i = 0; i < 30000; ++i) {
        seed = seed * 1103515245u + 12345u;
        float x = (float)(seed >> 16 & 1023);
        seed = seed * 1103515245u + 12345u;
        corners.push_back(vec3{x, (float)(seed >> 16 & 1023), 0});
    }
    Triangulator triangulator;
    EXPECT_EQ(triangulator.workLeft, TRIANGULATE_WORK);
    std::vector<uint32_t> triangles = Cut(triangulator, corners);
    EXPECT_TRUE(triangulator.ranOut);
    EXPECT_LT(triangulator.workLeft, 0);
    EXPECT_LE(triangles.size(), 3u * (30000 - 2));

    // The budget is the triangulator's, shared by the polygons it cuts: a
    // convex hexagon after the spent budget is fanned from where clipping
    // stopped (corner 1), not cut ear by ear into the fan from corner 0.
    std::vector<vec3> hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.push_back(vec3{(float)cos(i * M_PI / 3), (float)sin(i * M_PI / 3), 0});
    EXPECT_EQ(Cut(triangulator, hexagon),
              std::vector<uint32_t>({1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 5, 0}));
    Triangulator fresh;
    EXPECT_EQ(Cut(fresh, hexagon), std::vector<uint32_t>({0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));
    EXPECT_FALSE(fresh.ranOut);
}

} // namespace
