// The workbench: its table of commands, the status line, then the keys on the
// running show (frame clock) with a small score of the tests' own.
#include "block.h"
#include "commands.h"
#include "demo/demo_test_helpers.h"
#include "editor.h"
#include "history.h"
#include "rules.h"
#include "markers.h"
#include "score_reload.h"
#include "track_view.h"
#include "typing.h"
#include "workbench.h"

#include "choreography.h"
#include "demo_city.h"
#include "rocket_tracks.h"
#include "show_time.h"
#include "ruvo/pc-input.h"
#include "ruvo/ruvo-gl.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    return TestFile_Read(path.string());
}

// Every state the table tells apart.
const unsigned kStates[] = {
    kWhenViewClosed, kWhenViewOpen,     kWhenViewClosed | kWhenFlying, kWhenViewOpen | kWhenFlying,
    kWhenTypingName, kWhenTypingNumber,
};

TEST(WorkbenchCommands, NoTwoRowsTakeTheSameKeyInTheSameState) {
    const int modifierSets[] = {0, InputShift, InputCtrl, InputShift | InputCtrl};
    for (unsigned when : kStates)
        for (bool special : {false, true})
            for (int key = 0; key < 256; key++)
                for (int modifiers : modifierSets) {
                    std::string takers;
                    for (int i = 0; i < kWorkbenchCommandCount; i++)
                        if (WorkbenchCommand_Takes(kWorkbenchCommands[i], key, special, modifiers,
                                                   when))
                            takers += " " + std::to_string(i);
                    EXPECT_LE(std::count(takers.begin(), takers.end(), ' '), 1)
                        << "key " << key << (special ? " special" : "") << " modifiers "
                        << modifiers << " state " << when << ": rows" << takers;
                }
}

TEST(WorkbenchCommands, KeysAndWhenTheyApply) {
    struct Case {
        int key;
        bool special;
        int modifiers;
        unsigned when;
        const char* keys; // the row that takes it, by its shown key; null: none
    } cases[] = {
        {' ', false, 0, kWhenViewClosed, "Space"},
        {InputKeyDown, true, 0, kWhenViewOpen, "Down"},
        {InputKeyDown, true, InputShift, kWhenViewOpen, "Shift+Down"},
        {InputKeyUp, true, InputShift, kWhenViewClosed, "Shift+Up"},
        {InputKeyPageDown, true, 0, kWhenViewClosed, "Page Down"},
        // "2" writes tracks with the view closed and starts a value with it open.
        {'2', false, 0, kWhenViewClosed, "2"},
        {'2', false, 0, kWhenViewOpen, "0-9 - . Enter"},
        {'-', false, 0, kWhenViewClosed, nullptr},
        // While typing every key goes to the typing: Space and "l" are characters.
        {' ', false, 0, kWhenTypingName, nullptr},
        {'l', false, 0, kWhenTypingNumber, nullptr},
        {InputKeyEscape, false, 0, kWhenTypingName, "Escape"},
        {InputKeyEscape, false, 0, kWhenViewOpen, "Escape"},
        {InputKeyTab, false, 0, kWhenTypingName, "Tab"},
        {InputKeyTab, false, 0, kWhenTypingNumber, nullptr},
        {InputKeyLeft, true, 0, kWhenTypingName, nullptr},
        // Ctrl counts for characters; Shift is in the character itself.
        {'z', false, InputCtrl, kWhenViewClosed, "Ctrl+Z"},
        {'z', false, 0, kWhenViewClosed, nullptr},
        {'{', false, InputShift, kWhenViewOpen, "{"},
        {'z', false, InputCtrl, kWhenTypingName, nullptr},
        // The free camera's letters only while it flies.
        {'w', false, 0, kWhenViewClosed, nullptr},
        {'w', false, 0, kWhenViewClosed | kWhenFlying, "w s"},
        {'f', false, 0, kWhenViewOpen | kWhenFlying, "f"},
        {InputKeyF1, true, 0, kWhenViewOpen, "F1 ?"},
        {'?', false, 0, kWhenViewClosed, "F1 ?"},
        {InputKeyF5, true, 0, kWhenViewOpen, nullptr},
    };
    for (const Case& c : cases) {
        const WorkbenchCommand* row = Workbench_CommandFor(c.key, c.special, c.modifiers, c.when);
        const WorkbenchCommand* shown = row;
        // Rows without a key of their own are shown with the row before.
        while (shown && !shown->keys) shown--;
        if (!c.keys) {
            EXPECT_TRUE(!row || (!row->keys && row->key == kKeyCharacter))
                << c.key << " in state " << c.when << " is " << (row ? row->keys : "");
            continue;
        }
        ASSERT_NE(row, nullptr) << c.key << " in state " << c.when;
        EXPECT_STREQ(shown->keys, c.keys) << c.key << " in state " << c.when;
    }
}

TEST(WorkbenchCommands, TheHelpListsEveryShownRowOnce) {
    const std::string help = Workbench_KeysHelp();
    std::set<std::string> lines;
    for (int i = 0; i < kWorkbenchCommandCount; i++) {
        const WorkbenchCommand& c = kWorkbenchCommands[i];
        ASSERT_NE(c.run, nullptr) << i;
        if (i == 0) {
            ASSERT_NE(c.keys, nullptr) << "the first row is shown";
        }
        if (!c.keys) continue;
        ASSERT_NE(c.help, nullptr) << c.keys;
        const std::string line = "  " + WorkbenchCommand_Line(c, 16) + "\n";
        EXPECT_NE(help.find(line), std::string::npos) << line;
        EXPECT_TRUE(lines.insert(line).second) << "listed twice: " << line;
    }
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

// The tests' own score: every file of the show's, one track with keys of
// its own; the others play their compiled-in keys.
const char* const kFixtureCube = "# the tests' camera height\n"
                                 "[cube:camera_y]\n"
                                 "0     50   linear\n"
                                 "\n"
                                 "400   60   step   # held\n";

// The keys on the show itself, which runs on the frame clock at 60 frames a
// second: each tick is the workbench's update, then the show's.
class WorkbenchShow : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL();
        DemoTest_Prepare();
        Host_Rewind();
        Workbench_Start(&wb);
    }
    void TearDown() override {
        FreeCamera_Stop(&wb);
        Workbench_SetSlowdown(&wb, 1);
        if (wb.paused) Workbench_SetPaused(&wb, false);
        if (!dir.empty()) {
            ScoreReload_Stop();
            fs::remove_all(dir);
        }
    }
    void Tick(int count = 1) {
        for (int i = 0; i < count; i++) {
            Workbench_Update(&wb);
            Host_Update();
        }
    }
    void Press(int key, bool special = false, int modifiers = 0) {
        Workbench_Key(&wb, key, special, modifiers);
        Tick();
    }
    // The fixture score in a folder of its own, in force and watched.
    void UseFixtureScore(const char* cube = kFixtureCube) {
        dir = TestPath_TempDir("workbench_score");
        ASSERT_FALSE(dir.empty());
        for (const std::string& name : ScoreReload_FileNames())
            std::ofstream(dir / name, std::ios::binary) << (name == "cube.txt" ? cube : "");
        ASSERT_EQ(ScoreReload_Start(dir.string(), 0.0), ScoreReloadRead) << ScoreReload_Error();
    }
    // A whole row of the city scene, paused on it.
    void PauseInTheCity() {
        int row = 0;
        while (Rocket_ToInt(sync_get_val(scene, row)) != DemoSceneCity) row++;
        Rocket_SetRow(row + 8);
        Tick();
        Press(' ');
        ASSERT_TRUE(wb.paused);
    }
    Workbench wb;
    fs::path dir;
};

TEST_F(WorkbenchShow, PausedTheRowStandsStillAndMovesFollowTheGrid) {
    Rocket_SetRow(280);
    Tick();
    Press(' ');
    ASSERT_TRUE(wb.paused);
    const double paused = Rocket_GetRow();
    Tick(60);
    EXPECT_EQ(Rocket_GetRow(), paused) << "a second later";
    EXPECT_EQ(Workbench_DeltaTime(), 0.0f) << "the traffic holds too";
    // Down is later, as the track view's rows run down.
    struct Move {
        int key, modifiers, rows;
    } moves[] = {
        {InputKeyDown, 0, 16},         {InputKeyUp, 0, -16},         {InputKeyRight, 0, 4},
        {InputKeyLeft, 0, -4},         {InputKeyPageDown, 0, 64},    {InputKeyPageUp, 0, -64},
        {InputKeyDown, InputShift, 1}, {InputKeyUp, InputShift, -1},
    };
    for (const Move& m : moves) {
        const int from = Workbench_Row();
        Press(m.key, true, m.modifiers);
        EXPECT_EQ(Workbench_Row(), from + m.rows)
            << "key " << m.key << " modifiers " << m.modifiers;
        EXPECT_EQ(wb.loopStart, ShowTime_PhraseStart(Workbench_Row()));
    }
    // Within the show: the start and the last row hold.
    Press(InputKeyHome, true);
    EXPECT_EQ(Rocket_GetRow(), 0.0);
    Press(InputKeyUp, true);
    EXPECT_EQ(Rocket_GetRow(), 0.0);
    Rocket_SetRow(1040);
    Press(InputKeyPageDown, true);
    EXPECT_EQ(Workbench_Row(), 1047);
    Press(InputKeyHome, true);
    Press(' ');
    Tick(60);
    EXPECT_NEAR(Rocket_GetRow(), ShowTime_RowAt(1.0), 0.2) << "playing again from the start";
}

TEST_F(WorkbenchShow, LoopsTheFourBarPhrase) {
    Rocket_SetRow(300); // bar 19, in the phrase of rows 256 to 319
    Tick();
    Press('l');
    ASSERT_TRUE(wb.looping);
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
    EXPECT_FALSE(wb.looping);
}

TEST_F(WorkbenchShow, HoldsAtTheEndInsteadOfEnding) {
    Rocket_SetRow(1040);
    Tick(60 * 2);
    EXPECT_TRUE(wb.paused);
    EXPECT_EQ(Rocket_GetRow(), 1047.0);
    Tick();
    EXPECT_FALSE(Host_Ended()) << "the last frame drawn is not the end scene";
}

// The editor on the fixture score: typing takes every key, a value typed at
// the current row goes into the file and the show at once, undo gives back
// the bytes, Escape cancels typing and otherwise quits.
TEST_F(WorkbenchShow, TypingTakesEveryKeyAndEditsTheSelectedTrack) {
    UseFixtureScore();
    const std::string original = ReadAll(dir / "cube.txt");
    Rocket_SetRow(352);
    Tick();
    Press(' ');
    Press(InputKeyTab);
    EXPECT_TRUE(wb.viewOpen);

    // A name: "l", Space and "2" are typed, not acted on; Tab completes; Escape cancels.
    for (int key : {'/', 'x', 'l', ' ', '2'}) Press(key);
    EXPECT_EQ(wb.typing, WorkbenchTypingName);
    EXPECT_EQ(wb.typed, "xl2");
    EXPECT_FALSE(wb.looping);
    EXPECT_TRUE(wb.paused);
    Press(InputKeyEscape);
    EXPECT_EQ(wb.typing, WorkbenchTypingNone);
    EXPECT_FALSE(wb.quit);
    for (int key : {'/', 'c', 'u', 'b', 'e', ':', 'c', 'a', 'm', 'e', 'r', 'a', '_', 'f', '\t'})
        Press(key);
    EXPECT_EQ(wb.typed, "cube:camera_fov");
    for (int key : {8, 8, 8, (int)'y', 13}) Press(key); // Backspace, Enter
    EXPECT_STREQ(kTrackTable[wb.selected].name, "cube:camera_y");

    // Shift+Down: one row on; then a value.
    Press(InputKeyDown, true, InputShift);
    EXPECT_EQ(Workbench_Row(), 353);
    for (int key : {'8', '0', '.', '5', '\r'}) Press(key);
    EXPECT_EQ(sync_get_val(cube_camera_y, 353), 80.5);
    const std::string edited = ReadAll(dir / "cube.txt");
    EXPECT_EQ(edited, "# the tests' camera height\n"
                      "[cube:camera_y]\n"
                      "0     50   linear\n"
                      "353   80.5 linear\n"
                      "\n"
                      "400   60   step   # held\n");

    // Ctrl+Z as GLUT gives it (26), and as a letter with Ctrl held.
    Press(26, false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), original);
    Press('Y', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), edited);
    Press(InputKeyDelete); // the key at the row
    EXPECT_EQ(ReadAll(dir / "cube.txt"), original);

    // Tracks and groups step; Escape, typing nothing, quits.
    Press(']');
    EXPECT_STREQ(kTrackTable[wb.selected].name, "cube:camera_x");
    Press('}');
    EXPECT_STREQ(kTrackTable[wb.selected].name, "racer:scale");
    Press(InputKeyEscape);
    EXPECT_TRUE(wb.quit);
}

// The free camera gives the city its camera for the frame without touching
// a track: the records keep their keys, and leaving gives the score's camera.
TEST_F(WorkbenchShow, TheFreeCameraIsTheCitysSourceAndKeysTheCameraTracks) {
    UseFixtureScore();
    PauseInTheCity();
    const sync_track before = *cube_camera_y;
    const int row = Workbench_Row();
    Press('f');
    ASSERT_TRUE(wb.camera.flying);
    const CityCamera score = City_CameraAtRow(row);
    CityCamera flown = City_Camera();
    EXPECT_EQ(flown.x, score.x);
    EXPECT_EQ(flown.y, score.y);
    Press('r'); // up
    Press('r');
    flown = City_Camera();
    EXPECT_FLOAT_EQ(flown.y, score.y + 4.0f);
    EXPECT_EQ(cube_camera_y->keys, before.keys) << "no track repointed";
    EXPECT_EQ(cube_camera_y->num_keys, before.num_keys);

    // "c" keys the tracks the mode reads with the free camera's values.
    Press('c');
    EXPECT_FLOAT_EQ((float)sync_get_val(cube_camera_y, row), score.y + 4.0f);
    const std::string cube = ReadAll(dir / "cube.txt");
    EXPECT_NE(cube.find("[cube:camera_y]\n0     50   linear\n"), std::string::npos) << cube;
    for (const CityCameraTrack& t : kCityCameraTracks)
        EXPECT_EQ(cube.find(std::string("[") + t.name + "]") != std::string::npos,
                  City_CameraReads(score.mode, t.part))
            << t.name;

    // Playing on ends the flight: the city draws the score's camera again.
    Press(' ');
    EXPECT_FALSE(wb.camera.flying);
    const CityCamera again = City_Camera();
    EXPECT_EQ(again.y, City_CameraAtRow(Rocket_GetRow()).y);
    Press(' ');
    Press(26, false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), kFixtureCube);
}

// Every row of the table runs, in a state where it applies, on the fixture
// score: nothing it does leaves the score unreadable or the show off its rows.
TEST_F(WorkbenchShow, EveryCommandRuns) {
    UseFixtureScore();
    for (int i = 0; i < kWorkbenchCommandCount; i++) {
        const WorkbenchCommand& c = kWorkbenchCommands[i];
        Workbench_Init(&wb);
        wb.tracksDir = (dir / "tracks").string();
        PauseInTheCity();
        wb.viewOpen = (c.when & kWhenView) == kWhenViewOpen;
        if (c.when & kWhenFlying) Press('f');
        if (c.when & kWhenTyping) {
            wb.typing = (c.when & kWhenTypingName) ? WorkbenchTypingName : WorkbenchTypingNumber;
            wb.typed = wb.typing == WorkbenchTypingName ? "cube:camera_" : "1";
        }
        const int key = c.key == kKeyNumberStart ? '7' : c.key == kKeyCharacter ? 'x' : c.key;
        ASSERT_EQ(Workbench_CommandFor(key, c.special, c.modifiers, Workbench_When(&wb)), &c)
            << "row " << i << " (" << (c.keys ? c.keys : "") << ")";
        Press(key, c.special, c.modifiers);
        EXPECT_TRUE(ScoreReload_Error().empty()) << "row " << i << ": " << ScoreReload_Error();
        EXPECT_GE(Rocket_GetRow(), 0.0);
        EXPECT_LE(Rocket_GetRow(), (double)Workbench_LastRow());
        FreeCamera_Stop(&wb);
        Workbench_SetPaused(&wb, false);
    }
    // Undo every edit the rows made: the fixture's bytes come back.
    Workbench_Init(&wb);
    for (int i = 0; i < 16; i++) Press('z', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), kFixtureCube);
}

// Passages on two tracks of the group: each operation one edit, one step of
// the history; the files change in the keys it touches only.
TEST_F(WorkbenchShow, PassagesAreOneEditEach) {
    const char* const cube = "# the tests' camera\n"
                             "[cube:camera_y]\n"
                             "0     50   linear\n"
                             "16    55   linear\n"
                             "\n"
                             "400   60   step   # held\n"
                             "[cube:camera_x]\n"
                             "0 -10 linear\n";
    UseFixtureScore(cube);
    Rocket_SetRow(0);
    Tick();
    Press(' ');
    Editor_Select(&wb, (int)(TrackTable_Find("cube:camera_y") - kTrackTable));
    std::vector<std::string> texts = {cube};

    // Rows 0 to 15 of camera_y and camera_x, copied, pasted at row 32.
    Press('m');
    Press(InputKeyDown, true);
    Press(InputKeyUp, true, InputShift);
    Press(']');
    const WorkbenchBlock block = Workbench_Block(&wb);
    EXPECT_EQ(block.rows.first, 0);
    EXPECT_EQ(block.rows.last, 15);
    ASSERT_EQ(block.tracks.size(), 2u);
    EXPECT_TRUE(Workbench_Selected(&wb, 15, block.tracks[1]));
    EXPECT_FALSE(Workbench_Selected(&wb, 16, block.tracks[1]));
    Press('c', false, InputCtrl);
    Press(InputKeyEscape);
    EXPECT_FALSE(wb.selecting);
    EXPECT_FALSE(wb.quit) << "Escape cleared the selection";
    Press('[');
    Press(InputKeyDown, true);
    Press(InputKeyDown, true, InputShift);
    ASSERT_EQ(Workbench_Row(), 32);
    Press('v', false, InputCtrl);
    texts.push_back("# the tests' camera\n"
                    "[cube:camera_y]\n"
                    "0     50   linear\n"
                    "16    55   linear\n"
                    "32    50   linear\n"
                    "\n"
                    "400   60   step   # held\n"
                    "[cube:camera_x]\n"
                    "0 -10 linear\n"
                    "32 -10 linear\n");
    EXPECT_EQ(ReadAll(dir / "cube.txt"), texts.back());

    // Rows 0 to 16 of camera_y a beat later; the selection follows.
    Press(InputKeyHome, true);
    Press('m');
    Press(InputKeyDown, true);
    Press(InputKeyRight, true, InputCtrl);
    EXPECT_EQ(Workbench_Block(&wb).rows.first, 4);
    EXPECT_EQ(Workbench_Block(&wb).rows.last, 20);
    EXPECT_EQ(sync_get_val(cube_camera_y, 4), 50.0);
    EXPECT_EQ(sync_get_val(cube_camera_y, 20), 55.0);
    EXPECT_EQ(sync_get_val(cube_camera_y, 32), 50.0) << "outside the selection";
    texts.push_back(ReadAll(dir / "cube.txt"));

    // Biased by 1, then by 10 (Shift) and by 0.1 (Ctrl).
    Press(InputKeyUp, true, InputAlt);
    Press(InputKeyUp, true, InputAlt | InputShift);
    Press(InputKeyDown, true, InputAlt | InputCtrl);
    EXPECT_FLOAT_EQ((float)sync_get_val(cube_camera_y, 4), 60.9f);
    EXPECT_FLOAT_EQ((float)sync_get_val(cube_camera_y, 20), 65.9f);
    EXPECT_EQ(sync_get_val(cube_camera_y, 32), 50.0);

    // The selection loops.
    Press('l');
    EXPECT_TRUE(wb.looping);
    EXPECT_EQ(wb.loopStart, 4);
    EXPECT_EQ(wb.loopLength, 17);
    Press('l');

    // One Ctrl+Z an operation, back to the bytes before it.
    for (int i = 0; i < 3; i++) Press('z', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), texts[2]);
    Press('z', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), texts[1]);
    Press('z', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), texts[0]);
}

TEST_F(WorkbenchShow, MarkersBookmarksAndSlowerPlay) {
    UseFixtureScore();
    wb.scoreDir = dir.string();
    Rocket_SetRow(100);
    Tick();
    Press(' ');
    // A bookmark set, named, kept in its file; the markers step through it.
    Press('b');
    for (int key : {'B', 't', 'h', 'e', ' ', 'c', 'u', 't', '\r'}) Press(key);
    EXPECT_EQ(ReadAll(dir / "bookmarks.rows"),
              "# bookmarks of the track editor: a row and a name a line\n100 the cut\n");
    const std::vector<Marker> markers = Markers_All(&wb);
    int before = -1, after = -1;
    for (const Marker& m : markers) {
        if (m.row < 100) before = m.row;
        if (m.row > 100 && after < 0) after = m.row;
    }
    ASSERT_GE(before, 0) << "the show's scenes and captions mark rows";
    Press('p');
    EXPECT_EQ(Workbench_Row(), before);
    Press('n');
    EXPECT_EQ(Workbench_Row(), 100);
    Press('n');
    EXPECT_EQ(Workbench_Row(), after);
    Press(InputKeyHome, true);
    for (int i = 0; i < 100 && Workbench_Row() != 100; i++) Press('n');
    Press('b');
    EXPECT_EQ(ReadAll(dir / "bookmarks.rows"),
              "# bookmarks of the track editor: a row and a name a line\n");

    // Half, quarter, full speed.
    for (float rate : {0.5f, 0.25f, 1.0f}) {
        Press(InputKeyF2, true);
        EXPECT_EQ(Rocket_PlaybackRate(), rate);
    }
}

// The grid across the window, and the mouse in it: a click on a row moves
// the show there, on a head selects the track, a drag selects, the wheel
// moves a row and with Alt biases.
TEST_F(WorkbenchShow, TheGridAndTheMouse) {
    UseFixtureScore();
    Rocket_SetRow(352);
    Tick();
    Press(' ');
    Editor_Select(&wb, (int)(TrackTable_Find("cube:camera_y") - kTrackTable));
    Press('g');
    ASSERT_TRUE(wb.grid);
    ASSERT_TRUE(wb.viewOpen);
    struct Size {
        int width, height;
        size_t columns;
    } sizes[] = {{1280, 720, 8}, {1920, 1080, 12}};
    for (const Size& size : sizes) {
        wb.windowWidth = size.width;
        wb.windowHeight = size.height;
        EXPECT_GE(Workbench_Layout(&wb).columns.size(), size.columns) << size.width;
    }
    // Window pixels from the upper left of a cell's middle: row and column.
    auto at = [&](int row, int column, int* x, int* y) {
        const TrackViewLayout l = Workbench_Layout(&wb);
        const int cell = 8 * l.scale, line = 10 * l.scale;
        *x = l.panel.x + l.columns[column].x + cell;
        const int top = l.panel.height - cell / 2 - 2 * line - (row - l.firstRow) * line;
        *y = wb.windowHeight - 1 - (l.panel.y + top - line / 2);
    };
    const TrackViewLayout layout = Workbench_Layout(&wb);
    int column = 0;
    while (layout.columns[column].track != wb.selected) column++;
    int x, y;
    at(360, column, &x, &y);
    Workbench_Mouse(&wb, 0, true, x, y, 0);
    Workbench_Mouse(&wb, 0, false, x, y, 0);
    Tick();
    EXPECT_EQ(Workbench_Row(), 360) << "a click on a row moves the show there";
    // A drag from row 362 to a row later in the next column selects the
    // block; the grid holds still under it until the button is let go.
    at(362, column, &x, &y);
    Workbench_Mouse(&wb, 0, true, x, y, 0);
    at(367, column + 1, &x, &y);
    Workbench_Mouse(&wb, -1, false, x, y, 0);
    Tick();
    EXPECT_EQ(Workbench_Row(), 360);
    Workbench_Mouse(&wb, 0, false, x, y, 0);
    Tick();
    ASSERT_TRUE(wb.selecting);
    const WorkbenchBlock block = Workbench_Block(&wb);
    EXPECT_EQ(block.rows.first, 362);
    EXPECT_EQ(block.rows.last, 367);
    EXPECT_EQ(block.tracks.size(), 2u);
    EXPECT_EQ(Workbench_Row(), 367);
    // The wheel: a row a notch, the selection growing with it.
    Workbench_Mouse(&wb, 4, true, x, y, 0);
    Tick();
    EXPECT_EQ(Workbench_Row(), 368);
    // With Alt, the block's values: a key pinned in it biased by 10.
    Editor_Select(&wb, (int)(TrackTable_Find("cube:camera_y") - kTrackTable));
    Press(InputKeyEnter);
    Workbench_Select(&wb, 368, wb.selected, 368, wb.selected);
    const double before = sync_get_val(cube_camera_y, 368);
    Workbench_Mouse(&wb, 3, true, x, y, InputAlt | InputShift);
    Tick();
    EXPECT_FLOAT_EQ((float)sync_get_val(cube_camera_y, 368), (float)before + 10.0f);
    // A click on a head selects its track.
    const TrackViewLayout l = Workbench_Layout(&wb);
    const int headY = wb.windowHeight - 1 - (l.panel.y + l.panel.height - 8 * l.scale);
    Workbench_Mouse(&wb, 0, true, l.panel.x + l.columns[0].x + 4, headY, 0);
    Tick();
    EXPECT_EQ(wb.selected, l.columns[0].track);
}

// The score in a git repository of the test's own: an edit marked as added,
// reverted as committed with R (one edit, undone by one Ctrl+Z), the
// committed score played with x and the working one again, its keys exactly.
TEST_F(WorkbenchShow, AgainstTheLastCommit) {
    UseFixtureScore();
    const std::string git = "git -C " + dir.string() + " ";
    ASSERT_EQ(
        std::system((git + "init -q && " + git + "config user.name t && " + git +
                     "config user.email t@t && " + git + "add . && " + git + "commit -q -m fixture")
                        .c_str()),
        0);
    wb.scoreDir = dir.string();
    History_Open(&wb.history, wb.scoreDir, ScoreReload_FileNames());
    ASSERT_TRUE(History_Ready(&wb.history)) << wb.history.reason;
    Rocket_SetRow(200);
    Tick();
    Press(' ');
    Editor_Select(&wb, (int)(TrackTable_Find("cube:camera_y") - kTrackTable));
    Press(InputKeyTab);
    for (int key : {'7', '7', '\r'}) Press(key);
    EXPECT_EQ(History_MarkAt(&wb.history, "cube:camera_y", 200), HistoryAdded);
    const std::string edited = ReadAll(dir / "cube.txt");

    // h finds it from the start; x plays the committed keys and back.
    Press(InputKeyHome, true);
    Press('h');
    EXPECT_EQ(Workbench_Row(), 200);
    Press('x');
    EXPECT_NE(sync_get_val(cube_camera_y, 200), 77.0);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), edited) << "the swap writes nothing";
    Press('x');
    EXPECT_EQ(sync_get_val(cube_camera_y, 200), 77.0);

    // R: the key at the row as committed, one edit; Ctrl+Z brings it back.
    Press('R');
    EXPECT_EQ(ReadAll(dir / "cube.txt"), kFixtureCube);
    EXPECT_EQ(wb.status.note.rfind("as committed: cube.txt: ", 0), 0u) << wb.status.note;
    EXPECT_EQ(History_MarkAt(&wb.history, "cube:camera_y", 200), HistorySame);
    Press('z', false, InputCtrl);
    EXPECT_EQ(ReadAll(dir / "cube.txt"), edited);
    Press('H');
    EXPECT_NE(wb.status.note.find("cube.txt: 1 added"), std::string::npos) << wb.status.note;
}

// The choreography checks on a copy of the show's score: the camera keyed
// into a building of the city (which the track table fixes) paints its row
// and names what it hit; the undos clear it.
TEST_F(WorkbenchShow, AnEditThatBreaksARulePaintsItsRow) {
    dir = TestPath_TempDir("workbench_rules");
    ASSERT_FALSE(dir.empty());
    for (const std::string& name : ScoreReload_FileNames())
        fs::copy_file(fs::path(ScoreReload_DefaultDir()) / name, dir / name);
    ASSERT_EQ(ScoreReload_Start(dir.string(), 0.0), ScoreReloadRead);
    Rocket_SetRow(100);
    Tick();
    Press(' ');
    Press(InputKeyTab);
    auto drawn = [&] { Workbench_DrawTrackView(&wb, 640, 480); };
    drawn();
    const int before = Rules_At(&wb.rules, 100);
    ASSERT_GE(before, 0) << "the row in view was checked";
    const struct {
        const char* track;
        const char* value;
    } keys[] = {{"cube:camera_x", "-20.9"}, {"cube:camera_z", "34.2"}, {"cube:camera_y", "30"}};
    for (const auto& k : keys) {
        Editor_Select(&wb, (int)(TrackTable_Find(k.track) - kTrackTable));
        for (const char* c = k.value; *c; c++) Press(*c);
        Press('\r');
    }
    // Once the rows around it are known again, what they came to is said once.
    EXPECT_EQ(Rules_Settled(&wb.rules, 96, 104, 0.0), "") << "rows not checked yet";
    Rules_Check(&wb.rules, 96, 104);
    const std::string said = Rules_Settled(&wb.rules, 96, 104, wb.rules.changedAt + 0.25);
    EXPECT_EQ(said.rfind("rows 96-104 checked 250.0 ms after the change: ", 0), 0u) << said;
    EXPECT_NE(said.find(": camera inside building "), std::string::npos) << said;
    EXPECT_EQ(Rules_Settled(&wb.rules, 96, 104, 1.0), "") << "said twice";
    drawn();
    EXPECT_EQ(Rules_At(&wb.rules, 100), 1 + ChoreographyCameraInBuilding);
    EXPECT_EQ(Rules_What(100).rfind("camera inside building ", 0), 0u) << Rules_What(100);
    for (int i = 0; i < 3; i++) Press('z', false, InputCtrl);
    drawn();
    EXPECT_EQ(Rules_At(&wb.rules, 100), before);
    glViewport(0, 0, 640, 480);
    ruvo_InitOrthoProjection();
}

// The track view drawn into a 640 x 480 frame: the panel's dark background on
// the right half, the GL state left at rest.
TEST_F(WorkbenchShow, TheTrackViewDrawsAtRest) {
    Rocket_SetRow(400);
    Tick();
    ASSERT_STREQ(ruvo_glRestingStateProblem(), "");
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Workbench_DrawTrackView(&wb, 640, 480);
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
