// The workbench: which key does what, where moves go, the loop, the end and
// the status line; then the keys on the running show (frame clock).
#include "demo/demo_test_helpers.h"
#include "score_reload.h"
#include "workbench.h"
#include "show_time.h"

#include "rocket_tracks.h"
#include "ruvo/pc-input.h"
#include "ruvo/ruvo-gl.h"
#include "support/test_support.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Workbench, KeysAndTheirActions) {
    struct Case {
        int key;
        bool special;
        WorkbenchAction action;
    } cases[] = {
        {' ', false, WorkbenchPause},
        {'l', false, WorkbenchLoop},
        {GLUT_KEY_LEFT, true, WorkbenchBeatBack},
        {GLUT_KEY_RIGHT, true, WorkbenchBeatOn},
        {GLUT_KEY_DOWN, true, WorkbenchBarBack},
        {GLUT_KEY_UP, true, WorkbenchBarOn},
        {GLUT_KEY_PAGE_UP, true, WorkbenchPhraseBack},
        {GLUT_KEY_PAGE_DOWN, true, WorkbenchPhraseOn},
        {GLUT_KEY_HOME, true, WorkbenchHome},
        {'L', false, WorkbenchNone},
        {27, false, WorkbenchNone}, // Escape: the workbench decides (quit or cancel)
        {'2', false, WorkbenchWriteTracks},
        {GLUT_KEY_F5, true, WorkbenchNone},
        // A character's code read as a special key is another key.
        {GLUT_KEY_LEFT, false, WorkbenchNone},
        {' ', true, WorkbenchNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workbench_ActionOfKey(c.key, c.special), c.action)
            << c.key << (c.special ? " special" : "");
}

TEST(Workbench, MovesByBeatsBarsAndPhrasesWithinTheShow) {
    struct Case {
        WorkbenchAction action;
        int row, lastRow, to;
    } cases[] = {
        {WorkbenchBeatOn, 280, 1047, 284},
        {WorkbenchBeatBack, 280, 1047, 276},
        {WorkbenchBarOn, 280, 1047, 296},
        {WorkbenchBarBack, 280, 1047, 264},
        {WorkbenchPhraseOn, 280, 1047, 344},
        {WorkbenchPhraseBack, 280, 1047, 216},
        {WorkbenchHome, 280, 1047, 0},
        {WorkbenchBeatBack, 2, 1047, 0},
        {WorkbenchPhraseBack, 63, 1047, 0},
        {WorkbenchPhraseOn, 1000, 1047, 1047},
        {WorkbenchBarOn, 1047, 1047, 1047},
        {WorkbenchPause, 280, 1047, 280},
        {WorkbenchBarOn, INT_MAX - 3, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workbench_MoveRow(c.action, c.row, c.lastRow), c.to)
            << "action " << c.action << " from " << c.row;
}

TEST(Workbench, TheShowsLastRowIsBeforeItsEnd) {
    EXPECT_EQ(Workbench_LastRow(), 1047);
}

TEST(Workbench, StatusLine) {
    char text[160];
    WorkbenchStatus s = {30.0, 280.0, 1, 4, 59.6, false, false};
    Workbench_FormatStatus(s, text, sizeof text);
    EXPECT_STREQ(text, "T 30.00s  row 280  bar 18:3  scene 1  caption 4  60 fps");
    // A row a fraction of a sample short of a whole one is that one.
    s = {33.54, 312.9999, 0, -1, 0, true, true};
    Workbench_FormatStatus(s, text, sizeof text);
    EXPECT_STREQ(text, "T 33.54s  row 313  bar 20:3  scene 0  caption -  0 fps  paused  loop");
    // Cut to the room given, terminated.
    char small[12];
    Workbench_FormatStatus(s, small, sizeof small);
    EXPECT_STREQ(small, "T 33.54s  r");
}

// The keys on the show itself, which runs on the frame clock at 60 frames a
// second: each tick is the workbench's update, then the show's.
class WorkbenchShow : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL();
        DemoTest_Prepare();
        Host_Rewind();
        Workbench_Start();
    }
    void TearDown() override {
        if (Workbench_Looping()) Press('l');
        if (Workbench_Paused()) Press(' ');
    }
    static void Tick(int count = 1) {
        for (int i = 0; i < count; i++) {
            Workbench_Update();
            Host_Update();
        }
    }
    static void Press(int key, bool special = false, int modifiers = 0) {
        Workbench_Key(key, special, modifiers);
        Tick();
    }
};

TEST_F(WorkbenchShow, PausedTheRowStandsStillAndMovesStillWork) {
    Rocket_SetRow(280);
    Tick();
    Press(' ');
    ASSERT_TRUE(Workbench_Paused());
    const double paused = Rocket_GetRow();
    Tick(60);
    EXPECT_EQ(Rocket_GetRow(), paused) << "a second later";
    EXPECT_EQ(Workbench_DeltaTime(), 0.0f) << "the traffic holds too";
    Press(GLUT_KEY_UP, true);
    EXPECT_NEAR(Rocket_GetRow(), (int)paused + 16, 1e-9);
    Press(GLUT_KEY_LEFT, true);
    EXPECT_NEAR(Rocket_GetRow(), (int)paused + 12, 1e-9);
    Press(GLUT_KEY_HOME, true);
    EXPECT_EQ(Rocket_GetRow(), 0.0);
    Press(' ');
    Tick(60);
    EXPECT_NEAR(Rocket_GetRow(), ShowTime_RowAt(1.0), 0.2) << "playing again from the start";
}

TEST_F(WorkbenchShow, LoopsTheFourBarPhrase) {
    Rocket_SetRow(300); // bar 19, in the phrase of rows 256 to 319
    Tick();
    Press('l');
    ASSERT_TRUE(Workbench_Looping());
    double lowest = 1e9, highest = -1;
    for (int i = 0; i < 60 * 10; i++) { // 10 s, more than one pass of 6.9 s
        Tick();
        lowest = std::min(lowest, Rocket_GetRow());
        highest = std::max(highest, Rocket_GetRow());
    }
    EXPECT_GE(lowest, 256.0);
    EXPECT_LT(highest, 320.2) << "at most one frame into the next phrase";
    EXPECT_LT(lowest, 258.0) << "came round to the phrase's start";
    Press('l');
    EXPECT_FALSE(Workbench_Looping());
}

TEST_F(WorkbenchShow, HoldsAtTheEndInsteadOfEnding) {
    Rocket_SetRow(1040);
    Tick(60 * 2);
    EXPECT_TRUE(Workbench_Paused());
    EXPECT_EQ(Rocket_GetRow(), 1047.0);
    Tick();
    EXPECT_FALSE(Host_Ended()) << "the last frame drawn is not the end scene";
}

// The editor on a copy of the score: typing takes every key, a value typed
// at the current row goes into the file and the show at once, undo gives
// back the bytes, Escape cancels typing and otherwise quits.
TEST_F(WorkbenchShow, TypingTakesEveryKeyAndEditsTheSelectedTrack) {
    const fs::path dir = TestPath_TempDir("workbench_edit");
    ASSERT_FALSE(dir.empty());
    for (const std::string& name : ScoreReload_FileNames())
        fs::copy_file(fs::path(ScoreReload_DefaultDir()) / name, dir / name);
    const std::string original = ReadAll(dir / "cube.txt");
    ASSERT_EQ(ScoreReload_Start(dir.string(), 0.0), ScoreReloadRead);

    Rocket_SetRow(352);
    Tick();
    Press(' ');
    ASSERT_TRUE(Workbench_Paused());
    Press('\t');
    EXPECT_TRUE(Workbench_ViewOpen());

    // A name: "l", Space and "2" are letters of it; Tab completes; Escape cancels.
    for (int key : {'/', 'x', 'l', ' ', '2'}) Press(key);
    std::string typed;
    EXPECT_EQ(Workbench_Typing(&typed), WorkbenchTypingName);
    EXPECT_EQ(typed, "xl2");
    EXPECT_FALSE(Workbench_Looping());
    EXPECT_TRUE(Workbench_Paused());
    Press(27);
    EXPECT_EQ(Workbench_Typing(nullptr), WorkbenchTypingNone);
    EXPECT_FALSE(Workbench_WantsQuit());
    for (int key : {'/', 'c', 'u', 'b', 'e', ':', 'c', 'a', 'm', 'e', 'r', 'a', '_', 'f', '\t'})
        Press(key);
    Workbench_Typing(&typed);
    EXPECT_EQ(typed, "cube:camera_fov");
    for (int key : {8, 8, 8, (int)'y', 13}) Press(key); // Backspace, Enter

    EXPECT_STREQ(Workbench_Selected(), "cube:camera_y");

    // Shift+Up: one row; then a value.
    Press(GLUT_KEY_UP, true, InputShift);
    EXPECT_NEAR(Rocket_GetRow(), 353, 1e-6);
    for (int key : {'8', '0', '.', '5', '\r'}) Press(key);
    EXPECT_EQ(sync_get_val(cube_camera_y, 353), 80.5);
    const std::string edited = ReadAll(dir / "cube.txt");
    EXPECT_NE(edited.find("\n353   80.5   linear\n"), std::string::npos);
    EXPECT_EQ(edited.size(), original.size() + std::string("353   80.5   linear\n").size());

    // Ctrl+Z as GLUT gives it (26), and as a letter with Ctrl held.
    Press(26, false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), original);
    Press('y', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), edited);
    Press(127); // Delete: the key at the row
    EXPECT_EQ(ReadAll(dir / "cube.txt"), original);

    // Tracks and groups step; Escape, typing nothing, quits.
    Press(']');
    EXPECT_STREQ(Workbench_Selected(), "cube:camera_x");
    Press('}');
    EXPECT_STREQ(Workbench_Selected(), "racer:scale");
    Press(27);
    EXPECT_TRUE(Workbench_WantsQuit());
    ScoreReload_Stop();
    fs::remove_all(dir);
}

// The track view drawn into a 640 x 480 frame: the panel's dark background on
// the right half, the GL state left at rest.
TEST_F(WorkbenchShow, TheTrackViewDrawsAtRest) {
    Rocket_SetRow(400);
    Tick();
    ASSERT_STREQ(ruvo_glRestingStateProblem(), "");
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Workbench_DrawTrackView(640, 480);
    EXPECT_STREQ(ruvo_glRestingStateProblem(), "");
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(630, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_LT(pixel[0], 64) << "the panel covers the right half";
    glReadPixels(10, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255) << "and leaves the left half";
    glViewport(0, 0, 640, 480);
    ruvo_InitOrthoProjection();
}

} // namespace
