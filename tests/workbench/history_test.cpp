// The score against its last commit, on git repositories the tests make in a
// temporary folder: running a program (time limit, closed input, a clean
// environment), the differences found, a revert written and undone byte for
// byte, the committed score swapped in and out, every function outside a
// repository, and a repository's files untouched by a whole session.
#include "history.h"
#include "score_edit.h"
#include "score_reload.h"
#include "track_table.h"

#include "rocket/score.h"
#include "rocket/track.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a working file so that the watcher sees it, whatever the clock's grain.
void Rewrite(const fs::path& path, const std::string& text) {
    // The time is pushed two seconds past what the write left, so a watcher comparing times sees a
    // change even when two writes land within one tick of a coarse clock.
    TestFile_Write(path, text);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

// Steady-clock seconds, used only for differences such as how long a run took.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<track_key> InForce(const char* track) {
    // TrackTable_Find's result is dereferenced unchecked, so the name must be a track the table
    // knows; the keys are copied out into the returned vector.
    const sync_track* t = *TrackTable_Find(track)->track;
    return std::vector<track_key>(t->keys, t->keys + t->num_keys);
}

std::vector<track_key> Parsed(const std::string& text, const std::string& track) {
    return TestScore_Keys(text, track);
}

std::string KeysText(const std::vector<track_key>& keys) {
    // One line per key, "row value type", with the value as ScoreEdit_ValueText prints it: a
    // smooth key of 57.5 at row 200 gives "200 57.5 smooth".
    std::string text;
    for (const track_key& k : keys)
        text += std::to_string(k.row) + " " + ScoreEdit_ValueText(k.value) + " " +
                key_type_names_of(k.type)->word + "\n";
    return text;
}

// Everything a folder holds, .git and all: for each path, its kind, bytes
// and modification time (a file written again with the same bytes, or a
// lock file made and removed in a folder, changes a time).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st;
        // lstat rather than stat, so a symbolic link is recorded as itself and not as what it
        // points to.
        EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                           "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        // Only regular files add their bytes; directories and links are told apart by mode and
        // time alone.
        if (S_ISREG(st.st_mode)) what += TestFile_Read(entry.path());
        // Keyed by the path relative to root, so two snapshots of the same tree compare map to
        // map.
        files[fs::relative(entry.path(), root).string()] = what;
    }
    return files;
}

// ---- running a program

TEST(HistoryRun, OutputsTimeLimitInputAndEnvironment) {
    // Set in this process so the environment check below can show History_Run keeps them from the
    // child; both are unset at the end.
    setenv("GIT_DIR", "/nowhere", 1);
    setenv("GIT_INDEX_FILE", "/nowhere/index", 1);
    const struct {
        const char* what;
        const char* program;
        std::vector<std::string> args;
        double limit;
        HistoryRunResult result;
        const char* out;    // the whole output, as far as it went
        const char* reason; // a part of the reason
    } cases[] = {
        {"the input is empty, not the terminal", "/bin/cat", {}, 5.0, HistoryRunDone, "", ""},
        {"a failure's status and first error line",
         "/bin/sh",
         {"-c", "echo partial; echo oops >&2; echo more >&2; exit 3"},
         5.0,
         HistoryRunExited,
         "partial\n",
         "exit 3: oops"},
        {"killed at the time limit",
         "/bin/sleep",
         {"10"},
         0.3,
         HistoryRunTimedOut,
         "",
         "timed out after 0.3 s"},
        {"outputs closed and still running",
         "/bin/sh",
         {"-c", "exec >&- 2>&-; sleep 10"},
         0.3,
         HistoryRunTimedOut,
         "",
         "timed out"},
        {"a program that is not there",
         "/nonexistent/git",
         {},
         5.0,
         HistoryRunNotStarted,
         "",
         "No such file or directory"},
        {"no shell between: the arguments are words",
         "/bin/echo",
         {"$HOME", "; rm -rf /", "`x`"},
         5.0,
         HistoryRunDone,
         "$HOME ; rm -rf / `x`\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // out starts as "stale" so each case proves History_Run replaces the output rather than
        // appending to it; a timed-out run must leave "".
        std::string out = "stale", reason;
        const double start = Seconds();
        EXPECT_EQ(History_Run(c.program, c.args, c.limit, &out, &reason), c.result) << reason;
        // Each run must come back within its limit plus two seconds: sleep 10 with a limit of 0.3
        // must return before 2.3 seconds.
        EXPECT_LT(Seconds() - start, c.limit + 2.0);
        EXPECT_EQ(out, c.out);
        // A case's reason of "" is found at position 0 of any reason, so such cases check nothing
        // of it.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }

    // Both outputs read whole, more than a pipe holds, together.
    std::string out, reason;
    // Three million bytes on output and 300,000 on error, both more than a pipe buffers: if the
    // runner drained only one pipe at a time the child could block writing the other and the run
    // would hit its 10 second limit.
    ASSERT_EQ(History_Run("/bin/sh",
                          {"-c", "head -c 3000000 /dev/zero; head -c 300000 /dev/zero >&2"}, 10.0,
                          &out, &reason),
              HistoryRunDone)
        << reason;
    // Only the output's size is checked; the error output must just not stall the run.
    EXPECT_EQ(out.size(), 3000000u);

    // No GIT_ variable of ours reaches it; the settings that keep git still do.
    ASSERT_EQ(History_Run("/usr/bin/env", {}, 5.0, &out, &reason), HistoryRunDone) << reason;
    // The child's environment, printed by env, must lack both GIT_ variables set above yet carry
    // GIT_OPTIONAL_LOCKS=0 and LC_ALL=C.
    EXPECT_EQ(out.find("GIT_DIR="), std::string::npos);
    EXPECT_EQ(out.find("GIT_INDEX_FILE="), std::string::npos);
    EXPECT_NE(out.find("GIT_OPTIONAL_LOCKS=0\n"), std::string::npos);
    EXPECT_NE(out.find("LC_ALL=C\n"), std::string::npos);
    unsetenv("GIT_DIR");
    unsetenv("GIT_INDEX_FILE");
}

// ---- a repository of our own

// The committed score: two tracks of the show in cube.txt, one in target.txt.
const char* const kCommittedCube = "# the tests' camera\n"
                                   "[cube:camera_y]\n"
                                   "0     50     linear\n"
                                   "200   55     smooth   # rising\n"
                                   "400   60     step\n"
                                   "\n"
                                   "[cube:camera_x]\n"
                                   "0     -10    linear\n"
                                   "400   10     linear\n";
// The committed target.txt holds one key, at row 0, which the working score drops.
const char* const kCommittedTarget = "[target:spin]\n"
                                     "0     1      step\n";

// The working score: camera_y's key at 200 changed, one added at 300, its
// type at 400 changed; camera_x's key at 400 removed; a track the commit
// does not have; target:spin gone.
const char* const kWorkingCube = "# the tests' camera\n"
                                 "[cube:camera_y]\n"
                                 "0     50     linear\n"
                                 "200   57.5   smooth   # rising\n"
                                 "300   58     smooth\n"
                                 "400   60     ramp\n"
                                 "\n"
                                 "[cube:camera_x]\n"
                                 "0     -10    linear\n"
                                 "\n"
                                 "[cube:fov]\n"
                                 "100   60     step\n"
                                 "500   70     step\n";

// Each test gets a fresh temporary root; the repository is made at that root, so the score files
// sit at demo/score inside it.
class HistoryRepo : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = TestPath_TempDir("history");
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_FALSE(root_.empty());
        score_ = root_ / "demo" / "score";
        fs::create_directories(score_);
    }
    void TearDown() override {
        // The reloader that StartScore started is stopped before the folder under it is deleted,
        // whatever the test left there.
        ScoreReload_Stop();
        fs::remove_all(root_);
    }
    void Git(const std::vector<std::string>& args) {
        // -C makes git work in the temporary root whatever the process's current directory is.
        std::vector<std::string> all = {"-C", root_.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::string out, reason;
        // A fatal failure here returns from this helper only; the calling test goes on after it.
        ASSERT_EQ(History_Run(kHistoryGit, all, 30.0, &out, &reason), HistoryRunDone)
            << args[0] << ": " << reason;
    }
    // Every score file, cube.txt and target.txt as given, the others empty.
    void WriteScore(const std::string& cube, const std::string& target) {
        // One file for each name the reloader reads, so every one of them is in the commit.
        for (const std::string& name : ScoreReload_FileNames())
            TestFile_Write(score_ / name, name == "cube.txt"     ? cube
                                          : name == "target.txt" ? target
                                                                 : std::string());
    }
    // A repository whose one commit is the committed score, and the score
    // folder holding the working one.
    void MakeRepository(const std::string& workingCube = kWorkingCube,
                        const std::string& workingTarget = "") {
        // The identity and unsigned commits are set in the repository itself, so committing needs
        // nothing from the user's own git configuration.
        Git({"init", "-q"});
        Git({"config", "user.name", "History Test"});
        Git({"config", "user.email", "history@example.invalid"});
        Git({"config", "commit.gpgsign", "false"});
        WriteScore(kCommittedCube, kCommittedTarget);
        Git({"add", "demo"});
        Git({"commit", "-q", "-m", "the score"});
        // The working texts are written after the commit and not staged, so they differ from it
        // only in the work tree.
        TestFile_Write(score_ / "cube.txt", workingCube);
        TestFile_Write(score_ / "target.txt", workingTarget);
    }
    void Open() {
        // On failure the History's own reason is printed.
        ASSERT_TRUE(History_Open(&history_, score_.string(), ScoreReload_FileNames()))
            << history_.reason;
    }
    void StartScore() {
        // now_ is the clock handed to the reloader; the read must succeed so that the keys in
        // force are the working score.
        ASSERT_EQ(ScoreReload_Start(score_.string(), now_), ScoreReloadRead) << ScoreReload_Error();
    }
    // Made with the fixture, so log lines printed during each test go into this capture's text.
    LogCapture log_;
    fs::path root_, score_;
    History history_;
    // Advanced by the tests that call ScoreReload_Update, one second per call.
    double now_ = 0.0;
};

TEST_F(HistoryRepo, AddedChangedAndRemovedKeysFound) {
    MakeRepository();
    Open();
    // A full hexadecimal SHA-1 commit id is 40 characters.
    EXPECT_EQ(history_.commit.size(), 40u);
    for (const HistoryFile& file : history_.files) {
        EXPECT_TRUE(file.committed) << file.reason;
        EXPECT_EQ(file.text, file.name == "cube.txt"     ? kCommittedCube
                             : file.name == "target.txt" ? kCommittedTarget
                                                         : "")
            << file.name;
    }
    // History_Compare takes one text per file; here they follow ScoreReload_FileNames, and further
    // down they follow history_.files.
    std::vector<std::string> working;
    for (const std::string& name : ScoreReload_FileNames())
        working.push_back(TestFile_Read(score_ / name));
    History_Compare(&history_, working);

    // Tracing the texts: camera_y's 200 goes from 55 to 57.5 and its 400 from step to ramp, both
    // changed, and 300 is new; camera_x loses 400; cube:fov exists only in the working file;
    // camera_z is in neither, so it has no marks.
    const struct {
        const char* track;
        std::vector<HistoryKeyMark> marks;
    } cases[] = {
        {"cube:camera_y", {{200, HistoryChanged}, {300, HistoryAdded}, {400, HistoryChanged}}},
        {"cube:camera_x", {{400, HistoryRemoved}}},
        {"cube:fov", {{100, HistoryAdded}, {500, HistoryAdded}}},
        {"target:spin", {{0, HistoryRemoved}}},
        {"cube:camera_z", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        const std::vector<HistoryKeyMark>& marks = History_Marks(&history_, c.track);
        ASSERT_EQ(marks.size(), c.marks.size());
        for (size_t i = 0; i < marks.size(); i++) {
            EXPECT_EQ(marks[i].row, c.marks[i].row);
            EXPECT_EQ(marks[i].mark, c.marks[i].mark);
            // Each mark that History_Marks lists must be what History_MarkAt reports at its row.
            EXPECT_EQ(History_MarkAt(&history_, c.track, marks[i].row), c.marks[i].mark);
        }
        // Row 0 is unmarked on every listed track but target:spin, whose one key at 0 is gone.
        EXPECT_EQ(History_MarkAt(&history_, c.track, 0),
                  c.marks.empty() || c.marks[0].row != 0 ? HistorySame : c.marks[0].mark);
    }

    // The committed keys, for the faint curve.
    const std::vector<track_key>* y = History_CommittedKeys(&history_, "cube:camera_y");
    ASSERT_NE(y, nullptr);
    // The committed keys come back as parsed: the comment on row 200 is gone and the spacing is
    // one blank.
    EXPECT_EQ(KeysText(*y), "0 50 linear\n200 55 smooth\n400 60 step\n");
    EXPECT_EQ(History_CommittedKeys(&history_, "cube:fov"), nullptr) << "not in the commit";
    EXPECT_EQ(History_CommittedKeys(&history_, "nothing:here"), nullptr);

    // The next changed key, on one track and on any.
    const struct {
        const char* track;
        int after, next;
    } next[] = {
        {"cube:camera_y", -1, 200}, {"cube:camera_y", 200, 300},
        {"cube:camera_y", 400, -1}, {"cube:camera_x", 0, 400},
        {nullptr, -1, 0},           {nullptr, 0, 100},
        {nullptr, 100, 200},        {nullptr, 400, 500},
        {nullptr, 500, -1},
    };
    // after is exclusive and -1 starts before row 0; with no track every track counts, so the
    // changes at 0, 100, 200, 300, 400 and 500 are reached in turn, and -1 means none is left.
    for (const auto& n : next)
        EXPECT_EQ(History_NextChange(&history_, n.track, n.after), n.next)
            << (n.track ? n.track : "any") << " after " << n.after;

    // From the marks above: added are 300, 100 and 500, so 3; changed are 200 and 400, so 2;
    // removed is camera_x's 400, so 1.
    const HistoryCounts cube = History_Counts(&history_, "cube.txt");
    EXPECT_EQ(cube.added, 3);
    EXPECT_EQ(cube.changed, 2);
    EXPECT_EQ(cube.removed, 1);
    // In the build's order of the files.
    EXPECT_EQ(History_CountsLine(&history_), "target.txt: 0 added, 0 changed, 1 removed; "
                                             "cube.txt: 3 added, 2 changed, 1 removed");

    // The working score made the committed one: nothing differs.
    working.clear();
    // Giving the committed texts as the working ones leaves nothing to mark.
    for (const HistoryFile& file : history_.files) working.push_back(file.text);
    History_Compare(&history_, working);
    EXPECT_EQ(History_NextChange(&history_, nullptr, -1), -1);
    EXPECT_TRUE(History_Marks(&history_, "cube:fov").empty());
    // With no differences the line names the commit by the first seven characters of its id.
    EXPECT_EQ(History_CountsLine(&history_),
              "no key differs from commit " + history_.commit.substr(0, 7));
}

// A file the commit does not have, and one whose committed text does not
// parse: each says why, its keys are not marked nor reverted, a swap plays
// its working keys; the other files go on as usual.
TEST_F(HistoryRepo, AFileNotCommittedOrBrokenHasAReasonOfItsOwn) {
    MakeRepository();
    // target.txt leaves the index, so the second commit lacks it; fog.txt is committed with a key
    // and no [track] line before it, so its committed text fails to parse.
    Git({"rm", "-q", "--cached", "demo/score/target.txt"});
    TestFile_Write(score_ / "fog.txt", "0 1 step\n");
    Git({"add", "demo/score/fog.txt"});
    Git({"commit", "-q", "-m", "target out, fog broken"});
    // The working fog.txt is then empty and target.txt is back with its old text, so both files
    // exist in the work tree.
    TestFile_Write(score_ / "fog.txt", "");
    TestFile_Write(score_ / "target.txt", kCommittedTarget);
    StartScore();
    Open();
    // The comparison is made against the keys the reloader has in force, not against texts handed
    // in.
    History_CompareInForce(&history_);

    std::map<std::string, std::string> reasons;
    for (const HistoryFile& file : history_.files)
        if (!file.committed) reasons[file.name] = file.reason;
    // Only target.txt and fog.txt lack a usable commit; every other file was committed whole.
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons["target.txt"], "target.txt: not in the last commit");
    EXPECT_EQ(reasons["fog.txt"], "fog.txt: the committed text does not parse: fog.txt:1: "
                                  "key before the first [track]");
    EXPECT_TRUE(History_Marks(&history_, "target:spin").empty());
    EXPECT_EQ(History_Marks(&history_, "cube:camera_y").size(), 3u);
    const std::string line = History_CountsLine(&history_);
    EXPECT_NE(line.find("cube.txt: 3 added, 2 changed, 1 removed"), std::string::npos) << line;
    EXPECT_NE(line.find("target.txt: not in the last commit"), std::string::npos) << line;

    // out is seeded so the refused revert can be seen to leave it as it was.
    std::vector<ScoreTrackKeys> out = {{"untouched", {}}};
    std::string message;
    // One track in a file without a usable commit refuses the whole revert, camera_y's part
    // included.
    EXPECT_FALSE(
        History_Revert(&history_, {"cube:camera_y", "target:spin"}, {0, 1000}, &out, &message));
    EXPECT_EQ(message, "revert refused: target.txt: not in the last commit");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].track, "untouched");

    // The swap still goes ahead: the message names the files that keep their working keys, while
    // camera_y plays its committed ones.
    ASSERT_TRUE(History_Swap(&history_, &message)) << message;
    EXPECT_NE(message.find("target.txt, fog.txt: the working keys"), std::string::npos)
        << message << " (in the build's order)";
    EXPECT_EQ(KeysText(InForce("cube:camera_y")), "0 50 linear\n200 55 smooth\n400 60 step\n");
}

// One key of the working file differs from the commit: its revert, written,
// gives back the committed file byte for byte, and its undo the working one.
TEST_F(HistoryRepo, ARevertGivesBackTheCommittedLineAndUndoesExactly) {
    // Working and committed start equal; each case below rewrites cube.txt with exactly one
    // difference.
    MakeRepository(kCommittedCube, kCommittedTarget);
    Open();
    const std::string committed = kCommittedCube;
    // Returns the committed text with the first occurrence of from replaced; a from that is
    // missing fails the test.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = committed;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each replacement keeps the line's columns, as "57.5   " takes the room of "55     ", and the
    // reverted file must equal the committed one byte for byte.
    const struct {
        const char* what;
        std::string working;
        const char* track;
        int row;
        HistoryMark mark;
    } cases[] = {
        {"a value", replaced("200   55     smooth", "200   57.5   smooth"), "cube:camera_y", 200,
         HistoryChanged},
        {"a type", replaced("400   60     step", "400   60     ramp"), "cube:camera_y", 400,
         HistoryChanged},
        {"a negative value, the columns kept",
         replaced("0     -10    linear", "0     -12.25 linear"), "cube:camera_x", 0,
         HistoryChanged},
        {"a key added", replaced("400   60", "300   58     smooth\n400   60"), "cube:camera_y", 300,
         HistoryAdded},
        {"a key removed", replaced("400   10     linear\n", ""), "cube:camera_x", 400,
         HistoryRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pushed time makes the read below take the new text.
        Rewrite(score_ / "cube.txt", c.working);
        StartScore();
        History_CompareInForce(&history_);
        EXPECT_EQ(History_MarkAt(&history_, c.track, c.row), c.mark);
        // With one difference in the whole score, the first change on any track after -1 is that
        // row.
        EXPECT_EQ(History_NextChange(&history_, nullptr, -1), c.row) << "the one difference";

        std::vector<ScoreTrackKeys> out;
        std::string message;
        // The row range is the single row of the case.
        ASSERT_TRUE(History_Revert(&history_, {c.track}, {c.row, c.row}, &out, &message))
            << message;
        EXPECT_EQ(message, "revert to commit " + History_ShortCommit(&history_) + ": " + c.track +
                               " at row " + std::to_string(c.row));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].track, c.track);
        std::string written;
        ScoreError error;
        // Writing the reverted keys into the working text must give the committed text back
        // exactly, comments and spacing included.
        ASSERT_TRUE(ScoreEdit_SetKeys(c.working, c.track, out[0].keys, &written, &error));
        EXPECT_EQ(written, committed);

        // Written as the editor writes, one step of the history.
        ASSERT_TRUE(ScoreReload_Edit(out, c.row, &message)) << message;
        // The edit above wrote the file and was recorded as one step, which the undo below takes
        // back.
        EXPECT_EQ(TestFile_Read(score_ / "cube.txt"), committed);
        History_CompareInForce(&history_);
        EXPECT_EQ(History_NextChange(&history_, nullptr, -1), -1);
        // A second revert of the same row finds no difference and is refused.
        EXPECT_FALSE(History_Revert(&history_, {c.track}, {c.row, c.row}, &out, &message));
        EXPECT_EQ(message, std::string("nothing to revert: ") + c.track + " at row " +
                               std::to_string(c.row) + " as committed");
        // Undo writes the working text back byte for byte, and the row's mark returns.
        ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
        EXPECT_EQ(TestFile_Read(score_ / "cube.txt"), c.working);
        History_CompareInForce(&history_);
        EXPECT_EQ(History_MarkAt(&history_, c.track, c.row), c.mark);
    }
}

// A block of rows by tracks: only the keys on its rows come back, each file
// of its tracks one edit.
TEST_F(HistoryRepo, ARevertOfABlockTakesOnlyItsRows) {
    MakeRepository();
    StartScore();
    Open();
    History_CompareInForce(&history_);
    std::vector<ScoreTrackKeys> out;
    std::string message;
    // Rows 250 to 450 on three tracks: camera_y's 300 goes and its 400 turns back to step, while
    // 200, outside the rows, keeps 57.5; camera_x gets 400 back; cube:fov's keys at 100 and 500
    // lie outside, so it gets no entry.
    ASSERT_TRUE(History_Revert(&history_, {"cube:camera_y", "cube:camera_x", "cube:fov"},
                               {250, 450}, &out, &message))
        << message;
    EXPECT_EQ(message,
              "revert to commit " + History_ShortCommit(&history_) + ": 3 tracks on rows 250-450");
    ASSERT_EQ(out.size(), 2u) << "cube:fov has no key on the rows";
    EXPECT_EQ(out[0].track, "cube:camera_y");
    EXPECT_EQ(KeysText(out[0].keys), "0 50 linear\n200 57.5 smooth\n400 60 step\n");
    EXPECT_EQ(out[1].track, "cube:camera_x");
    EXPECT_EQ(KeysText(out[1].keys), "0 -10 linear\n400 10 linear\n");
    // Both tracks live in cube.txt, so this is a single edit.
    ASSERT_TRUE(ScoreReload_Edit(out, 250, &message)) << message;
    History_CompareInForce(&history_);
    // Only camera_y's 200, left outside the block, still differs; cube:fov keeps both its added
    // keys.
    EXPECT_EQ(History_Marks(&history_, "cube:camera_y").size(), 1u);
    EXPECT_EQ(History_MarkAt(&history_, "cube:camera_y", 200), HistoryChanged) << "off the rows";
    EXPECT_TRUE(History_Marks(&history_, "cube:camera_x").empty());
    EXPECT_EQ(History_Marks(&history_, "cube:fov").size(), 2u);

    // A track of another file: its own edit.
    ASSERT_TRUE(History_Revert(&history_, {"target:spin"}, {0, 0}, &out, &message)) << message;
    // target:spin is in target.txt, so its revert is a second, separate edit.
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(ScoreReload_Edit(out, 0, &message)) << message;
    History_CompareInForce(&history_);
    EXPECT_TRUE(History_Marks(&history_, "target:spin").empty());

    // Two undos, newest first, give back both files as they were, target.txt empty.
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    ASSERT_TRUE(ScoreReload_Undo(&message)) << message;
    EXPECT_EQ(TestFile_Read(score_ / "cube.txt"), kWorkingCube);
    EXPECT_EQ(TestFile_Read(score_ / "target.txt"), "");
}

// The committed score plays and the working one comes back exactly; no file
// is written, and nothing can be while the committed score plays.
TEST_F(HistoryRepo, TheSwapLeavesTheFilesAndGivesBackTheWorkingKeys) {
    MakeRepository();
    StartScore();
    Open();
    History_CompareInForce(&history_);
    // Every path under the root with its mode, time and bytes, .git included, to show the swap
    // writes nothing.
    const std::map<std::string, std::string> before = Snapshot(root_);
    // camera_z is in neither cube text; its keys in force are kept too, to check they come back
    // unchanged.
    const char* const tracks[] = {"cube:camera_y", "cube:camera_x", "cube:camera_z"};
    std::vector<std::vector<track_key>> working;
    for (const char* t : tracks) working.push_back(InForce(t));
    // The reload's warnings, which must be the same once the working score plays again.
    const std::vector<std::string> warnings = ScoreReload_Warnings();

    std::string message;
    // The first toggle swaps the committed score in.
    ASSERT_TRUE(History_ToggleSwap(&history_, &message)) << message;
    EXPECT_EQ(message, "commit " + History_ShortCommit(&history_) + " plays");
    EXPECT_TRUE(ScoreReload_Swapped());
    EXPECT_EQ(KeysText(InForce("cube:camera_y")), "0 50 linear\n200 55 smooth\n400 60 step\n");
    EXPECT_EQ(KeysText(InForce("cube:camera_x")), "0 -10 linear\n400 10 linear\n");

    // Refused while it plays: an edit, an undo, a revert.
    std::vector<ScoreTrackKeys> out;
    // Edit, undo and revert are each refused while swapped; the edit and revert messages are
    // checked.
    EXPECT_FALSE(ScoreReload_Edit({{"cube:camera_y", {{0, 1.0f, KEY_STEP}}}}, 0, &message));
    EXPECT_EQ(message, "edit refused: the working score is swapped out; swap back first");
    EXPECT_FALSE(ScoreReload_Undo(&message));
    EXPECT_FALSE(History_Revert(&history_, {"cube:camera_y"}, {200, 200}, &out, &message));
    EXPECT_EQ(message, "revert refused: the committed score plays; swap back first");
    // The marks are still the working score's.
    History_CompareInForce(&history_);
    // The marks stay the working score's: its first change is target:spin's removed key at row 0.
    EXPECT_EQ(History_NextChange(&history_, nullptr, -1), 0);
    EXPECT_EQ(Snapshot(root_), before);

    ASSERT_TRUE(History_ToggleSwap(&history_, &message));
    EXPECT_EQ(message, "the working score plays");
    EXPECT_FALSE(ScoreReload_Swapped());
    for (size_t i = 0; i < working.size(); i++) {
        SCOPED_TRACE(tracks[i]);
        const std::vector<track_key> now = InForce(tracks[i]);
        ASSERT_EQ(now.size(), working[i].size());
        // Compared as raw bytes over each key's whole size, so every field, float bits included,
        // must come back as it was.
        EXPECT_EQ(memcmp(now.data(), working[i].data(), now.size() * sizeof(track_key)), 0);
    }
    EXPECT_EQ(ScoreReload_Warnings(), warnings);
    // A swap back that was asked for does not raise the swap-ended flag.
    EXPECT_FALSE(ScoreReload_SwapEnded()) << "a swap back asked for is no news";
    EXPECT_EQ(Snapshot(root_), before);
}

// A change to the files seen while the committed score plays ends the swap
// and says so: the changed score plays when it parses, else the working
// score last read.
TEST_F(HistoryRepo, AReadWhileSwappedSwapsBackAndSaysSo) {
    MakeRepository();
    StartScore();
    Open();
    std::string message;
    ASSERT_TRUE(History_Swap(&history_, &message)) << message;
    std::string cube = kWorkingCube;
    // The eight characters "0     50" become "0     51", changing camera_y's key at row 0 from 50
    // to 51.
    cube.replace(cube.find("0     50"), 8, "0     51");
    Rewrite(score_ / "cube.txt", cube);
    // One second later on the reloader's clock, the rewritten file is read.
    EXPECT_EQ(ScoreReload_Update(now_ += 1.0), ScoreReloadRead);
    EXPECT_FALSE(ScoreReload_Swapped());
    EXPECT_TRUE(ScoreReload_SwapEnded());
    // SwapEnded reports the end once and is false on the next call.
    EXPECT_FALSE(ScoreReload_SwapEnded()) << "said once";
    EXPECT_EQ(KeysText(InForce("cube:camera_y")), KeysText(Parsed(cube, "cube:camera_y")));

    ASSERT_TRUE(History_Swap(&history_, &message)) << message;
    // "fifty" is not a number, so this read fails.
    Rewrite(score_ / "cube.txt", "[cube:camera_y]\n0 fifty linear\n");
    EXPECT_EQ(ScoreReload_Update(now_ += 1.0), ScoreReloadFailed);
    EXPECT_FALSE(ScoreReload_Swapped());
    EXPECT_TRUE(ScoreReload_SwapEnded());
    // The failed read still ends the swap; the score last read, with 51 at row 0, keeps playing.
    EXPECT_EQ(KeysText(InForce("cube:camera_y")), KeysText(Parsed(cube, "cube:camera_y")));
    EXPECT_NE(ScoreReload_Error(), "");
}

// Outside a work tree, without git, before the first commit: every function
// says so or gives nothing, and nothing changes.
TEST_F(HistoryRepo, OutsideARepositoryEveryFunctionSaysSo) {
    // Each case builds its repository state anew; dir is where History_Open is pointed, under the
    // temporary root.
    const struct {
        const char* what;
        bool init, commit;
        const char* git;
        const char* dir; // under the temporary folder
        HistoryState state;
        const char* reason; // a part of it
    } cases[] = {
        {"a folder in no repository", false, false, kHistoryGit, "demo/score", HistoryOutside,
         "is not in a git work tree"},
        {"a folder that is not there", false, false, kHistoryGit, "nothing", HistoryOutside,
         "is not in a git work tree"},
        {"the repository's own folder", true, true, kHistoryGit, ".git", HistoryOutside,
         "is not in a git work tree"},
        {"no commit yet", true, false, kHistoryGit, "demo/score", HistoryNoCommit,
         "has no commit yet"},
        {"no git", true, true, "/nonexistent/git", "demo/score", HistoryNoGit,
         "cannot run /nonexistent/git: No such file or directory"},
    };
    // The working score is written and read once, before any case; only .git is remade for each
    // case.
    WriteScore(kWorkingCube, "");
    StartScore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing .git leaves no repository at all, the starting point of every case.
        fs::remove_all(root_ / ".git");
        if (c.init) Git({"init", "-q"});
        if (c.commit) {
            // The identity is given on the command line, since this repository was given no user
            // settings.
            Git({"-c", "user.name=T", "-c", "user.email=t@example.invalid", "commit", "-q",
                 "--allow-empty", "-m", "empty"});
        }
        const std::map<std::string, std::string> before = Snapshot(root_);
        // Kept to show the keys in force do not change during the case.
        const std::vector<track_key> inForce = InForce("cube:camera_y");

        History h;
        // c.git names the program History_Open runs, so a missing path gives HistoryNoGit.
        EXPECT_FALSE(History_Open(&h, (root_ / c.dir).string(), ScoreReload_FileNames(), c.git));
        EXPECT_EQ(h.state, c.state);
        EXPECT_FALSE(History_Ready(&h));
        // rfind from position 0 checks that the reason starts with "no history: ".
        EXPECT_EQ(h.reason.rfind("no history: ", 0), 0u) << h.reason;
        EXPECT_NE(h.reason.find(c.reason), std::string::npos) << h.reason;

        // Each query on a History that did not open gives nothing, and each action below fails
        // with the open's own reason.
        History_CompareInForce(&h);
        History_Compare(&h, {kWorkingCube});
        EXPECT_EQ(History_CommittedKeys(&h, "cube:camera_y"), nullptr);
        EXPECT_TRUE(History_Marks(&h, "cube:camera_y").empty());
        EXPECT_EQ(History_MarkAt(&h, "cube:camera_y", 0), HistorySame);
        EXPECT_EQ(History_NextChange(&h, nullptr, -1), -1);
        EXPECT_EQ(History_NextChange(&h, "cube:camera_y", -1), -1);
        EXPECT_EQ(History_Counts(&h, "cube.txt").added, 0);
        EXPECT_EQ(History_CountsLine(&h), h.reason);
        EXPECT_EQ(History_ShortCommit(&h), "");
        std::vector<ScoreTrackKeys> out = {{"untouched", {}}};
        std::string message;
        EXPECT_FALSE(History_Revert(&h, {"cube:camera_y"}, {0, 1000}, &out, &message));
        EXPECT_EQ(message, h.reason);
        EXPECT_EQ(out.size(), 1u);
        EXPECT_FALSE(History_Swap(&h, &message));
        EXPECT_EQ(message, h.reason);
        EXPECT_FALSE(History_ToggleSwap(&h, &message));
        EXPECT_EQ(message, h.reason);
        // The refused swaps leave the working score in force.
        EXPECT_FALSE(ScoreReload_Swapped());

        EXPECT_EQ(KeysText(InForce("cube:camera_y")), KeysText(inForce));
        EXPECT_EQ(Snapshot(root_), before);
    }
}

// A whole session of the history's functions leaves every file of the
// repository as it was: the work tree, and under .git the index (which holds
// a staged change the working file has gone past), refs, objects and logs.
TEST_F(HistoryRepo, ASessionLeavesTheRepositoryByteIdentical) {
    MakeRepository();
    // Staging the working cube.txt and then writing it again leaves the index holding a change the
    // file has gone past.
    Git({"add", "demo/score/cube.txt"});
    std::string cube = kWorkingCube;
    cube += "\n[cube:camera_z]\n0 1 step\n";
    TestFile_Write(score_ / "cube.txt", cube);
    const std::map<std::string, std::string> before = Snapshot(root_);
    // The index must exist for its bytes and time to be part of the check.
    ASSERT_NE(before.count(".git/index"), 0u);

    StartScore();
    // Two passes, the second reopening the same History after a whole first session.
    for (int pass = 0; pass < 2; pass++) {
        Open();
        History_CompareInForce(&history_);
        EXPECT_NE(History_NextChange(&history_, nullptr, -1), -1);
        EXPECT_NE(History_CommittedKeys(&history_, "cube:camera_y"), nullptr);
        EXPECT_EQ(History_MarkAt(&history_, "cube:camera_y", 200), HistoryChanged);
        EXPECT_FALSE(History_CountsLine(&history_).empty());
        std::vector<ScoreTrackKeys> out;
        std::string message;
        // The revert's keys are only returned, never written, so no file changes.
        EXPECT_TRUE(History_Revert(&history_, {"cube:camera_y", "cube:camera_z"}, {0, 1000}, &out,
                                   &message))
            << message;
        // Swapping the committed score in and the working one back.
        EXPECT_TRUE(History_ToggleSwap(&history_, &message)) << message;
        EXPECT_TRUE(History_ToggleSwap(&history_, &message)) << message;
    }
    // The reloader is stopped before the second snapshot is taken.
    ScoreReload_Stop();
    const std::map<std::string, std::string> after = Snapshot(root_);
    EXPECT_EQ(after.size(), before.size());
    // Each path of the first snapshot is looked up in the second, so a failure names the path
    // whose kind, time or bytes changed.
    for (const auto& file : before) {
        const auto found = after.find(file.first);
        EXPECT_TRUE(found != after.end() && found->second == file.second) << file.first;
    }
}

} // namespace
