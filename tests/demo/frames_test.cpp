// Whole frames of the show, drawn by Demo::Draw and read back from GL.
#include "demo_test_helpers.h"

#include "demo_city.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb _Rgb(const std::vector<uint8_t>& px, int i) {
    return {px[4 * i], px[4 * i + 1], px[4 * i + 2]};
}

bool _Close(Rgb p, uint32_t word, int tolerance = 8) {
    return std::abs(p.r - (int)(word >> 24)) <= tolerance &&
           std::abs(p.g - (int)(word >> 16 & 255)) <= tolerance &&
           std::abs(p.b - (int)(word >> 8 & 255)) <= tolerance;
}

// A frame at a row, without its caption, read back whole (640 x 480).
std::vector<uint8_t> _Frame(double row, const char* png) {
    DemoTest_Prepare();
    DemoTest_SetRow(row);
    TrackOverride noCaption(&target_text_index, -1.0f);
    demo.blipSize = 3;
    demo.Draw();
    std::vector<uint8_t> px = TestGL_ReadPixels(0, 0, 640, 480);
    TestGL_WritePNG(TestPath_TempDir("halcyra_frames") + "/" + png, px, 640, 480);
    return px;
}

class FramesTest : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_GL(); }
};

} // namespace

TEST_F(FramesTest, AMapFrameShowsTheCrossedTopSquare) {
    // One level at zoom 1: the top square with its diagonals, in the colour
    // of "target:cube_color" (entry 1 at row 300), over black.
    TrackOverride depth(&cube_recursion, 1.0f), scene(&::scene, 0.0f);
    const std::vector<uint8_t> px = _Frame(300, "map.png");
    const uint32_t mint = islandColors[1];
    int onLeftSide = 0, onDiagonal = 0;
    for (int y = 40; y < 440; y++) {
        if (_Close(_Rgb(px, y * 640 + 80), mint)) onLeftSide++;
        // The diagonal from (80, 480) to (560, 0) passes x = 80 + (480 - y).
        const int x = 80 + (480 - y);
        for (int dx = -1; dx <= 1; dx++)
            if (_Close(_Rgb(px, y * 640 + x + dx), mint)) {
                onDiagonal++;
                break;
            }
    }
    EXPECT_GT(onLeftSide, 390);
    EXPECT_GT(onDiagonal, 390);
    EXPECT_TRUE(_Close(_Rgb(px, 240 * 640 + 20), islandColors[16])) << "black outside the map";
}

namespace {

// The city at a row drawn three ways: every box with every face (the
// reference), the boxes that may reach a pixel and then, last, those left
// out, and the boxes that may reach a pixel with only the faces the eye may
// see. The ones left out pass no sample, and the picture is the reference's
// but for a few pixels at the edges of the cars (where a face turned away
// meets a face turned to the eye at the same depth, which of the two the
// reference shows is a matter of rounding; the overview's hundreds of small
// cars give up to 45 such pixels a frame, 0.015 % of it). True when boxes
// were left out.
bool _CullingChangesNoPixel(double row, int* differing) {
    City_SetViewCulling(CityDrawAll);
    const std::vector<uint8_t> all = _Frame(row, "all.png");
    const int allBoxes = City_BoxesDrawn();
    City_SetViewCulling(CityDrawLeftOutLast);
    _Frame(row, "left_out_last.png");
    EXPECT_EQ(City_LeftOutSamples(), 0u) << "a box left out reaches the picture";
    City_SetViewCulling(CityDrawInView);
    const std::vector<uint8_t> culled = _Frame(row, "culled.png");
    int frameDiffering = 0;
    for (size_t i = 0; i < all.size(); i += 4)
        frameDiffering += memcmp(&all[i], &culled[i], 3) != 0;
    EXPECT_LE(frameDiffering, 64) << "pixels differ";
    *differing += frameDiffering;
    return City_BoxesDrawn() < allBoxes;
}

} // namespace

TEST_F(FramesTest, TheCityLeavesOutOnlyBoxesThatReachNoPixel) {
    // Every eighth row the city is on screen.
    int rows = 0, leftOut = 0, differing = 0;
    for (int row = 0; row < 1048; row += 8) {
        DemoTest_SetRow(row);
        if (Rocket_Int(scene) != 1) continue;
        SCOPED_TRACE(row);
        rows++;
        leftOut += _CullingChangesNoPixel(row, &differing);
    }
    EXPECT_GT(rows, 60);
    EXPECT_GT(leftOut, rows * 9 / 10) << "nearly every view leaves some of the city out";
    printf("%d rows, %d leaving boxes out, %d pixels differing in all\n", rows, leftOut, differing);
}

// The same wherever the camera stands, not only where the score puts it:
// inside a building, on its wall or roof, in the street, under the street,
// looking along the streets, up and down.
TEST_F(FramesTest, TheCityLeavesOutNothingSeenWhereverTheEyeIs) {
    const double row = 300;
    const std::vector<CityBox> boxes = DemoTest_CityBoxes(row);
    ASSERT_FALSE(boxes.empty());
    const CityBox& b = boxes[boxes.size() / 2];
    const float x = (float)b.x, z = (float)b.z, h = (float)b.size / 2, top = (float)b.height;
    const struct {
        const char* where;
        vec3 eye;
    } eyes[] = {
        {"inside a building", {x + h / 3, top / 2, z - h / 4}},
        {"on a building's wall", {x + h, top / 3, z}},
        {"on a building's roof", {x, top, z + h / 2}},
        {"in the street", {x + h + 1, 1, z}},
        {"under a building", {x, -2, z}},
        {"under the street", {x + h + 3, -5, z - h}},
    };
    const vec3 looks[] = {{1, 0, 0}, {0, 0, -1}, {0.3f, 1, 0.2f}, {-0.2f, -1, 0.3f}, {-1, 0.2f, 1}};
    TrackOverride mode(&cube_camera_mode, 0.0f), fov(&cube_camera_fov, 90.0f);
    int differing = 0;
    for (const auto& e : eyes) {
        for (const vec3& l : looks) {
            SCOPED_TRACE(testing::Message()
                         << e.where << ", looking " << l.x << " " << l.y << " " << l.z);
            TrackOverride cx(&cube_camera_x, e.eye.x), cy(&cube_camera_y, e.eye.y),
                cz(&cube_camera_z, e.eye.z);
            TrackOverride tx(&cube_camera_tx, e.eye.x + 10 * l.x),
                ty(&cube_camera_ty, e.eye.y + 10 * l.y), tz(&cube_camera_tz, e.eye.z + 10 * l.z);
            _CullingChangesNoPixel(row, &differing);
        }
    }
    printf("%d pixels differing in all\n", differing);
}

TEST_F(FramesTest, ACityFrameShowsWallsInThePaletteColours) {
    // The walls shade from entry 16 (black) at the ground to entry 3 (606C81)
    // at the roof line: every lit wall pixel is a share of entry 3.
    const std::vector<uint8_t> px = _Frame(40, "city.png");
    const double r3 = 0x60, g3 = 0x6C, b3 = 0x81;
    int walls = 0;
    for (int i = 0; i < 640 * 480; i++) {
        const Rgb p = _Rgb(px, i);
        if (p.b < 40) continue;
        const double share = p.b / b3;
        if (share <= 1.02 && std::fabs(p.r - share * r3) < 4 && std::fabs(p.g - share * g3) < 4)
            walls++;
    }
    EXPECT_GT(walls, 640 * 480 / 5) << "a fifth of the picture or more is wall";
}

TEST_F(FramesTest, AWireframeFrameIsCyanLinesOnBlack) {
    const std::vector<uint8_t> px = _Frame(800, "wire.png");
    int cyan = 0, black = 0, other = 0;
    for (int i = 0; i < 640 * 480; i++) {
        const Rgb p = _Rgb(px, i);
        if (_Close(p, islandColors[2], 24))
            cyan++;
        else if (_Close(p, islandColors[16], 8))
            black++;
        else
            other++;
    }
    EXPECT_GT(cyan, 640 * 480 / 100);
    EXPECT_GT(black, 640 * 480 / 2);
    EXPECT_LT(other, cyan / 4) << "nothing but the lines and the background";
}

// Every module of the show leaves the GL state at rest after its draw (no
// client array left pointing into its memory, no switch left on, no GL
// error), through the whole score and in every scene with its overlay; the
// check before each frame sees what the last draw of the frame before left.
TEST_F(FramesTest, EveryDrawLeavesTheGLStateAtRest) {
    DemoTest_Prepare();
    Demo_SetGLStateCheck(true);
    const auto frame = [](double row) {
        DemoTest_SetRow(row);
        demo.Draw();
    };
    for (double row = 0; DemoTest_Int(scene, row) != 99; row += 6) {
        frame(row);
        ASSERT_STREQ(Demo_GLStateProblem(), "") << "at row " << row;
    }
    TrackOverride overlay(&cube_target_overlay, 1.0f), caption(&target_text_index, 5.0f);
    for (float s : {1.0f, 2.0f, 0.0f, 3.0f, 1.0f}) {
        TrackOverride only(&scene, s);
        frame(300);
        frame(700);
        EXPECT_STREQ(Demo_GLStateProblem(), "") << "scene " << s;
    }
    Demo_SetGLStateCheck(false);
}
