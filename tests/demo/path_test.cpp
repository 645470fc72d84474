// The choreography against the city it flies through, through the show's
// own checks (choreography.h). The city at the show's values is fixed by the
// seed, so the camera and ship paths are checked against its buildings at
// every row of every city section: the camera never inside a building, the
// ship's box never through one, the ship in view while the camera looks at
// it, the crosshairs on the ship under the overlay, and every caption on the
// 640 x 480 screen.
#include "demo_test_helpers.h"

#include "choreography.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool IsCityRow(double row) {
    return DemoTest_Int(scene, row) == 1;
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
        REQUIRE_GL(); // the model and the font are loaded through the show's own start
        DemoTest_Prepare();
        ASSERT_NE(demo.racerMesh, nullptr);
        ASSERT_NE(demo.font, nullptr);
    }
};

} // namespace

TEST_F(PathTest, TheCityIsNeverTurned) {
    for (int row = 0; row <= 1048; row++) ASSERT_EQ(DemoTest_Float(cube_rotate_y, row), 0.0f);
}

TEST_F(PathTest, TheCameraNeverEntersABuilding) {
    int checked = 0;
    for (const double row : CityRows()) {
        const ChoreographyResult r = Choreography_CameraInBuilding(row);
        ASSERT_FALSE(r.fails) << "row " << row << ": " << r.what;
        checked++;
    }
    EXPECT_GT(checked, 2000);
}

TEST_F(PathTest, TheShipNeverCutsThroughABuilding) {
    int flying = 0;
    for (const double row : CityRows()) {
        if (DemoTest_Float(racer_scale, row) <= 0) continue;
        flying++;
        const ChoreographyResult r = Choreography_ShipThroughBuilding(row);
        ASSERT_FALSE(r.fails) << "row " << row << ": " << r.what;
    }
    EXPECT_GT(flying, 500);
}

TEST_F(PathTest, TheShipIsInViewWhileTheCameraLooksAtIt) {
    int looking = 0;
    for (const double row : CityRows()) {
        if (DemoTest_Int(cube_camera_mode, row) != 0) continue;
        looking++;
        const ChoreographyResult r = Choreography_ShipOutOfView(row);
        EXPECT_FALSE(r.fails) << "row " << row << ": " << r.what;
    }
    EXPECT_GT(looking, 700);
}

TEST_F(PathTest, CrosshairsFollowTheShipUnderTheOverlay) {
    const CrosshairsFigure f = Choreography_Crosshairs();
    ASSERT_GT(f.rows, 100);
    EXPECT_EQ(f.behind, 0) << "the ship is in front of the camera throughout";
    EXPECT_EQ(f.blips, 0) << "target 1 is a crosshair here";
    EXPECT_GE(f.onShip * 5, f.rows * 4) << f.onShip << " of " << f.rows << " rows within 20 pixels";
    EXPECT_TRUE(f.holds) << f.what;
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k + 2);
        EXPECT_LT(f.lastDistance[k], f.firstDistance[k] * 0.75) << "target closes in on the ship";
    }
}

TEST(ShowCaptions, EveryCaptionFitsTheScreen) {
    REQUIRE_GL(); // the captions are laid out by the show's font
    DemoTest_Prepare();
    ASSERT_NE(demo.font, nullptr);
    int captioned = 0;
    for (int row = 0; row <= 1048; row++) {
        if (DemoTest_Int(target_text_index, row) < 0) continue;
        captioned++;
        const ChoreographyResult r = Choreography_CaptionOffScreen(row);
        EXPECT_FALSE(r.fails) << "row " << row << ": " << r.what;
    }
    EXPECT_GT(captioned, 1000);
}
