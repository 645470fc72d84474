// The choreography against the city it flies through. The city at the show's
// values is fixed by the seed, so the camera and ship paths are checked
// against its boxes at every row of every city section: the camera never
// inside a building, the ship's box never through one, the ship in view while
// the camera looks at it, the crosshairs on the ship under the overlay, and
// every caption on the 640 x 480 screen.
#include "demo_test_helpers.h"

#include "ruvo/ruvo-mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Unit(V3 a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

// Rotations as the racer is drawn: about Z (roll), then X (pitch), then Y (yaw).
V3 RotX(V3 p, double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}
V3 RotY(V3 p, double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}
V3 RotZ(V3 p, double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

bool IsCityRow(double row) {
    return DemoTest_Int(scene, row) == 1;
}

// ---- the ship's box in model units, from the "ship" node's mesh as drawn

struct ShipBox {
    V3 centre, half;
};

ShipBox ShipModelBox() {
    DemoTest_Prepare();
    Node* node = Scene_GetNode(demo.racerScene, "ship");
    float m[16];
    const bool found = Scene_GetNodeModelMatrix(demo.racerScene, node, m);
    V3 lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
    const Mesh* mesh = demo.racerMesh;
    // Only the slots the triangles name hold positions.
    for (int32_t k = 0; k < mesh->indexCount; k++) {
        const float* p = &mesh->positions[3 * mesh->indices[k]];
        V3 v = {p[0], p[1], p[2]};
        if (found) {
            v = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                 m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                 m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        }
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return {(lo + hi) * 0.5, (hi - lo) * 0.5};
}

// The ship at a row: an oriented box in world units.
struct ShipPose {
    double scale;
    V3 position, centre, axis[3];
    double half[3];
};

ShipPose Pose(const ShipBox& box, double row) {
    ShipPose pose;
    pose.scale = DemoTest_Float(racer_scale, row);
    pose.position = {DemoTest_Float(racer_x, row), DemoTest_Float(racer_y, row),
                     DemoTest_Float(racer_z, row)};
    const double yaw = DemoTest_Float(racer_yaw, row), pitch = DemoTest_Float(racer_pitch, row),
                 roll = DemoTest_Float(racer_roll, row);
    const auto turn = [&](V3 p) { return RotY(RotX(RotZ(p, roll), pitch), yaw); };
    pose.centre = pose.position + turn(box.centre * pose.scale);
    const V3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double half[3] = {box.half.x, box.half.y, box.half.z};
    for (int i = 0; i < 3; i++) {
        pose.axis[i] = turn(unit[i]);
        pose.half[i] = half[i] * pose.scale;
    }
    return pose;
}

// Separating axes between the ship's oriented box and a building's box.
bool Overlaps(const ShipPose& ship, const CityBox& b) {
    const V3 centre = {b.x, b.height / 2, b.z};
    const double half[3] = {b.size / 2, b.height / 2, b.size / 2};
    const V3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const V3 d = ship.centre - centre;
    std::vector<V3> axes(world, world + 3);
    for (int i = 0; i < 3; i++) {
        axes.push_back(ship.axis[i]);
        for (int k = 0; k < 3; k++) {
            const V3 c = Cross(ship.axis[i], world[k]);
            if (Dot(c, c) > 1e-12) axes.push_back(Unit(c));
        }
    }
    for (const V3& a : axes) {
        double rs = 0, rb = 0;
        for (int i = 0; i < 3; i++) {
            rs += ship.half[i] * std::fabs(Dot(ship.axis[i], a));
            rb += half[i] * std::fabs(Dot(world[i], a));
        }
        if (std::fabs(Dot(d, a)) > rs + rb) return false;
    }
    return true;
}

// ---- the city camera at a row and the screen position of a point

struct View {
    V3 eye, target;
    double fov;
};

View CameraAt(double row) {
    View v;
    v.eye = {DemoTest_Float(cube_camera_x, row), DemoTest_Float(cube_camera_y, row),
             DemoTest_Float(cube_camera_z, row)};
    v.fov = DemoTest_Float(cube_camera_fov, row);
    if (DemoTest_Int(cube_camera_mode, row) == 0) {
        v.target = {DemoTest_Float(cube_camera_tx, row), DemoTest_Float(cube_camera_ty, row),
                    DemoTest_Float(cube_camera_tz, row)};
    } else {
        const vec3 d = Camera_RotationDirection(
            {DemoTest_Float(cube_camera_pitch, row), DemoTest_Float(cube_camera_yaw, row), 0});
        v.target = v.eye + V3{d.x, d.y, d.z};
    }
    return v;
}

// Logical screen position (640 x 480, y up) of a world point; false when it
// lies behind the near plane.
bool Project(const View& v, V3 p, double* sx, double* sy) {
    const V3 f = Unit(v.target - v.eye);
    const V3 s = Unit(Cross(f, {0, 1, 0}));
    const V3 u = Cross(s, f);
    const V3 d = p - v.eye;
    const double z = Dot(d, f);
    if (z <= 0.1) return false;
    const double t = 1.0 / std::tan(v.fov * M_PI / 360.0);
    *sx = 320 + 320 * (t / (4.0 / 3.0)) * Dot(d, s) / z;
    *sy = 240 + 240 * t * Dot(d, u) / z;
    return true;
}

// Every row of the city sections, and the quarter rows between them.
std::vector<double> CityRows() {
    std::vector<double> rows;
    for (int q = 0; q <= 1048 * 4; q++)
        if (IsCityRow(q / 4.0)) rows.push_back(q / 4.0);
    return rows;
}

class PathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL(); // the model's mesh is loaded through the show's own loader
        DemoTest_Prepare();
        ASSERT_NE(demo.racerMesh, nullptr);
    }
};

} // namespace

TEST_F(PathTest, TheCityIsNeverTurned) {
    for (int row = 0; row <= 1048; row++) ASSERT_EQ(DemoTest_Float(cube_rotate_y, row), 0.0f);
}

TEST_F(PathTest, TheCameraNeverEntersABuilding) {
    const double nearZ = 0.1; // the near plane must not cut into a wall either
    int checked = 0;
    for (const double row : CityRows()) {
        const View v = CameraAt(row);
        for (const CityBox& b : DemoTest_CityBoxes(row)) {
            const bool inside = std::fabs(v.eye.x - b.x) < b.size / 2 + nearZ &&
                                std::fabs(v.eye.z - b.z) < b.size / 2 + nearZ &&
                                v.eye.y < b.height + nearZ;
            ASSERT_FALSE(inside) << "row " << row << ": camera at (" << v.eye.x << ", " << v.eye.y
                                 << ", " << v.eye.z << ") in the building at (" << b.x << ", "
                                 << b.z << ")";
        }
        checked++;
    }
    EXPECT_GT(checked, 2000);
}

TEST_F(PathTest, TheShipNeverCutsThroughABuilding) {
    const ShipBox box = ShipModelBox();
    int flying = 0;
    for (const double row : CityRows()) {
        const ShipPose pose = Pose(box, row);
        if (pose.scale <= 0) continue;
        flying++;
        for (const CityBox& b : DemoTest_CityBoxes(row)) {
            ASSERT_FALSE(Overlaps(pose, b))
                << "row " << row << ": ship at (" << pose.position.x << ", " << pose.position.y
                << ", " << pose.position.z << ") cuts the building at (" << b.x << ", " << b.z
                << "), size " << b.size << ", height " << b.height;
        }
    }
    EXPECT_GT(flying, 500);
}

TEST_F(PathTest, TheShipIsInViewWhileTheCameraLooksAtIt) {
    int looking = 0;
    for (const double row : CityRows()) {
        if (DemoTest_Int(cube_camera_mode, row) != 0) continue;
        looking++;
        const V3 ship = {DemoTest_Float(racer_x, row), DemoTest_Float(racer_y, row),
                         DemoTest_Float(racer_z, row)};
        double sx, sy;
        ASSERT_TRUE(Project(CameraAt(row), ship, &sx, &sy)) << "row " << row << ": behind";
        EXPECT_TRUE(sx >= 0 && sx <= 640 && sy >= 0 && sy <= 480)
            << "row " << row << ": ship on screen at (" << sx << ", " << sy << ")";
    }
    EXPECT_GT(looking, 700);
}

TEST_F(PathTest, CrosshairsFollowTheShipUnderTheOverlay) {
    int rows = 0, onShip = 0;
    double firstDistance[2] = {0, 0}, lastDistance[2] = {0, 0};
    for (int row = 680; row <= 791; row++) {
        if (!IsCityRow(row) || !(sync_get_val(cube_target_overlay, row) > 0)) continue;
        const V3 ship = {DemoTest_Float(racer_x, row), DemoTest_Float(racer_y, row),
                         DemoTest_Float(racer_z, row)};
        double sx, sy;
        ASSERT_TRUE(Project(CameraAt(row), ship, &sx, &sy));
        // Targets live in the map's frame: screen = zoom * (target + offset).
        const double zoom = DemoTest_Float(target_zoom, row);
        const double ox = DemoTest_Float(target_offset_x, row),
                     oy = DemoTest_Float(target_offset_y, row);
        const auto screen = [&](const sync_track* x, const sync_track* y, double* px, double* py) {
            *px = zoom * ((int)DemoTest_Float(x, row) + ox);
            *py = zoom * ((int)DemoTest_Float(y, row) + oy);
        };
        double cx, cy;
        screen(target_1x, target_1y, &cx, &cy);
        EXPECT_LE(sync_get_val(target_1blip, row), 0.0) << "target 1 is a crosshair here";
        if (std::hypot(cx - sx, cy - sy) <= 20) onShip++;
        const sync_track* others[2][2] = {{target_2x, target_2y}, {target_3x, target_3y}};
        for (int k = 0; k < 2; k++) {
            double px, py;
            screen(others[k][0], others[k][1], &px, &py);
            const double d = std::hypot(px - sx, py - sy);
            if (rows == 0) firstDistance[k] = d;
            lastDistance[k] = d;
        }
        rows++;
    }
    ASSERT_GT(rows, 100);
    EXPECT_GE(onShip * 5, rows * 4) << onShip << " of " << rows << " rows within 20 pixels";
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k + 2);
        EXPECT_LT(lastDistance[k], firstDistance[k] * 0.75) << "target closes in on the ship";
    }
}

TEST(ShowCaptions, EveryCaptionFitsTheScreen) {
    for (int row = 0; row <= 1048; row++) {
        const int index = DemoTest_Int(target_text_index, row);
        if (index < 0) continue;
        const char* text = texts[index % kDemoTextCount];
        const double x = DemoTest_Int(target_text_x, row), y = DemoTest_Int(target_text_y, row),
                     size = DemoTest_Int(target_text_size, row);
        int lines = 1, longest = 0, current = 0;
        for (const char* c = text; *c; c++) {
            if (*c == '\n') {
                lines++;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        SCOPED_TRACE(row);
        EXPECT_GE(x, 0);
        EXPECT_LE(x + longest * size, 640);
        EXPECT_LE(y, 480);
        EXPECT_GE(y - lines * size, 0);
    }
}
