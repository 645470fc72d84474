// The workbench's live score: seeing a file change, putting a parsed score in
// force over the compiled-in tracks (and taking it out again), reading the
// real score folder, and on a fixture score of our own a score that breaks
// and mends, edits and their undoing (a score file that is a link among
// them, an edit of several files as one step, a whole-score edit that a
// file-size limit stops at its third file), and "2" writing the tracks the
// show plays.
#include "rocket_tracks.h"
#include "score_reload.h"
#include "track_table.h"
#include "editor.h"
#include "passage.h"

#include "rocket/device.h"
#include "rocket/score.h"
#include "rocket/track.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The line (from 1) on which text begins in the file.
int LineOf(const fs::path& path, const std::string& text) {
    const std::string whole = TestFile_Read(path);
    const size_t at = whole.find(text);
    return at == std::string::npos ? 0
                                   : 1 + (int)std::count(whole.begin(), whole.begin() + at, '\n');
}

std::vector<track_key> KeysOf(const sync_track* t) {
    return std::vector<track_key>(t->keys, t->keys + t->num_keys);
}

bool SameKeys(const std::vector<track_key>& a, const std::vector<track_key>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].row != b[i].row || a[i].value != b[i].value || a[i].type != b[i].type)
            return false;
    return true;
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestPath_TempDir("score_reload");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// ---- change detection

using ScoreWatchTest = TempDir;

TEST_F(ScoreWatchTest, EachChangeIsSeenOnceAndOnlyAfterThePeriod) {
    const fs::path a = dir_ / "a.txt", b = dir_ / "b.txt";
    TestFile_Write(a, "[a]\n0 1 step\n");
    TestFile_Write(b, "[b]\n0 1 step\n");
    ScoreWatch watch;
    ScoreWatch_Init(&watch, {a.string(), b.string()}, 100.0);
    double now = 100.0;

    TestFile_Write(a, "[a]\n0 2 step\n0 3 step\n");
    EXPECT_FALSE(ScoreWatch_Changed(&watch, now + kScoreWatchPeriod / 2)) << "too soon to look";

    const struct {
        const char* what;
        std::function<void()> change; // null: nothing changes
        bool seen;
    } cases[] = {
        {"a written before the look", nullptr, true},
        {"nothing since", nullptr, false},
        {"b rewritten, same size, later time",
         [&] {
             TestFile_Write(b, "[b]\n0 2 step\n");
             fs::last_write_time(b, fs::last_write_time(b) + std::chrono::seconds(5));
         },
         true},
        {"the same time set again", [&] { fs::last_write_time(b, fs::last_write_time(b)); }, false},
        {"a saved by renaming a new file over it, same size and time",
         [&] {
             const auto time = fs::last_write_time(a);
             TestFile_Write(dir_ / "a.new", TestFile_Read(a));
             fs::last_write_time(dir_ / "a.new", time);
             fs::rename(dir_ / "a.new", a);
         },
         true},
        {"b removed", [&] { fs::remove(b); }, true},
        {"b still missing", nullptr, false},
        {"b back", [&] { TestFile_Write(b, "[b]\n"); }, true},
        {"another file in the folder", [&] { TestFile_Write(dir_ / "c.txt", "[c]\n"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.change) c.change();
        now += 1.0;
        EXPECT_EQ(ScoreWatch_Changed(&watch, now), c.seen);
    }
}

TEST(ScoreReloadFiles, TheListHoldsEveryScoreFileOfTheSourceTree) {
    const std::vector<std::string>& names = ScoreReload_FileNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "wire.txt") << "the build's order";
    EXPECT_EQ(names.back(), "scene.txt");
    for (const auto& entry : fs::directory_iterator(ScoreReload_DefaultDir())) {
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " is in the score folder but not compiled";
    }
}

// ---- the keys in force, on a table of three tracks of our own

class ScoreInForceTest : public ::testing::Test {
  protected:
    track_key aKeys_[2] = {{0, 1.0f, KEY_STEP}, {10, 2.0f, KEY_LINEAR}};
    track_key bKeys_[1] = {{0, 5.0f, KEY_STEP}};
    track_key cKeys_[2] = {{0, 0.0f, KEY_STEP}, {20, 1.0f, KEY_RAMP}};
    sync_track a_ = {"g:a", aKeys_, 2}, b_ = {"g:b", bKeys_, 1}, c_ = {"c", cKeys_, 2};
    sync_track *a = &a_, *b = &b_, *c = &c_;
    const TrackFigures table_[3] = {
        {"g:a", "g_a", &a, 2, 0, 10, 1.0f, 2.0f, "SL"},
        {"g:b", "g_b", &b, 1, 0, 0, 5.0f, 5.0f, "S"},
        {"c", "c", &c, 2, 0, 20, 0.0f, 1.0f, "SR"},
    };
    ScoreInForce keys_;

    void SetUp() override { ScoreInForce_Init(&keys_, table_, 3); }

    std::vector<ScoreTrack> Parse(const std::string& text) {
        std::vector<ScoreTrack> tracks;
        ScoreError error;
        EXPECT_TRUE(Score_Parse(text.data(), text.size(), &tracks, &error)) << error.message;
        return tracks;
    }
};

TEST_F(ScoreInForceTest, TracksTakeTheScoresKeysAndWarningsNameWhatItDoesNotGive) {
    const struct {
        const char* what;
        std::string score;
        std::vector<std::string> warnings;
        // Keys of g:a, g:b, c after the take.
        std::vector<track_key> a, b, c;
    } cases[] = {
        {"every track within its figures",
         "[c]\n0 1 step\n20 0 ramp\n[g:b]\n0 5 step\n[g:a]\n0 2 step\n10 1 linear\n",
         {},
         {{0, 2.0f, KEY_STEP}, {10, 1.0f, KEY_LINEAR}},
         {{0, 5.0f, KEY_STEP}},
         {{0, 1.0f, KEY_STEP}, {20, 0.0f, KEY_RAMP}}},
        {"departures, a missing track, unknown names",
         "[g:a]\n0 1 step\n10 9 linear\n[zz]\n0 1 step\n[c]\n0 1 step\n5 1 step\n20 0 ramp\n"
         "[g:a2]\n",
         {"g:a: values 1 to 9, not 1 to 2", "g:b: not in the score, plays its compiled keys",
          "c: 3 keys, not 2", "zz: no such track in the show, left out",
          "g:a2: no such track in the show, left out"},
         {{0, 1.0f, KEY_STEP}, {10, 9.0f, KEY_LINEAR}},
         {{0, 5.0f, KEY_STEP}},
         {{0, 1.0f, KEY_STEP}, {5, 1.0f, KEY_STEP}, {20, 0.0f, KEY_RAMP}}},
        {"a track given with no keys plays none",
         "[g:a]\n[g:b]\n0 5 step\n[c]\n0 0 step\n",
         {"g:a: 0 keys, not 2", "c: 1 key, not 2"},
         {},
         {{0, 5.0f, KEY_STEP}},
         {{0, 0.0f, KEY_STEP}}},
        {"an empty score: the compiled keys, every track missing",
         "",
         {"g:a: not in the score, plays its compiled keys",
          "g:b: not in the score, plays its compiled keys",
          "c: not in the score, plays its compiled keys"},
         {{0, 1.0f, KEY_STEP}, {10, 2.0f, KEY_LINEAR}},
         {{0, 5.0f, KEY_STEP}},
         {{0, 0.0f, KEY_STEP}, {20, 1.0f, KEY_RAMP}}},
    };
    // One after the other: each take frees the score before it, which the
    // sanitizer build would catch if a track still pointed into it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScoreTrack> parsed = Parse(c.score);
        std::vector<std::string> warnings = {"stale"};
        ScoreInForce_Take(&keys_, &parsed, &warnings);
        EXPECT_TRUE(parsed.empty());
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_TRUE(SameKeys(KeysOf(a), c.a));
        EXPECT_TRUE(SameKeys(KeysOf(b), c.b));
        EXPECT_TRUE(SameKeys(KeysOf(this->c), c.c));
    }
    EXPECT_EQ(b->keys, bKeys_) << "a missing track plays the compiled table itself";

    ScoreInForce_Restore(&keys_);
    EXPECT_EQ(a->keys, aKeys_);
    EXPECT_EQ(a->num_keys, 2);
    EXPECT_EQ(c->keys, cKeys_);
    EXPECT_TRUE(keys_.score.empty());
}

// ---- the live reload on the show's own tracks, from a score of our own

// One key line of the fixture, in aligned columns.
std::string KeyLine(const track_key& key) {
    char line[64];
    snprintf(line, sizeof line, "%-5d %-6s %s", key.row, ScoreEdit_ValueText(key.value).c_str(),
             key_type_names_of(key.type)->word);
    return line;
}

// A score that keeps every track of the table within its figures, whatever
// keys the show's own score holds: a track's keys spread from its first row
// to its last, the first at its smallest value, the second at its largest,
// the others at the smallest again, its types taken in turn.
std::vector<track_key> FixtureKeys(const TrackFigures& f) {
    std::vector<track_key> keys;
    const int types = (int)strlen(f.types);
    for (int i = 0; i < f.keys; i++) {
        const int row =
            f.keys == 1 ? f.firstRow
                        : f.firstRow + (int)((int64_t)(f.lastRow - f.firstRow) * i / (f.keys - 1));
        key_type type = KEY_STEP;
        for (int t = KEY_STEP; t <= KEY_RAMP; t++)
            if (key_type_names_of((key_type)t)->letter == f.types[i % types]) type = (key_type)t;
        keys.push_back({row, i == 1 ? f.high : f.low, type});
    }
    return keys;
}

class ScoreReloadTest : public TempDir {
  protected:
    void TearDown() override {
        ScoreReload_Stop();
        TempDir::TearDown();
    }
    // The fixture score written into the temporary folder, every file of
    // the score, each track in the file of its group.
    fs::path FixtureScore() {
        const fs::path score = dir_ / "score";
        fs::create_directories(score);
        for (const std::string& name : ScoreReload_FileNames()) {
            std::string text = "# " + name + ", a fixture\n";
            for (int i = 0; i < kTrackTableSize; i++) {
                if (ScoreEdit_FileOf(kTrackTable[i].name) != name) continue;
                text += std::string("\n[") + kTrackTable[i].name + "]\n";
                for (const track_key& key : FixtureKeys(kTrackTable[i]))
                    text += KeyLine(key) + "\n";
            }
            TestFile_Write(score / name, text);
        }
        return score;
    }
    static const TrackFigures& Figures(const char* name) {
        const TrackFigures* figures = TrackTable_Find(name);
        EXPECT_NE(figures, nullptr) << name;
        return *figures;
    }
    static void Replace(const fs::path& path, const std::string& from, const std::string& to) {
        std::string text = TestFile_Read(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        TestFile_Write(path, text);
        // A later time than the one seen, whatever the file system's clock grain.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    }
};

// The score read in the running program is the one the build compiled: the
// same keys for every track, no warning.
TEST_F(ScoreReloadTest, TheSourceTreesScoreIsTheCompiledOne) {
    std::vector<std::vector<track_key>> compiled;
    std::vector<track_key*> tables;
    for (int i = 0; i < kTrackTableSize; i++) {
        compiled.push_back(KeysOf(*kTrackTable[i].track));
        tables.push_back((*kTrackTable[i].track)->keys);
    }
    ASSERT_EQ(ScoreReload_Start(ScoreReload_DefaultDir(), 0.0), ScoreReloadRead);
    EXPECT_EQ(ScoreReload_Error(), "");
    EXPECT_TRUE(ScoreReload_Warnings().empty()) << ScoreReload_Warnings()[0];
    for (int i = 0; i < kTrackTableSize; i++) {
        SCOPED_TRACE(kTrackTable[i].name);
        EXPECT_NE((*kTrackTable[i].track)->keys, tables[i]) << "not the parsed keys";
        EXPECT_TRUE(SameKeys(KeysOf(*kTrackTable[i].track), compiled[i]));
    }
    ScoreReload_Stop();
    for (int i = 0; i < kTrackTableSize; i++) EXPECT_EQ((*kTrackTable[i].track)->keys, tables[i]);
}

TEST_F(ScoreReloadTest, AChangeTakesEffectABreakKeepsTheLastGoodScore) {
    const fs::path score = FixtureScore();
    const fs::path cube = score / "cube.txt";
    const TrackFigures& figures = Figures("cube:camera_x");
    const std::vector<track_key> keys = FixtureKeys(figures);
    const track_key moving = keys[2], breaking = keys[3];
    const double before = sync_get_val(cube_camera_x, moving.row);
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    EXPECT_EQ(ScoreReload_Error(), "");
    EXPECT_TRUE(ScoreReload_Warnings().empty())
        << "the fixture keeps to the table: " << ScoreReload_Warnings()[0];
    double now = 0.0;
    EXPECT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadNothing);

    // A key moved, within the track's figures: no warning.
    track_key moved = moving;
    moved.value = (figures.low + figures.high) / 2;
    Replace(cube, KeyLine(moving), KeyLine(moved));
    ASSERT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadRead);
    EXPECT_EQ(sync_get_val(cube_camera_x, moved.row), (double)moved.value);
    EXPECT_TRUE(ScoreReload_Warnings().empty());

    // Broken: the error names the file and line, the moved key stays in force.
    const std::string broken = KeyLine(breaking);
    const std::string stop = broken.substr(0, broken.rfind(' ')) + " stop";
    Replace(cube, broken, stop);
    ASSERT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadFailed);
    EXPECT_EQ(ScoreReload_Error(), "cube.txt:" + std::to_string(LineOf(cube, stop)) +
                                       ": the type is not step, linear, smooth or ramp");
    EXPECT_EQ(sync_get_val(cube_camera_x, moved.row), (double)moved.value);
    EXPECT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadNothing)
        << "read again only on the next change";

    // Mended, with a key past the figures: it plays, with a warning.
    Replace(cube, stop, broken);
    track_key past = moved;
    past.value = figures.high + 100;
    Replace(cube, KeyLine(moved), KeyLine(past));
    ASSERT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadRead);
    EXPECT_EQ(ScoreReload_Error(), "");
    EXPECT_EQ(sync_get_val(cube_camera_x, past.row), (double)past.value);
    ASSERT_EQ(ScoreReload_Warnings().size(), 1u);
    EXPECT_EQ(ScoreReload_Warnings()[0].rfind("cube:camera_x: values ", 0), 0u)
        << ScoreReload_Warnings()[0];

    // A file gone: its name and the system's reason, the last score stays.
    fs::remove(score / "fog.txt");
    ASSERT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadFailed);
    EXPECT_EQ(ScoreReload_Error(), "fog.txt: No such file or directory");
    EXPECT_EQ(sync_get_val(cube_camera_x, past.row), (double)past.value);

    ScoreReload_Stop();
    EXPECT_EQ(sync_get_val(cube_camera_x, moving.row), before) << "the compiled keys back";
}

// ---- edits from the workbench

// The lines of b that are not in a and the lines of a not in b, as a diff
// would count them for one changed line: {removed, added}.
std::pair<std::string, std::string> OneLineChange(const std::string& a, const std::string& b) {
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) head++;
    head = a.rfind('\n', head) == std::string::npos ? 0 : a.rfind('\n', head - 1) + 1;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        tail++;
    const size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    const size_t aLine = a.find('\n', aEnd > 0 ? aEnd - 1 : 0);
    const size_t bLine = b.find('\n', bEnd > 0 ? bEnd - 1 : 0);
    return {a.substr(head, aLine == std::string::npos ? std::string::npos : aLine + 1 - head),
            b.substr(head, bLine == std::string::npos ? std::string::npos : bLine + 1 - head)};
}

TEST_F(ScoreReloadTest, AnEditWritesItsOneLineAndUndoGivesBackTheBytes) {
    const fs::path score = FixtureScore();
    const fs::path cube = score / "cube.txt";
    const std::string original = TestFile_Read(cube);
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    double now = 0.0;
    std::string message;

    // A key set between two: one line added, in force at once, the watcher
    // not fooled.
    const std::vector<track_key> keys = KeysOf(cube_camera_y);
    ASSERT_EQ(keys.size(), FixtureKeys(Figures("cube:camera_y")).size());
    const int row = keys[5].row + 1;
    ASSERT_LT(row, keys[6].row);
    ASSERT_TRUE(
        ScoreReload_Edit({{"cube:camera_y", ScoreEdit_PutKey(keys, row, 77.5f)}}, row, &message))
        << message;
    EXPECT_EQ(sync_get_val(cube_camera_y, row), 77.5);
    const std::string edited = TestFile_Read(cube);
    const auto change = OneLineChange(original, edited);
    EXPECT_EQ(change.first, "");
    EXPECT_NE(change.second.find(std::to_string(row)), std::string::npos) << change.second;
    EXPECT_NE(change.second.find("77.5"), std::string::npos) << change.second;
    EXPECT_EQ(std::count(change.second.begin(), change.second.end(), '\n'), 1);
    EXPECT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadNothing) << "our own write";
    // The same keys again: nothing written, no step.
    const ScoreFileStamp stamp = ScoreReload_StampOf(cube.string());
    EXPECT_FALSE(ScoreReload_Edit({{"cube:camera_y", KeysOf(cube_camera_y)}}, row, &message));
    EXPECT_EQ(message, "no change: cube:camera_y at row " + std::to_string(row) + " as it is");
    EXPECT_TRUE(ScoreReload_SameStamp(stamp, ScoreReload_StampOf(cube.string())));

    // Undo and redo: the bytes exactly, the keys with them.
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(TestFile_Read(cube), original);
    EXPECT_TRUE(SameKeys(KeysOf(cube_camera_y), keys));
    ASSERT_TRUE(ScoreReload_Redo(&message)) << message;
    EXPECT_EQ(TestFile_Read(cube), edited);
    EXPECT_FALSE(ScoreReload_Redo(&message));
    EXPECT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadNothing);

    // Changed outside since read: refused, read again, history gone.
    const std::vector<track_key> x = FixtureKeys(Figures("cube:camera_x"));
    track_key outsideKey = x[2];
    outsideKey.value = (x[0].value + x[1].value) / 2;
    Replace(cube, KeyLine(x[2]), KeyLine(outsideKey));
    const std::string outside = TestFile_Read(cube);
    EXPECT_FALSE(ScoreReload_Edit({{"cube:camera_y", keys}}, row, &message));
    EXPECT_EQ(message, "edit refused: cube.txt was changed outside the workbench; read again");
    EXPECT_EQ(TestFile_Read(cube), outside);
    EXPECT_EQ(sync_get_val(cube_camera_x, outsideKey.row), (double)outsideKey.value)
        << "the outside change in force";
    EXPECT_TRUE(ScoreReload_HistoryCleared());
    EXPECT_FALSE(ScoreReload_Undo(&message));
    EXPECT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadNothing) << "taken in already";

    // A file that does not parse: its tracks' edits are refused with its
    // error, which an edit of another file leaves standing.
    const std::string broken = KeyLine(x[3]);
    Replace(cube, broken, broken.substr(0, broken.rfind(' ')) + " stop");
    ASSERT_EQ(ScoreReload_Update(now += 1.0), ScoreReloadFailed);
    const std::string error = ScoreReload_Error();
    EXPECT_EQ(error.rfind("cube.txt:", 0), 0u) << error;
    EXPECT_FALSE(ScoreReload_Edit({{"cube:camera_y", keys}}, row, &message));
    EXPECT_EQ(message, "edit refused: fix " + error);
    const std::vector<track_key> fog = KeysOf(fog_end);
    ASSERT_TRUE(ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(fog, fog[0].row, fog[0].value + 1)}},
                                 fog[0].row, &message))
        << message;
    EXPECT_EQ(ScoreReload_Error(), error);
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(ScoreReload_Error(), error);
    EXPECT_FALSE(ScoreReload_Edit({{"cube:camera_y", keys}}, row, &message));
    EXPECT_EQ(message, "edit refused: fix " + error);
}

// A score file that is a link to a file elsewhere: an edit writes that file
// and keeps the link, and is no change from outside; undo gives its bytes
// back.
TEST_F(ScoreReloadTest, AnEditThroughALinkWritesTheFileItNames) {
    const fs::path score = FixtureScore();
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(score / "fog.txt", elsewhere / "fog.txt");
    fs::create_symlink("../elsewhere/fog.txt", score / "fog.txt");
    const std::string original = TestFile_Read(elsewhere / "fog.txt");
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    const std::vector<track_key> keys = KeysOf(fog_end);
    std::string message;
    ASSERT_TRUE(ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(keys, keys[0].row + 1, 30.0f)}},
                                 keys[0].row + 1, &message))
        << message;
    EXPECT_TRUE(fs::is_symlink(score / "fog.txt"));
    EXPECT_EQ(fs::read_symlink(score / "fog.txt"), "../elsewhere/fog.txt");
    EXPECT_NE(TestFile_Read(elsewhere / "fog.txt"), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1)
        << "no temporary file left";
    EXPECT_EQ(ScoreReload_Update(1.0), ScoreReloadNothing) << "our own write";
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(TestFile_Read(elsewhere / "fog.txt"), original);
    EXPECT_TRUE(fs::is_symlink(score / "fog.txt"));
    EXPECT_TRUE(SameKeys(KeysOf(fog_end), keys));
}

// A write that fails leaves the file and the keys in force as they were.
TEST_F(ScoreReloadTest, AFailedWriteChangesNothing) {
    const fs::path score = FixtureScore();
    const fs::path fog = score / "fog.txt";
    const std::string original = TestFile_Read(fog);
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    const std::vector<track_key> keys = KeysOf(fog_end);
    std::string message;

    // A folder without write permission, in a child that is no longer root
    // (root writes anywhere): exit 0 when refused with the reason.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(score, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(20);
        const bool written =
            ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(keys, 100, 5.0f)}}, 100, &message);
        const bool said =
            message == "edit not written: cannot write " + fog.string() + ": Permission denied";
        const bool kept = SameKeys(KeysOf(fog_end), keys) && !ScoreReload_Undo(&message);
        _exit(written ? 1 : !said ? 3 : kept ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::permissions(score, fs::perms::owner_all);
    EXPECT_EQ(TestFile_Read(fog), original);

    // Under a file-size limit, in a child: exit 0 when refused and untouched.
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written =
            ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(keys, 100, 5.0f)}}, 100, &message);
        const bool kept =
            SameKeys(KeysOf(fog_end), keys) &&
            message == "edit not written: cannot write " + fog.string() + ": File too large";
        _exit(!written && kept ? 0 : 1);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TestFile_Read(fog), original);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(score)) files += entry.is_regular_file();
    EXPECT_EQ(files, ScoreReload_FileNames().size()) << "no temporary file left";
}

// Every track's keys as they are in force, in table order.
std::vector<std::vector<track_key>> KeysInForce() {
    std::vector<std::vector<track_key>> keys;
    for (int i = 0; i < kTrackTableSize; i++) keys.push_back(KeysOf(*kTrackTable[i].track));
    return keys;
}

bool SameKeysInForce(const std::vector<std::vector<track_key>>& keys) {
    for (int i = 0; i < kTrackTableSize; i++)
        if (!SameKeys(KeysOf(*kTrackTable[i].track), keys[i])) return false;
    return true;
}

// Every score file's bytes, in the score's order.
std::vector<std::string> ReadScore(const fs::path& score) {
    std::vector<std::string> texts;
    for (const std::string& name : ScoreReload_FileNames())
        texts.push_back(TestFile_Read(score / name));
    return texts;
}

// An edit of tracks in several files: the files whose bytes change are
// written, the others not touched, and the edit is one step that one undo
// takes back in every file and one redo puts back. A file in error refuses
// the whole edit.
TEST_F(ScoreReloadTest, AnEditOfSeveralFilesIsOneStep) {
    const fs::path score = FixtureScore();
    const std::vector<std::string> original = ReadScore(score);
    std::vector<ScoreFileStamp> stamps;
    for (const std::string& name : ScoreReload_FileNames())
        stamps.push_back(ScoreReload_StampOf((score / name).string()));
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    const auto before = KeysInForce();
    const std::vector<track_key> y = KeysOf(cube_camera_y), fog = KeysOf(fog_end),
                                 wire = KeysOf(wire_rotation);
    const int row = y[5].row + 1;
    const std::vector<ScoreTrackKeys> edits = {
        {"fog:end", ScoreEdit_PutKey(fog, row, fog[0].value + 1)},
        {"cube:camera_y", ScoreEdit_PutKey(y, row, 77.5f)},
        {"scene", KeysOf(scene)}, // as it is: scene.txt stays
        {"wire:rotation", ScoreEdit_PutKey(wire, row, wire[0].value + 2)},
    };
    std::string message;
    ASSERT_TRUE(ScoreReload_Edit(edits, row, &message)) << message;
    EXPECT_EQ(message, "wire.txt, cube.txt, fog.txt: 4 tracks at row " + std::to_string(row));
    EXPECT_EQ(sync_get_val(cube_camera_y, row), 77.5);
    EXPECT_EQ(sync_get_val(fog_end, row), (double)(fog[0].value + 1));
    EXPECT_EQ(sync_get_val(wire_rotation, row), (double)(wire[0].value + 2));
    const std::vector<std::string> edited = ReadScore(score);
    const std::vector<std::string>& names = ScoreReload_FileNames();
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        const bool changed =
            names[i] == "wire.txt" || names[i] == "cube.txt" || names[i] == "fog.txt";
        EXPECT_EQ(edited[i] != original[i], changed);
        EXPECT_EQ(ScoreReload_Text(names[i]), edited[i]);
        if (!changed) {
            EXPECT_TRUE(
                ScoreReload_SameStamp(stamps[i], ScoreReload_StampOf((score / names[i]).string())))
                << "not written";
        }
    }
    EXPECT_EQ(ScoreReload_Update(1.0), ScoreReloadNothing) << "our own writes";

    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(message,
              "undone: wire.txt, cube.txt, fog.txt: 4 tracks at row " + std::to_string(row));
    EXPECT_EQ(ReadScore(score), original);
    EXPECT_TRUE(SameKeysInForce(before));
    EXPECT_FALSE(ScoreReload_Undo(&message)) << "one step";
    ASSERT_TRUE(ScoreReload_Redo(&message)) << message;
    EXPECT_EQ(ReadScore(score), edited);
    EXPECT_EQ(sync_get_val(fog_end, row), (double)(fog[0].value + 1));
    EXPECT_EQ(ScoreReload_Update(2.0), ScoreReloadNothing);

    // scene.txt broken outside: an edit that would write it is refused
    // whole, the other files not written either.
    const fs::path scenePath = score / "scene.txt";
    Replace(scenePath, "[scene]", "[scene");
    ASSERT_EQ(ScoreReload_Update(3.0), ScoreReloadFailed);
    const std::string error = ScoreReload_Error();
    std::vector<track_key> changedScene = KeysOf(scene);
    changedScene.back().row += 1;
    EXPECT_FALSE(ScoreReload_Edit({edits[0], {"scene", changedScene}}, row, &message));
    EXPECT_EQ(message, "edit refused: fix " + error);
    std::vector<std::string> now = ReadScore(score);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] != "scene.txt") {
            EXPECT_EQ(now[i], edited[i]) << names[i];
        }
}

// Rows inserted in the whole score (every track of the show, as the
// workbench's whole-score insertion gives them) under a file-size limit that
// the third file written meets: no file changed, nothing in memory changed,
// the reason shown. Without the limit the same edit goes through, and one
// undo gives every file back.
TEST_F(ScoreReloadTest, AWholeScoreEditTheThirdFileCannotTakeChangesNothing) {
    const fs::path score = FixtureScore();
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadRead);
    const int at = 64, count = 16;
    std::vector<ScoreTrackKeys> edits;
    for (int i = 0; i < kTrackTableSize; i++) {
        PassageKeys keys;
        std::string reason;
        ASSERT_TRUE(Passage_InsertRows(KeysOf(*kTrackTable[i].track), at, count, &keys, &reason))
            << reason;
        edits.push_back({kTrackTable[i].name, keys});
    }
    // The files the edit writes, in the order written (the score's), and
    // their new sizes, by the same writer on the bytes read.
    const std::vector<std::string> original = ReadScore(score);
    const std::vector<std::string>& names = ScoreReload_FileNames();
    std::vector<std::string> written;
    std::vector<size_t> sizes;
    for (size_t f = 0; f < names.size(); f++) {
        std::string text = original[f], next;
        for (const ScoreTrackKeys& edit : edits) {
            if (ScoreEdit_FileOf(edit.track) != names[f]) continue;
            ScoreError error;
            ASSERT_TRUE(ScoreEdit_SetKeys(text, edit.track, edit.keys, &next, &error));
            text.swap(next);
        }
        if (text == original[f]) continue;
        written.push_back(names[f]);
        sizes.push_back(text.size());
    }
    ASSERT_GE(written.size(), 3u);
    const rlim_t limit = std::max(sizes[0], sizes[1]);
    ASSERT_GT(sizes[2], limit) << "the fixture's third file written takes more than the first two";

    const auto before = KeysInForce();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 0 when refused with the reason and nothing in memory changed.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit fileSize = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(10);
        std::string message;
        if (ScoreReload_Edit(edits, at, &message)) _exit(1);
        if (message !=
            "edit not written: cannot write " + (score / written[2]).string() + ": File too large")
            _exit(2);
        if (!SameKeysInForce(before)) _exit(3);
        for (size_t f = 0; f < names.size(); f++)
            if (ScoreReload_Text(names[f]) != original[f]) _exit(4);
        if (ScoreReload_Undo(&message) || message != "nothing to undo") _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadScore(score), original);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(score)) files += entry.is_regular_file();
    EXPECT_EQ(files, names.size()) << "no temporary file left";

    std::string message;
    ASSERT_TRUE(ScoreReload_Edit(edits, at, &message)) << message;
    const std::vector<std::string> edited = ReadScore(score);
    for (size_t f = 0; f < names.size(); f++)
        EXPECT_EQ(edited[f] != original[f],
                  std::find(written.begin(), written.end(), names[f]) != written.end())
            << names[f];
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(ReadScore(score), original);
    EXPECT_TRUE(SameKeysInForce(before));
}

// A score that never parsed has no bytes to edit: edits are refused with its
// error until it is read.
TEST_F(ScoreReloadTest, NoEditBeforeTheScoreIsRead) {
    const fs::path score = FixtureScore();
    Replace(score / "scene.txt", "[scene]", "[scene");
    ASSERT_EQ(ScoreReload_Start(score.string(), 0.0), ScoreReloadFailed);
    const std::string fog = TestFile_Read(score / "fog.txt");
    const std::vector<track_key> keys = KeysOf(fog_end);
    std::string message;
    EXPECT_FALSE(ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(keys, 100, 5.0f)}}, 100, &message));
    EXPECT_EQ(message, "edit refused: fix " + ScoreReload_Error());
    EXPECT_EQ(TestFile_Read(score / "fog.txt"), fog);
    Replace(score / "scene.txt", "[scene", "[scene]");
    ASSERT_EQ(ScoreReload_Update(1.0), ScoreReloadRead);
    EXPECT_TRUE(ScoreReload_Edit({{"fog:end", ScoreEdit_PutKey(keys, 100, 5.0f)}}, 100, &message))
        << message;
}

// ---- "2"

using WriteTracksTest = TempDir;

TEST_F(WriteTracksTest, EveryTrackAsTheDeviceReadsIt) {
    const std::string tracks = (dir_ / "tracks").string();
    std::string message;
    ASSERT_TRUE(Workbench_WriteTracks(tracks, &message)) << message;
    EXPECT_EQ(message, "83 tracks written to " + tracks);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(tracks)) files += entry.is_regular_file();
    EXPECT_EQ(files, 83);
    for (int i = 0; i < kTrackTableSize; i++) {
        const sync_track* t = *kTrackTable[i].track;
        SCOPED_TRACE(t->name);
        sync_track back = {t->name, nullptr, 0};
        const std::string path = sync_track_path(Workbench_TracksBase(tracks).c_str(), t->name);
        ASSERT_EQ(sync_read_track_file(nullptr, path.c_str(), &back, nullptr), SYNC_FILE_OK);
        EXPECT_TRUE(SameKeys(KeysOf(&back), KeysOf(t)));
        free(back.keys);
    }
    EXPECT_TRUE(fs::exists(tracks + "/sync_cube-3Acamera_x.track"));
}

TEST_F(WriteTracksTest, AFailedWriteSaysWhy) {
    TestFile_Write(dir_ / "plain", "in the way");
    const struct {
        std::string dir;
        std::string message;
    } cases[] = {
        {(dir_ / "plain").string(), "tracks not written: Track file " + (dir_ / "plain").string() +
                                        "/sync_wire-3Arotation.track: a directory on its path "
                                        "cannot be made"},
        {(dir_ / std::string(240, 'd')).string(),
         "tracks not written: the folder's path is too long: " +
             (dir_ / std::string(240, 'd')).string()},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(Workbench_WriteTracks(c.dir, &message));
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
