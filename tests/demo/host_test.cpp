// The show's host: the frame clock's updates, a
// frame between two frames that leaves no trace (traffic, blips, the city's
// camera, the generator), and the rewind. The
// start-up itself is checked against the live window in capture_test.
#include "demo_test_helpers.h"
#include "show_time.h"

#include <gtest/gtest.h>

namespace {

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL();
        DemoTest_Prepare();
        Host_Rewind();
        demo.carOffset = 0;
        demo.blipSize = 1;
    }
};

} // namespace

TEST_F(HostTest, FrameUpdatesMoveTheRowAndTheTraffic) {
    // At 60 frames a second, 60 updates: frames 0 to 59, 1 s of traffic from
    // frame 0's own step. 20.1 units a second wrap once at 385 / 20 = 19.25.
    for (int k = 0; k < 60; k++) Host_Update();
    EXPECT_NEAR(Rocket_GetRow(), ShowTime_RowAt(59.0 / 60.0), 1e-4);
    EXPECT_NEAR(demo.carOffset, 0.85f, 1e-3);
    Host_Update();
    EXPECT_NEAR(Rocket_GetRow(), ShowTime_RowAt(1.0), 1e-4);
}

TEST_F(HostTest, AFrameBetweenTwoFramesIsDrawnAtItsTimeAndLeavesNoTrace) {
    Host_DrawFrameAt(1.0);
    const float car = demo.carOffset, blip = demo.blipSize;

    Host_DrawFrameAt(1.005);
    EXPECT_NEAR(Rocket_GetRow(), ShowTime_RowAt(1.005), 1e-4) << "drawn at its own time";
    EXPECT_EQ(demo.carOffset, car);
    EXPECT_EQ(demo.blipSize, blip);
    Host_DrawFrameAt(1.5);
    const float after = demo.carOffset, afterBlip = demo.blipSize;

    // The same frames without the look aside.
    Host_Rewind();
    demo.carOffset = 0;
    demo.blipSize = 1;
    Host_DrawFrameAt(1.0);
    Host_DrawFrameAt(1.5);
    EXPECT_EQ(demo.carOffset, after);
    EXPECT_EQ(demo.blipSize, afterBlip);
}

TEST_F(HostTest, AFrameBetweenTwoCityFramesPutsTheCameraAndTheGeneratorBack) {
    // The city's camera turns between 40 and 40.005 s.
    ASSERT_NE(sync_get_val(cube_camera_yaw, ShowTime_RowAt(40.0)),
              sync_get_val(cube_camera_yaw, ShowTime_RowAt(40.005)));
    Host_DrawFrameAt(40.0);
    ASSERT_EQ(demo.currentScene, DemoSceneCity);
    const DemoFrameState before = Demo_KeepFrameState(demo);
    demo.RandSeed(12345); // a generator state the city's own seed does not give
    const DemoFrameState seeded = Demo_KeepFrameState(demo);

    Host_DrawFrameAt(40.005);
    const Camera& camera = *demo.cubeCamera;
    EXPECT_EQ(camera.rotations.x, before.cubeCamera.rotations.x);
    EXPECT_EQ(camera.rotations.y, before.cubeCamera.rotations.y);
    EXPECT_EQ(camera.target.x, before.cubeCamera.target.x);
    EXPECT_EQ(camera.target.z, before.cubeCamera.target.z);
    EXPECT_EQ(camera.position.x, before.cubeCamera.position.x);
    EXPECT_EQ(camera.fovY, before.cubeCamera.fovY);
    EXPECT_EQ(demo.randIndex, seeded.randIndex);
    for (int i = 0; i < 16; i++) EXPECT_EQ(demo.randState[i], seeded.randState[i]) << i;
    EXPECT_EQ(demo.currentScene, DemoSceneCity);
}

TEST_F(HostTest, TheShowEndsOnItsLastRowAndARewindStartsItAgain) {
    EXPECT_FALSE(Host_Ended());
    // Past row 1048: the controller keeps the time as a float.
    Host_HoldAtRow(1049);
    Host_Draw();
    EXPECT_TRUE(Host_Ended()) << "scene 99 drawn";
    Host_Rewind();
    EXPECT_FALSE(Host_Ended());
    Host_Update();
    EXPECT_EQ(Rocket_GetRow(), 0.0);
}

TEST_F(HostTest, TheShowEndsOnTimeWhenItsWindowIsNotDrawn) {
    // A covered window gets no draws; the updates alone end the show.
    int frames = 0;
    while (!Host_Ended() && frames < 60 * 120) Host_Update(), frames++;
    EXPECT_TRUE(Host_Ended());
    EXPECT_NEAR(frames / 60.0, 112.3, 0.2) << "ended at the last key";
}
