// The cube city, its boxes and its traffic, read back through GL feedback.
#include "demo_test_helpers.h"

#include "drawBox.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One building as the feedback shows it: its roof (footprint and height) and
// the roof's colour.
struct SeenBuilding {
    double minX, maxX, minZ, maxZ, height;
    FbVertex roof;
    FbVertex wallTop, wallBase;
};

bool _IsRoof(const FbPrimitive& p) {
    if (p.kind != FbPrimitive::Polygon) return false;
    for (const FbVertex& v : p.vertices)
        if (!DemoTest_Near(v.y, p.vertices[0].y, 1e-2) || v.y <= 1e-2) return false;
    return true;
}

// Walls come first, then the roof (as one quad or as triangles of it).
std::vector<SeenBuilding> _Buildings(const std::vector<FbPrimitive>& prims) {
    std::vector<SeenBuilding> out;
    FbVertex wallTop{}, wallBase{};
    bool inRoof = false;
    for (const FbPrimitive& p : prims) {
        if (!_IsRoof(p)) {
            inRoof = false;
            for (const FbVertex& v : p.vertices) {
                if (v.y > 1e-2)
                    wallTop = v;
                else
                    wallBase = v;
            }
            continue;
        }
        if (!inRoof) {
            out.push_back(
                {1e9, -1e9, 1e9, -1e9, p.vertices[0].y, p.vertices[0], wallTop, wallBase});
            inRoof = true;
        }
        SeenBuilding& b = out.back();
        for (const FbVertex& v : p.vertices) {
            b.minX = std::min(b.minX, v.x);
            b.maxX = std::max(b.maxX, v.x);
            b.minZ = std::min(b.minZ, v.z);
            b.maxZ = std::max(b.maxZ, v.z);
        }
    }
    return out;
}

// The city of one frame at a row, drawn in world units (the colours set as
// Demo::CubeScene sets them).
std::vector<SeenBuilding> _City(double row) {
    DemoTest_Prepare();
    DemoTest_SetRow(row);
    DemoTest_Feedback([] { demo.CubeScene(); }, true);
    return _Buildings(DemoTest_Feedback([] { demo.QuadCubes(); }));
}

class CityTest : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_GL(); }
};

} // namespace

TEST_F(CityTest, RandRangeZeroIsOneBlockWithoutASplitDraw) {
    TrackOverride range(&cube_rand_range, 0.0f);
    const std::vector<SeenBuilding> city = _City(10);
    ASSERT_EQ(city.size(), 1u);
    // 420 - (2.01 + 0.1) = 417.89 across.
    EXPECT_NEAR(city[0].minX, -208.945, 2e-3);
    EXPECT_NEAR(city[0].maxX, 208.945, 2e-3);
    EXPECT_NEAR(city[0].minZ, -208.945, 2e-3);
    // Three words: the icon test, the icon, the height; none for the split.
    EXPECT_EQ(demo.randIndex, 3u);
    Demo expected;
    expected.RandSeed(11);
    expected.RandInt(0, 3);
    expected.RandInt(0, 27);
    const float f = expected.RandFloat(0, 1);
    // A top block that stays whole stands on depth 6: 37 + 5 * 2 over the random part.
    EXPECT_NEAR(city[0].height, f * 48.0f + 47.0f, 2e-3);
}

TEST_F(CityTest, RecursionOneNeverSplits) {
    TrackOverride depth(&cube_recursion, 1.0f);
    const std::vector<SeenBuilding> city = _City(10);
    ASSERT_EQ(city.size(), 1u);
    EXPECT_EQ(demo.randIndex, 4u) << "the split word is drawn, then the building's three";
    EXPECT_NEAR(city[0].maxX - city[0].minX, 420 - (2.01 + 0.1), 2e-3);
}

TEST_F(CityTest, FirstSplitMakesFourQuartersInOrder) {
    // Seed 11 draws 2 for the top split, so a two-level city is four buildings.
    TrackOverride depth(&cube_recursion, 2.0f);
    const std::vector<SeenBuilding> city = _City(10);
    ASSERT_EQ(city.size(), 4u);
    const double q = 417.89 / 4, side = 417.89 / 2 - (2.01 + 2 * 0.1);
    const double centres[4][2] = {{-q, -q}, {-q, q}, {q, q}, {q, -q}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((city[i].minX + city[i].maxX) / 2, centres[i][0], 2e-3);
        EXPECT_NEAR((city[i].minZ + city[i].maxZ) / 2, centres[i][1], 2e-3);
        EXPECT_NEAR(city[i].maxX - city[i].minX, side, 2e-3);
    }
}

TEST_F(CityTest, IconsByRangeAndRoofColours) {
    const uint32_t base = islandColors[16], top = islandColors[3], icon = islandColors[2];
    const struct {
        float range;
        double lowShare, highShare;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {3, 0.2, 0.45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        TrackOverride range(&cube_icon_range, c.range);
        const std::vector<SeenBuilding> city = _City(10);
        ASSERT_GT(city.size(), 500u);
        int icons = 0;
        for (const SeenBuilding& b : city) {
            EXPECT_TRUE(DemoTest_ColorIs(b.wallTop, top));
            EXPECT_TRUE(DemoTest_ColorIs(b.wallBase, base));
            if (DemoTest_ColorIs(b.roof, icon))
                icons++;
            else
                EXPECT_TRUE(DemoTest_ColorIs(b.roof, base)) << "a plain roof wears the base colour";
        }
        const double share = (double)icons / city.size();
        EXPECT_GE(share, c.lowShare);
        EXPECT_LE(share, c.highShare);
    }
}

TEST_F(CityTest, TheSameTracksBuildTheSameCity) {
    const std::vector<SeenBuilding> a = _City(300);
    const std::vector<SeenBuilding> b = _City(300);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].minX, b[i].minX);
        EXPECT_EQ(a[i].height, b[i].height);
        EXPECT_EQ(a[i].roof.r, b[i].roof.r);
    }
}

TEST_F(CityTest, ColorCubeSpansItsHalfWidths) {
    const Color4f white = {1, 1, 1, 1}, red = {1, 0, 0, 1}, grey = {0.5f, 0.5f, 0.5f, 1},
                  blue = {0, 0, 1, 1};
    const std::vector<FbPrimitive> prims =
        DemoTest_Feedback([&] { ColorCube(1, 2, 3, white, red, grey, blue); }, false, 8.0);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const FbPrimitive& p : prims) {
        for (const FbVertex& v : p.vertices) {
            const double c[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    }
    const double want[3] = {1, 2, 3};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(lo[k], -want[k], 1e-4);
        EXPECT_NEAR(hi[k], want[k], 1e-4);
    }
}

// ---- traffic

namespace {

struct SeenCar {
    double x, y, z;
    FbVertex front, back; // faces at the car's largest and smallest lane coordinate
};

// Cars from the feedback of Demo::DrawCars or DrawCarLine: every six faces
// (or their triangles) make one box; the centre is the middle of its corners.
std::vector<SeenCar> _Cars(const std::vector<FbPrimitive>& prims, bool alongX) {
    std::vector<FbVertex> all;
    for (const FbPrimitive& p : prims)
        for (const FbVertex& v : p.vertices) all.push_back(v);
    // 6 faces x 4 corners = 24 corners a car when quads arrive whole, 36 as triangles.
    const size_t perCar = prims.size() && prims[0].vertices.size() == 3 ? 36 : 24;
    std::vector<SeenCar> cars;
    for (size_t i = 0; i + perCar <= all.size(); i += perCar) {
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (size_t k = i; k < i + perCar; k++) {
            const double c[3] = {all[k].x, all[k].y, all[k].z};
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        SeenCar car{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, {}, {}};
        // The face whose four corners all lie on the far end along the lane.
        for (size_t f = i; f < i + perCar; f += perCar / 6) {
            bool front = true, back = true;
            for (size_t k = f; k < f + perCar / 6; k++) {
                const double c = alongX ? all[k].x : all[k].z;
                front = front && DemoTest_Near(c, alongX ? hi[0] : hi[2], 1e-3);
                back = back && DemoTest_Near(c, alongX ? lo[0] : lo[2], 1e-3);
            }
            if (front) car.front = all[f];
            if (back) car.back = all[f];
        }
        cars.push_back(car);
    }
    return cars;
}

std::vector<FbPrimitive> _Traffic(double row, float offset) {
    DemoTest_Prepare();
    DemoTest_SetRow(row);
    demo.carOffset = offset;
    return DemoTest_Feedback([] { demo.DrawCars(); });
}

} // namespace

TEST_F(CityTest, TrafficLanesAtRestAndHalfwayThroughAWrap) {
    for (const float offset : {0.0f, 9.625f}) {
        SCOPED_TRACE(offset);
        const std::vector<SeenCar> cars = _Cars(_Traffic(10, offset), false);
        // 6 pairs of Z lanes and 6 of X lanes, 20 cars each.
        ASSERT_EQ(cars.size(), 6u * 2 * 2 * 20);
        for (int k = 0; k < 20; k++) {
            SCOPED_TRACE(k);
            const SeenCar& forward = cars[k];
            const SeenCar& reverse = cars[20 + k];
            EXPECT_NEAR(forward.x, -156, 1e-3);
            EXPECT_NEAR(forward.y, 33, 1e-3);
            EXPECT_NEAR(forward.z, -153 + 19.25 * k + offset, 2e-3);
            EXPECT_NEAR(reverse.x, -154, 1e-3);
            EXPECT_NEAR(reverse.z, -153 + 19.25 * k - offset, 2e-3);
            // White front and red back in the direction each lane moves.
            EXPECT_TRUE(DemoTest_ColorIs(forward.front, islandColors[0]));
            EXPECT_TRUE(DemoTest_ColorIs(forward.back, islandColors[12]));
            EXPECT_TRUE(DemoTest_ColorIs(reverse.front, islandColors[12]));
            EXPECT_TRUE(DemoTest_ColorIs(reverse.back, islandColors[0]));
        }
        // The second pair of lanes stands 50 units further along X.
        EXPECT_NEAR(cars[40].x, -156 + 50.000015, 1e-3);
    }
}

TEST_F(CityTest, TheXLanesRunRaisedWithWhiteFrontsEast) {
    const std::vector<FbPrimitive> prims = _Traffic(10, 0);
    const std::vector<SeenCar> all = _Cars(prims, true);
    ASSERT_EQ(all.size(), 480u);
    const SeenCar& first = all[240];
    EXPECT_NEAR(first.y, 43, 1e-3);
    EXPECT_NEAR(first.z, -153, 1e-3);
    EXPECT_NEAR(first.x, -156, 1e-3);
    EXPECT_NEAR(all[241].x, -156 + 19.25, 2e-3);
    EXPECT_TRUE(DemoTest_ColorIs(first.front, islandColors[0]));
    EXPECT_TRUE(DemoTest_ColorIs(first.back, islandColors[12]));
}

TEST_F(CityTest, EmptyLanesDrawNothing) {
    {
        TrackOverride none(&car_amount, 0.0f);
        EXPECT_TRUE(_Traffic(10, 0).empty());
    }
    {
        TrackOverride none(&car_line_amount, 0.0f);
        EXPECT_TRUE(_Traffic(10, 0).empty());
    }
}

TEST_F(CityTest, TheRebuiltBoxesAreTheDrawnOnes) {
    // The path checks rebuild the city without drawing it; both must agree.
    for (const double row : {100.0, 560.0, 700.0}) {
        SCOPED_TRACE(row);
        const std::vector<SeenBuilding> drawn = _City(row);
        const std::vector<CityBox> rebuilt = DemoTest_CityBoxes(row);
        ASSERT_EQ(drawn.size(), rebuilt.size());
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_NEAR((drawn[i].minX + drawn[i].maxX) / 2, rebuilt[i].x, 2e-3);
            EXPECT_NEAR((drawn[i].minZ + drawn[i].maxZ) / 2, rebuilt[i].z, 2e-3);
            EXPECT_NEAR(drawn[i].maxX - drawn[i].minX, rebuilt[i].size, 2e-3);
            EXPECT_NEAR(drawn[i].height, rebuilt[i].height, 2e-3);
        }
    }
}

// ---- faces left out for an eye

namespace {

// The picture of one draw seen from eye towards eye + look, depth-tested,
// read back whole.
std::vector<uint8_t> _SeenFrom(vec3 eye, vec3 look, const std::function<void()>& draw) {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100, 640.0 / 480.0, 0.01, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const vec3 up = look.x == 0 && look.z == 0 ? vec3{1, 0, 0} : vec3{0, 1, 0};
    gluLookAt(eye.x, eye.y, eye.z, eye.x + look.x, eye.y + look.y, eye.z + look.z, up.x, up.y,
              up.z);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    draw();
    glDisable(GL_DEPTH_TEST);
    return TestGL_ReadPixels(0, 0, 640, 480);
}

int _Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

} // namespace

// Wherever the eye stands (outside, inside a box, on a wall or a roof, under
// the street), a box drawn for that eye looks as it does with every face
// drawn, from every direction.
TEST_F(CityTest, FacesLeftOutForAnEyeNeverShowWhereverItIs) {
    DemoTest_Prepare();
    const Color4f base = {0.1f, 0.2f, 0.3f, 1}, top = {0.4f, 0.6f, 0.9f, 1};
    const BuildingLook look = {base, top, {1, 1, 0, 1}, Font_GetDebugFont()};
    // A building 10 wide and 20 tall on the ground at the origin; a car of
    // half-widths 1, 2, 3 at (30, 5, 0) on a lane along X.
    const Building building = {{0, 0, 0}, 10, 20, (IconSymbol)130, true};
    const CarBox car = {
        {30, 5, 0}, true, 1, 2, 3, {1, 1, 1, 1}, {1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 1, 1}};
    const struct {
        const char* where;
        vec3 eye;
    } eyes[] = {
        {"outside, above the roofs", {-20, 40, -25}},
        {"outside, at street level", {15, 1, 12}},
        {"inside the building", {1, 5, -2}},
        {"on a wall of the building", {5, 8, 1}},
        {"on the roof", {-2, 20, 3}},
        {"in the building's base", {0, 0, 0}},
        {"under the street, below the building", {1, -3, 2}},
        {"under the street, beside the building", {-14, -2, 9}},
        {"inside the car", {30.5f, 4, 1}},
        {"on the car's front", {33, 5, 0.5f}},
    };
    const vec3 looks[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},          {0, -1, 0},
                          {0, 0, 1}, {0, 0, -1}, {0.6f, 0.3f, -0.7f}};
    for (const auto& e : eyes) {
        for (const vec3& l : looks) {
            SCOPED_TRACE(testing::Message()
                         << e.where << ", looking " << l.x << " " << l.y << " " << l.z);
            const auto draw = [&](const vec3* eye) {
                return _SeenFrom(e.eye, l, [&] {
                    IconCubeAt(look, building, eye, nullptr, nullptr);
                    ColorCubeAt(car, eye, nullptr);
                });
            };
            const std::vector<uint8_t> every = draw(nullptr), forEye = draw(&e.eye);
            EXPECT_LE(_Differing(every, forEye), 16) << "more than a few pixels at the edges";
        }
    }
}
