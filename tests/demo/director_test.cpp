// The director: captions, scene selection, the quit, the traffic clock, and
// stopping cleanly when the show cannot start.
#include "demo_test_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// Each test starts with a GL context required, the show started once for the process, and every
// track read held at row 300.
class DirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL();
        DemoTest_Prepare();
        DemoTest_SetRow(300);
    }
};

// Counts the glyphs among feedback primitives: a glyph drawn as two triangles gives two polygons,
// so when the first primitive has 3 vertices the count is halved (10 triangles give 5 glyphs);
// otherwise each polygon is one glyph, and an empty list gives 0.
int _Glyphs(const std::vector<FbPrimitive>& prims) {
    int n = 0;
    for (const FbPrimitive& p : prims)
        if (p.kind == FbPrimitive::Polygon) n++;
    return prims.size() && prims[0].vertices.size() == 3 ? n / 2 : n;
}

// A caption drawn where it fits the screen whole (clipped glyphs would not
// come back).
std::vector<FbPrimitive> _Caption(float index, float length) {
    // The four overrides live until the function returns, so the overlay is drawn with these
    // values and the tracks are restored afterwards.
    TrackOverride i(&target_text_index, index), l(&target_text_length, length);
    TrackOverride x(&target_text_x, 10.0f), size(&target_text_size, 20.0f);
    // true keeps the projection the overlay sets up, so vertices come back in window pixels.
    return DemoTest_Feedback([] { demo.DrawTextOverlay(); }, true);
}

} // namespace

TEST(DirectorCaptions, TwelveCaptionsAndOurLanguage) {
    EXPECT_STREQ(texts[0], "HALCYRA_");
    EXPECT_STREQ(texts[7], "<< TARGET LOST >>");
    // Caption 9 is two lines split at its single line break.
    EXPECT_EQ(strncmp(texts[9], "using C++\n", 10), 0);
    EXPECT_STREQ(strchr(texts[9], '\n') + 1, "and ruvo-core_");
}

TEST_F(DirectorTest, CaptionIndexWrapsAtTwelve) {
    // Index 13 must give the same caption as 1 (13 wraps to 1 at twelve captions); length -1 shows
    // the whole caption.
    const std::vector<FbPrimitive> wrapped = _Caption(13, -1);
    const std::vector<FbPrimitive> direct = _Caption(1, -1);
    EXPECT_EQ(_Glyphs(direct), (int)strlen(texts[1]) - 1) << "every byte but the line break";
    ASSERT_EQ(wrapped.size(), direct.size());
    // The first vertex of each glyph must sit at exactly the same x, not merely nearby.
    for (size_t i = 0; i < wrapped.size(); i++)
        EXPECT_EQ(wrapped[i].vertices[0].x, direct[i].vertices[0].x);
}

TEST_F(DirectorTest, TheLengthTypesTheCaptionOut) {
    const struct {
        float length;
        int glyphs;
    } cases[] = {{4, 4}, {0, 0}, {25, 25}, {105, 25}, {-1, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(_Glyphs(_Caption(2, c.length)), c.glyphs);
    }
}

TEST_F(DirectorTest, NegativeIndexDrawsNothingAndLeavesTheLimitUnset) {
    EXPECT_TRUE(_Caption(-1, 3).empty());
    // The next print is whole: no limit was left behind.
    const std::vector<FbPrimitive> next = DemoTest_Feedback(
        [] {
            ruvo_InitOrthoProjection();
            Font_Print(demo.font, 0xFFFFFFFF, 10, 100, 8, "ABCDE");
        },
        true);
    // Five glyphs show that the earlier call with length 3 left no limit behind, which would have
    // cut this print to three.
    EXPECT_EQ(_Glyphs(next), 5);
}

TEST_F(DirectorTest, SceneSelectionAndTheQuit) {
    TrackOverride noCaption(&target_text_index, -1.0f);
    const struct {
        float scene;
        bool drawsSomething;
    } cases[] = {{1, true}, {2, true}, {0, true}, {3, false}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // The local is itself named scene, so :: is needed to reach the global track pointer.
        TrackOverride scene(&::scene, c.scene);
        const std::vector<FbPrimitive> prims = DemoTest_Feedback([] { demo.Draw(); }, true);
        EXPECT_EQ(!prims.empty(), c.drawsSomething);
        EXPECT_EQ(demo.currentScene, (int)c.scene);
        EXPECT_EQ(demo.WantQuit(), c.scene == 99);
    }
    // Puts the scene back to 1 so the show is not left in its quitting state.
    demo.currentScene = 1;
    EXPECT_FALSE(demo.WantQuit()) << "scene 1 after Init: the first update never quits";
}

TEST(DirectorEnd, TheEndRowIsTheFirstRowOfSceneEnd) {
    EXPECT_EQ(Demo_EndRow(), 1048.0) << "the show's own score";
    // Each case gives the row where the integer value of the scene track first reaches 99. Linear
    // 0 to 198 over 100 rows reaches 99 at row 50; a ramp 0 to 396 reaches 396 × 0.5² = 99 there
    // too; 99.5 counts as 99, while 98.9 and 100 never do.
    const key_type S = KEY_STEP, L = KEY_LINEAR, M = KEY_SMOOTH, R = KEY_RAMP;
    const struct {
        const char* what;
        std::vector<track_key> keys;
        double end; // HUGE_VAL: never
    } cases[] = {
        {"a step to 99", {{0, 1, S}, {100, 99, S}, {120, 1, S}}, 100},
        {"99 from the first key holds before it", {{10, 99, S}}, 0},
        {"the integer value counts", {{0, 1, S}, {50, 99.5f, S}}, 50},
        {"98.9 and 100 are not the end", {{0, 98.9f, S}, {10, 100, S}}, HUGE_VAL},
        {"no keys: 0 everywhere", {}, HUGE_VAL},
        {"rising through it", {{0, 0, L}, {100, 198, S}}, 50},
        {"falling through it", {{0, 200, L}, {100, 0, S}}, 50},
        {"smooth", {{0, 0, M}, {100, 198, S}}, 50},
        {"ramp", {{0, 0, R}, {100, 396, S}}, 50},
        {"a slope that stays below, then a step", {{0, 0, L}, {10, 98, S}, {20, 99, S}}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackOverride scene(&::scene, c.keys);
        const double end = Demo_EndRow();
        if (c.end == HUGE_VAL) {
            EXPECT_EQ(end, HUGE_VAL);
            continue;
        }
        EXPECT_NEAR(end, c.end, 1e-9);
        // The show's own rule agrees: the end there, not a little before.
        EXPECT_EQ(Rocket_ToInt(sync_get_val(::scene, end)), DemoSceneEnd);
        // A row just before the end must still give another scene, so the end found is the first
        // such row; at row 0 there is no earlier row to check.
        if (end > 0) {
            EXPECT_NE(Rocket_ToInt(sync_get_val(::scene, end - 1e-6)), DemoSceneEnd);
        }
    }
}

// 60 updates of 1/60 s move the traffic 20.1 units, one wrap at 19.25 leaves 0.85.
TEST_F(DirectorTest, CarOffsetWrapsAtTheCarSpacing) {
    // 20.1 units a second over a spacing of 385 / 20 = 19.25.
    demo.carOffset = 0;
    DemoTest_SetDeltaTime(1.0f / 60.0f);
    for (int i = 0; i < 60; i++) {
        demo.Update();
        DemoTest_SetRow(300);
        EXPECT_LE(demo.carOffset, 19.25f);
    }
    EXPECT_NEAR(demo.carOffset, 0.85f, 1e-3);
    // Leaves the delta source returning 0, so later updates move no traffic.
    DemoTest_SetDeltaTime(0);
}

TEST_F(DirectorTest, TheFirstUpdateWrapsTheWholeStartUp) {
    // The first delta time spans the start-up: 5 s at 20.1 units a second
    // carry the traffic 100.5 units, over five spacings of 19.25.
    demo.carOffset = 0;
    DemoTest_SetDeltaTime(5.0f);
    demo.Update();
    DemoTest_SetDeltaTime(0);
    DemoTest_SetRow(300);
    // 100.5 − 5 × 19.25 = 4.25, within one spacing.
    EXPECT_NEAR(demo.carOffset, 100.5f - 5 * 19.25f, 1e-3);
    EXPECT_GE(demo.carOffset, 0.0f);
    EXPECT_LE(demo.carOffset, 19.25f);
}

// ---- stopping cleanly when the show cannot start

namespace {

// Runs the program's start-up in a child whose working directory holds the
// given assets, and reports how it ended.
void _StartIn(const std::string& dir) {
    // Answer an assertion prompt, should one come, with end of input.
    if (!freopen("/dev/null", "r", stdin)) exit(3);
    // A failed ASSERT in the child only returns from this function, so the exit(0) below still
    // runs and fails the exit-code check.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Host_Start();
    // Reached only when start-up returns, which the tests expecting EXIT_FAILURE count as wrong.
    exit(0);
}

// Builds a temporary folder whose assets/ always holds the texture, the music only when asked, and
// a model file with the given text when model is not null; files are copied from the assets/ of
// the test's own working directory.
std::string _AssetDir(const char* name, bool music, const char* model) {
    const std::string dir = TestPath_TempDir(name);
    const std::string assets = dir + "/assets";
    EXPECT_EQ(system(("mkdir -p '" + assets + "'").c_str()), 0);
    EXPECT_EQ(system(("cp assets/wipeout_texture.png '" + assets + "/'").c_str()), 0);
    if (music) {
        EXPECT_EQ(system(("cp assets/radio_tekno.ogg '" + assets + "/'").c_str()), 0);
    }
    if (model) std::ofstream(assets + "/wipeout.fbx") << model;
    return dir;
}

} // namespace

// The children start afresh (their own display connection), not as forks,
// and start the show only once, in _StartIn.
class DirectorStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The threadsafe style runs each death test in a fresh run of the test program instead of
        // a fork, as the class comment requires.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        REQUIRE_GL();
    }
};

TEST_F(DirectorStartTest, AMissingModelStopsWithItsNameAndReason) {
    const std::string dir = _AssetDir("halcyra_no_model", true, nullptr);
    EXPECT_EXIT(_StartIn(dir), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\"assets/wipeout.fbx\" No such file or directory");
}

TEST_F(DirectorStartTest, ABrokenModelStopsWithItsNameAndReason) {
    const std::string dir = _AssetDir("halcyra_bad_model", true, "not a model at all");
    EXPECT_EXIT(_StartIn(dir), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\"assets/wipeout.fbx\" .*fbx");
}

TEST_F(DirectorStartTest, AModelWithoutAShipStops) {
    const std::string cube = TestPath_Shared("fbx-samples/maya_cube_7500_binary.fbx");
    // The test is skipped, not failed, when the shared samples are absent.
    if (cube.empty()) GTEST_SKIP() << "no shared FBX samples";
    const std::string dir = _AssetDir("halcyra_no_ship", true, nullptr);
    ASSERT_EQ(system(("cp '" + cube + "' '" + dir + "/assets/wipeout.fbx'").c_str()), 0);
    EXPECT_EXIT(_StartIn(dir), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\"assets/wipeout.fbx\" has no node named \"ship\"");
}

TEST_F(DirectorStartTest, MissingMusicStopsWithItsNameAndReason) {
    const std::string dir = _AssetDir("halcyra_no_music", false, nullptr);
    EXPECT_EXIT(_StartIn(dir), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\"assets/radio_tekno.ogg\" No such file or directory");
}

TEST_F(DirectorStartTest, MusicThatIsNotOggStops) {
    const std::string dir = _AssetDir("halcyra_bad_music", false, nullptr);
    // A WAVE-style header in place of Ogg data must stop the start-up with the music's name.
    std::ofstream(dir + "/assets/radio_tekno.ogg") << "RIFF....WAVE";
    EXPECT_EXIT(_StartIn(dir), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\"assets/radio_tekno.ogg\" is not Ogg Vorbis");
}
