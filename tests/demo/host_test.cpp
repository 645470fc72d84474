// The show's host: the frame clock's updates, a
// frame between two frames that leaves no trace (traffic, blips, the city's
// camera, the generator), and the rewind. The
// start-up itself is checked against the live window in capture_test.
#include "demo_test_helpers.h"
#include "show_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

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

// ---- where the show finds its assets/

namespace {

void _MakeDirs(const std::string& path) {
    ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0) << path;
}

} // namespace

// One tree a case, in a temporary folder: the program's path, the working
// directory and the folders holding assets/ (a plain file named assets in
// one, which is not a folder), then the place the lookup takes. The
// installed cases are the plain install (bin/, share/halcyra/) and the
// Debian package's (the show in games/, the capture in bin/,
// share/games/halcyra/).
TEST(HostAssetLookup, TakesTheFirstPlaceThatHoldsAnAssetsFolder) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> assets;
        const char* found; // "" for none
    };
    const Case cases[] = {
        {"the working directory first", "P/bin/halcyra", {"W", "P/share/halcyra"}, "W"},
        {"the build tree", "B/halcyra", {"B"}, "B"},
        {"a tool two folders below the build tree", "B/tools/x/ruvo-x", {"B"}, "B"},
        {"three folders below is too far", "B/a/b/c/ruvo-x", {"B"}, ""},
        {"a plain install", "P/bin/halcyra-capture", {"P/share/halcyra"}, "P/share/halcyra"},
        {"the package's show",
         "R/usr/games/halcyra",
         {"R/usr/share/games/halcyra"},
         "R/usr/share/games/halcyra"},
        {"the package's capture",
         "R/usr/bin/halcyra-capture",
         {"R/usr/share/games/halcyra"},
         "R/usr/share/games/halcyra"},
        {"a build tree beside the installed data", "P/bin/halcyra", {"P", "P/share/halcyra"}, "P"},
        {"another program's data", "P/bin/halcyra", {"P/share/other"}, ""},
        {"none", "P/bin/halcyra", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = TestPath_TempDir("lookup");
        ASSERT_FALSE(root.empty());
        _MakeDirs(root + "/W");
        for (const std::string& folder : c.assets) _MakeDirs(root + "/" + folder + "/assets");
        const std::vector<std::string> places =
            Host_AssetPlaces(root + "/" + c.program, root + "/W");
        EXPECT_EQ(Host_FirstAssetPlace(places), *c.found ? root + "/" + c.found : "");
        EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
    }
}

TEST(HostAssetLookup, AMovedInstallFindsItsDataWhereItNowIs) {
    const std::string root = TestPath_TempDir("moved");
    _MakeDirs(root + "/W");
    _MakeDirs(root + "/P/share/halcyra/assets");
    EXPECT_EQ(Host_FirstAssetPlace(Host_AssetPlaces(root + "/P/bin/halcyra", root + "/W")),
              root + "/P/share/halcyra");
    ASSERT_EQ(rename((root + "/P").c_str(), (root + "/Q").c_str()), 0);
    EXPECT_EQ(Host_FirstAssetPlace(Host_AssetPlaces(root + "/Q/bin/halcyra", root + "/W")),
              root + "/Q/share/halcyra");
    EXPECT_EQ(Host_FirstAssetPlace(Host_AssetPlaces(root + "/P/bin/halcyra", root + "/W")), "")
        << "nothing is left where it was";
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(HostAssetLookup, NamesEveryPlaceItLooksInInOrder) {
    const std::vector<std::string> want = {
        "/home/w", "/opt/halcyra/bin",           "/opt/halcyra",
        "/opt",    "/opt/halcyra/share/halcyra", "/opt/halcyra/share/games/halcyra"};
    EXPECT_EQ(Host_AssetPlaces("/opt/halcyra/bin/halcyra", "/home/w"), want);
    // Near the root the climb stops there; a place is named once.
    const std::vector<std::string> top = {"/w", "/bin", "/", "/share/halcyra",
                                          "/share/games/halcyra"};
    EXPECT_EQ(Host_AssetPlaces("/bin/halcyra", "/w"), top);
    EXPECT_EQ(Host_AssetPlaces("", "/w"), std::vector<std::string>{"/w"})
        << "without the program's path only the working directory";
}

// The real lookup from a folder without assets/: the test program sits in
// tests/ of the build tree, whose assets/ is one folder up; it becomes the
// working directory, and the show does not count as installed.
TEST(HostAssetLookup, MovesIntoTheBuildTreeFromAnotherFolder) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const std::string elsewhere = TestPath_TempDir("elsewhere");
    char real[PATH_MAX];
    ASSERT_NE(realpath(elsewhere.c_str(), real), nullptr);
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    std::vector<std::string> looked;
    const bool found = Host_FindAssets(&looked);
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(chdir(before), 0);
    rmdir(elsewhere.c_str());
    ASSERT_TRUE(found);
    ASSERT_FALSE(looked.empty());
    EXPECT_EQ(looked[0], std::string(real));
    char build[PATH_MAX];
    ASSERT_NE(realpath(RUVO_BINARY_DIR, build), nullptr);
    EXPECT_EQ(std::string(now), build);
    EXPECT_EQ(Host_InstalledDataFolder(), "");
}
