// Score edits: one track's key lines changed in a score's text with every
// other byte kept, values that read back exactly, the editor's key
// operations, and undo and redo giving back the bytes.
#include "score_edit.h"

#include "rocket/score.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small score with comments, a blank line, a key written with a comment,
// and aligned and unaligned columns.
const char* const kScore = "# the camera\n"
                           "\n"
                           "[cube:camera_y]\n"
                           "# rises with the title\n"
                           "0     120    smooth\n"
                           "96    40     linear   # the map\n"
                           "400   -27    ramp\n"
                           "\n"
                           "[cube:camera_x]\n"
                           "0 -50.50 step\n"
                           "  # nothing after\n";

// Every read-back in this file goes through the parser's view of the text, not through the
// editor's own keys.
std::vector<track_key> KeysOf(const std::string& text, const std::string& track) {
    return TestScore_Keys(text, track);
}

// The text with one line replaced ("" removes it) or, for `insertAfter`,
// a line inserted after the one that starts with it.
std::string WithLine(const std::string& text, const std::string& old, const std::string& now) {
    // Only the first match is replaced. Cases insert a line by replacing a line with itself plus
    // the new one.
    const size_t at = text.find(old);
    EXPECT_NE(at, std::string::npos) << old;
    return text.substr(0, at) + now + text.substr(at + old.size());
}

// Every case starts from the same original score, and its result is parsed back and compared with
// the keys given. Values are compared with memcmp, so −0 and 0 or any rounding would show.
TEST(ScoreEdit, EachEditChangesOnlyItsKeyLine) {
    const std::string score = kScore;
    const std::vector<track_key> y = KeysOf(score, "cube:camera_y");
    struct Case {
        const char* what;
        std::string track;
        std::vector<track_key> keys;
        std::string expected;
    } cases[] = {
        {"a value replaced keeps columns and comment", "cube:camera_y",
         ScoreEdit_PutKey(y, 96, 42.25f),
         WithLine(score, "96    40     linear   # the map\n", "96    42.25  linear   # the map\n")},
        {"a longer value pushes the type on", "cube:camera_y",
         ScoreEdit_PutKey(y, 400, -123456.79f),
         WithLine(score, "400   -27    ramp\n", "400   -123456.79 ramp\n")},
        {"a key between two takes the type before and the columns of the line before",
         "cube:camera_y", ScoreEdit_PutKey(y, 200, 7.0f),
         WithLine(score, "400   -27    ramp\n", "200   7      linear\n400   -27    ramp\n")},
        {"a key before the first goes above it, linear", "cube:camera_x",
         ScoreEdit_PutKey(KeysOf(score, "cube:camera_x"), -16, 1.0f),
         WithLine(score, "0 -50.50 step\n", "-16 1 linear\n0 -50.50 step\n")},
        {"a key after the last goes below it", "cube:camera_x",
         ScoreEdit_PutKey(KeysOf(score, "cube:camera_x"), 16, 0.1f),
         WithLine(score, "0 -50.50 step\n", "0 -50.50 step\n16 0.1 step\n")},
        {"a key removed takes its line with it", "cube:camera_y",
         [&] {
             // Built in place by an immediately called lambda, so the case table can hold a key
             // list after a removal.
             std::vector<track_key> k = y;
             ScoreEdit_RemoveKey(&k, 96);
             return k;
         }(),
         WithLine(score, "96    40     linear   # the map\n", "")},
        {"a type changed", "cube:camera_y",
         [&] {
             std::vector<track_key> k = y;
             // Row 0 is camera_y's smooth key, and smooth cycles to ramp. The line keeps its
             // widths because "ramp" and "smooth" sit in the last column.
             ScoreEdit_CycleType(&k, 0);
             return k;
         }(),
         WithLine(score, "0     120    smooth\n", "0     120    ramp\n")},
        {"a value written another way stays as written", "cube:camera_x",
         [&] {
             std::vector<track_key> k = KeysOf(score, "cube:camera_x");
             // Step cycles to linear. The value's written form "-50.50" stays because only the
             // type changed.
             ScoreEdit_CycleType(&k, 0);
             return k;
         }(),
         WithLine(score, "0 -50.50 step\n", "0 -50.50 linear\n")},
        {"a missing track's section at the end",
         "cube:camera_z",
         {{0, 3.0f, KEY_STEP}, {32, -1e-7f, KEY_SMOOTH}},
         score + "\n[cube:camera_z]\n0 3 step\n32 -1e-07 smooth\n"},
        {"the same keys change nothing", "cube:camera_y", y, score},
    };
    for (const Case& c : cases) {
        std::string out;
        ScoreError error;
        // Whatever the edit, the result must parse back to exactly these keys.
        ASSERT_TRUE(ScoreEdit_SetKeys(score, c.track, c.keys, &out, &error)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
        const std::vector<track_key> back = KeysOf(out, c.track);
        ASSERT_EQ(back.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < back.size(); i++) {
            EXPECT_EQ(back[i].row, c.keys[i].row) << c.what;
            EXPECT_EQ(memcmp(&back[i].value, &c.keys[i].value, sizeof(float)), 0) << c.what;
            EXPECT_EQ(back[i].type, c.keys[i].type) << c.what;
        }
    }
}

TEST(ScoreEdit, LineEndsAndALastLineWithoutOne) {
    // The new key's line takes the file's "\r\n" ending and goes right after the last key, before
    // the trailing comment.
    const std::string crlf = "[a]\r\n0 1 step\r\n# end\r\n";
    std::string out;
    ScoreError error;
    ASSERT_TRUE(ScoreEdit_SetKeys(crlf, "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out, &error));
    EXPECT_EQ(out, "[a]\r\n0 1 step\r\n4 2 step\r\n# end\r\n");
    // The last line had no ending: it gets one, and the added line ends with "\n", the ending used
    // when the text shows none.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0 1 step", "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out,
                                  &error));
    EXPECT_EQ(out, "[a]\n0 1 step\n4 2 step\n");
    // Words apart by any blank the parser takes: a vertical tab, a form feed.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0\f1 step\v# c\n", "a",
                                  {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out, &error));
    // The form feed and vertical tab stay as they were; only the new key's line is added, after
    // the comment.
    EXPECT_EQ(out, "[a]\n0\f1 step\v# c\n4 2 step\n");
    // A "\r" without a "\n" after it ends no line: the key after it needs one.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0 1 step\r", "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}},
                                  &out, &error));
    // The lone "\r" stays on the line it ends, and a "\n" is added after it to start the new key's
    // line.
    EXPECT_EQ(out, "[a]\n0 1 step\r\n4 2 step\n");
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]", "a", {{4, 2, KEY_RAMP}}, &out, &error));
    EXPECT_EQ(out, "[a]\n4 2 ramp\n");
    // An empty key list on a header with no ending leaves the text as it is.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]", "a", {}, &out, &error));
    EXPECT_EQ(out, "[a]") << "no key, no line end added";
    // From an empty text a new section starts at the very beginning, with no blank line before it.
    ASSERT_TRUE(ScoreEdit_SetKeys("", "b", {{0, 5, KEY_STEP}}, &out, &error));
    EXPECT_EQ(out, "[b]\n0 5 step\n");
}

TEST(ScoreEdit, ATextThatDoesNotParseOrKeysItCannotHoldAreRefused) {
    const struct {
        const char* text;
        std::vector<track_key> keys;
        int line;
        const char* message;
    } cases[] = {
        {"[a]\n0 1 stop\n", {}, 2, "the type is not step, linear, smooth or ramp"},
        {"[a]\n",
         {{5, 1, KEY_STEP}, {5, 2, KEY_STEP}},
         0,
         "key 1 (row 5): rows must rise from key to key"},
        {"[a]\n", {{5, INFINITY, KEY_STEP}}, 0, "key 0 (row 5): the value is not a number"},
        {"[a]\n",
         {{5, 1, (key_type)4}},
         0,
         "key 0 (row 5): the type is not step, linear, smooth or ramp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string out = "untouched";
        ScoreError error;
        EXPECT_FALSE(ScoreEdit_SetKeys(c.text, "a", c.keys, &out, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_STREQ(error.message, c.message);
        EXPECT_EQ(out, "untouched");
    }
}

TEST(ScoreEdit, ValuesReadBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1e-7f, "1e-07"},
        {123456.79f, "123456.79"},
        {-0.0f, "-0"},
        {3.4e38f, "3.4e+38"},
        {0.1f, "0.1"},
        {-27.0f, "-27"},
        {16777217.0f, "16777216"},
        {1.4e-45f, "1e-45"},
        {0.3f, "0.3"},
    };
    for (const Case& c : cases) {
        const std::string text = ScoreEdit_ValueText(c.value);
        EXPECT_EQ(text, c.text);
        const float back = strtof(text.c_str(), nullptr);
        EXPECT_EQ(memcmp(&back, &c.value, sizeof back), 0) << text;
    }
}

TEST(ScoreEdit, KeyOperations) {
    const std::vector<track_key> keys = {{0, 1, KEY_SMOOTH}, {16, 2, KEY_RAMP}};
    // New keys take the type before them, linear with none; old ones keep theirs.
    std::vector<track_key> k = ScoreEdit_PutKey(keys, 8, 5);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[1].type, KEY_SMOOTH);
    EXPECT_EQ(ScoreEdit_PutKey(keys, -4, 5)[0].type, KEY_LINEAR);
    EXPECT_EQ(ScoreEdit_PutKey(keys, 32, 5)[2].type, KEY_RAMP);
    // Putting a key on a row that already has one replaces its value and keeps its type (ramp), so
    // the count stays at 2.
    k = ScoreEdit_PutKey(keys, 16, 9);
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1].value, 9.0f);
    EXPECT_EQ(k[1].type, KEY_RAMP);
    EXPECT_EQ(ScoreEdit_PutKey({}, 3, 1)[0].type, KEY_LINEAR);

    k = keys;
    // Removal needs a key on exactly that row; row 8 has none, so nothing changes.
    EXPECT_FALSE(ScoreEdit_RemoveKey(&k, 8));
    EXPECT_TRUE(ScoreEdit_RemoveKey(&k, 16));
    EXPECT_EQ(k.size(), 1u);

    // The key at the row, or the one before; ramp wraps to step.
    k = keys;
    // Row 20 has no key, so the ramp key on 16 is cycled, wrapping to step.
    EXPECT_TRUE(ScoreEdit_CycleType(&k, 20));
    EXPECT_EQ(k[1].type, KEY_STEP);
    // Row 15 falls back to the smooth key on row 0, which cycles to ramp.
    EXPECT_TRUE(ScoreEdit_CycleType(&k, 15));
    EXPECT_EQ(k[0].type, KEY_RAMP);
    // No key exists at or before row −1, so nothing is cycled.
    EXPECT_FALSE(ScoreEdit_CycleType(&k, -1));
    // A name with a colon maps to the text before the colon plus ".txt"; a name without one uses
    // the whole name.
    EXPECT_EQ(ScoreEdit_FileOf("cube:camera_x"), "cube.txt");
    EXPECT_EQ(ScoreEdit_FileOf("scene"), "scene.txt");
}

// Several tracks of one text set at once, from the text's parse: the same
// bytes as setting them one after the other, new tracks at the end in the
// order given.
TEST(ScoreEdit, SeveralTracksAtOnceAsOneAfterTheOther) {
    // Setting several tracks at once from an existing parse and layout must match chaining SetKeys
    // one track at a time.
    const std::string score = kScore;
    std::vector<ScoreTrack> parsed;
    ScoreLayout layout;
    ScoreError error;
    ASSERT_TRUE(Score_Parse(score.data(), score.size(), &parsed, &error, &layout));
    const std::vector<track_key> y = KeysOf(score, "cube:camera_y");
    // cube:new is given twice. Chained, the second entry replaces the first's keys, so the
    // combined call must keep only its row-8 key too.
    const std::vector<ScoreTrackKeys> edits = {
        {"cube:camera_x", ScoreEdit_PutKey(KeysOf(score, "cube:camera_x"), 16, 2.0f)},
        {"cube:new", {{4, 1.0f, KEY_STEP}}},
        {"cube:camera_y", ScoreEdit_PutKey(y, 200, 7.0f)},
        {"cube:camera_z", {{0, 3.0f, KEY_RAMP}}},
        {"cube:new", {{8, 2.0f, KEY_LINEAR}}},
    };
    std::string expected = score, next;
    for (const ScoreTrackKeys& edit : edits) {
        ASSERT_TRUE(ScoreEdit_SetKeys(expected, edit.track, edit.keys, &next, &error));
        expected = next;
    }
    std::vector<const ScoreTrackKeys*> all;
    for (const ScoreTrackKeys& edit : edits) all.push_back(&edit);
    std::string out;
    // The tracks are passed as pointers, so a refused track can be mixed with good ones, as below.
    ASSERT_TRUE(ScoreEdit_SetTracks(score, parsed.data(), layout, all, &out, &error));
    EXPECT_EQ(out, expected);
    EXPECT_LT(out.find("[cube:new]"), out.find("[cube:camera_z]")) << "in the order given";

    // Keys it cannot hold: refused, the track named when several are given.
    const ScoreTrackKeys bad = {"cube:camera_y", {{5, 1, KEY_STEP}, {5, 2, KEY_STEP}}};
    out = "untouched";
    // The first track is fine and the second is refused, yet nothing is written: out keeps its
    // seed. The message is prefixed with the track's name.
    EXPECT_FALSE(ScoreEdit_SetTracks(score, parsed.data(), layout, {all[0], &bad}, &out, &error));
    EXPECT_STREQ(error.message, "cube:camera_y: key 1 (row 5): rows must rise from key to key");
    EXPECT_EQ(out, "untouched");
}

// The writer's texts parsed again from the lines that changed
// (Score_ParseChange, then Score_TakeChange into the old parse) read as the
// whole text does, tracks and layout; a change it does not take that way is
// left to a whole parse.
TEST(ScoreEdit, AChangeParsedFromItsLinesReadsAsTheWholeText) {
    // Each case parses its text both whole and from the changed span applied to the old parse.
    // When the change is taken, the two results must agree on keys, line offsets, word offsets and
    // line end.
    const std::string score = kScore;
    const std::vector<track_key> y = KeysOf(score, "cube:camera_y");
    std::vector<ScoreTrack> was;
    ScoreLayout wasLayout;
    ScoreError error;
    ASSERT_TRUE(Score_Parse(score.data(), score.size(), &was, &error, &wasLayout));
    struct Case {
        const char* what;
        std::string text;
        bool taken; // parsed from the change, or left to a whole parse
    } cases[] = {
        {"a value", WithLine(score, "40     linear", "41     linear"), true},
        {"a key added", WithLine(score, "400   -27    ramp\n", "400   -27    ramp\n500 1 step\n"),
         true},
        {"a key taken out", WithLine(score, "96    40     linear   # the map\n", ""), true},
        {"the last track's key and the comment after it",
         WithLine(score, "0 -50.50 step\n  # nothing after\n", "0 -5 step\n8 1 step"), true},
        {"keys of two tracks",
         WithLine(score, "ramp\n\n[cube:camera_x]\n0 -50.50", "step\n\n[cube:camera_x]\n0 -50"),
         false},
        {"a comment above the first track", WithLine(score, "# the camera", "# the camera!"), true},
        {"the first line's end", WithLine(score, "# the camera\n", "# the camera\r\n"), true},
        {"a track's name", WithLine(score, "[cube:camera_x]", "[cube:camera_w]"), false},
        {"a new track", WithLine(score, "  # nothing after\n", "[a]\n0 1 step\n"), false},
        {"a key before the first track", WithLine(score, "# the camera", "0 1 step"), false},
        {"a line that does not parse", WithLine(score, "40     linear", "40     lineal"), false},
        {"a key out of order with the one after",
         WithLine(score, "96    40     linear", "500    40     linear"), false},
        {"a key out of order with the one before", WithLine(score, "96    40", "0    40"), false},
        {"nothing", score, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScoreTrack> whole;
        ScoreLayout wholeLayout;
        const bool parses = Score_Parse(c.text.data(), c.text.size(), &whole, &error, &wholeLayout);
        // The span covers the bytes between the two texts' common start and common end.
        const ScoreChange change = ScoreEdit_SpanOf(score, c.text);
        ScoreReparse reparse;
        const bool taken = Score_ParseChange(c.text.data(), c.text.size(), change, was.data(),
                                             wasLayout, &reparse);
        EXPECT_EQ(taken, c.taken);
        // A change that is not taken has nothing to compare; the whole parse stays the way to read
        // that text.
        if (!taken) continue;
        std::vector<ScoreTrack> fromChange = was;
        ScoreLayout changeLayout = wasLayout;
        Score_TakeChange(reparse, fromChange.data(), &changeLayout);
        // A change that is taken must come from a text that parses whole.
        ASSERT_TRUE(parses) << error.message;
        ASSERT_EQ(fromChange.size(), whole.size());
        EXPECT_STREQ(changeLayout.lineEnd, wholeLayout.lineEnd);
        for (size_t t = 0; t < whole.size(); t++) {
            EXPECT_EQ(fromChange[t].name, whole[t].name);
            ASSERT_EQ(fromChange[t].keys.size(), whole[t].keys.size());
            for (size_t k = 0; k < whole[t].keys.size(); k++) {
                EXPECT_EQ(fromChange[t].keys[k].row, whole[t].keys[k].row);
                EXPECT_EQ(fromChange[t].keys[k].value, whole[t].keys[k].value);
                EXPECT_EQ(fromChange[t].keys[k].type, whole[t].keys[k].type);
            }
            const ScoreTrackLines &a = changeLayout.tracks[t], &b = wholeLayout.tracks[t];
            EXPECT_EQ(a.header.start, b.header.start);
            ASSERT_EQ(a.keys.size(), b.keys.size());
            for (size_t k = 0; k < b.keys.size(); k++) {
                EXPECT_EQ(a.keys[k].line.start, b.keys[k].line.start);
                EXPECT_EQ(a.keys[k].line.length, b.keys[k].line.length);
                EXPECT_EQ(a.keys[k].line.ending, b.keys[k].line.ending);
                // Each key line has three words: row, value and type. Their offsets and lengths
                // must match the whole parse's.
                for (int w = 0; w < 3; w++) {
                    EXPECT_EQ(a.keys[k].word[w], b.keys[k].word[w]);
                    EXPECT_EQ(a.keys[k].wordLength[w], b.keys[k].wordLength[w]);
                }
            }
        }
    }
}

// A change keeps only the bytes between the texts' common start and end, and
// gives either text back whole from the other.
TEST(ScoreEdit, AChangeHoldsTheMiddleAndGivesBackEitherText) {
    // at is the length of the common start. removed and added are the bytes between it and the
    // common end, taken from what is left after the start. For example, "…8 2 step" to "…8 3 step"
    // shares 11 bytes ("0 1 step\n8 ") and differs by one byte.
    const struct {
        const char* before;
        const char* after;
        size_t at;
        const char* removed;
        const char* added;
    } cases[] = {
        {"0 1 step\n8 2 step\n", "0 1 step\n8 3 step\n", 11, "2", "3"},
        {"[a]\n0 1 step\n", "[a]\n0 1 step\n4 1 step\n", 13, "", "4 1 step\n"},
        {"[a]\n0 1 step\n4 1 step\n", "[a]\n4 1 step\n", 4, "0 1 step\n", ""},
        // Runs of one byte: the common start is taken first, the end within
        // what is left.
        {"aaaa", "aaaaaa", 4, "", "aa"},
        {"aaaaaa", "aa", 2, "aaaa", ""},
        {"", "[a]\n", 0, "", "[a]\n"},
        {"same", "same", 4, "", ""},
        {"abc", "xyz", 0, "abc", "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const ScoreEditChange change = ScoreEdit_Change("cube.txt", c.before, c.after);
        EXPECT_EQ(change.at, c.at);
        EXPECT_EQ(change.before, c.removed);
        EXPECT_EQ(change.after, c.added);
        std::string out;
        // true applies the change backwards (after→before, the undo direction); false applies it
        // forwards.
        ASSERT_TRUE(ScoreEdit_Apply(c.after, change, true, &out));
        EXPECT_EQ(out, c.before);
        ASSERT_TRUE(ScoreEdit_Apply(c.before, change, false, &out));
        EXPECT_EQ(out, c.after);
    }
    // A text without the change's bytes where it says is refused.
    const ScoreEditChange change = ScoreEdit_Change("cube.txt", "0 1 step\n", "0 2 step\n");
    std::string out = "untouched";
    // Undoing expects the added bytes at position 2. The first text has "3" there and the second
    // is too short, so both are refused and out keeps its seed.
    EXPECT_FALSE(ScoreEdit_Apply("0 3 step\n", change, true, &out));
    EXPECT_FALSE(ScoreEdit_Apply("0 ", change, true, &out));
    EXPECT_EQ(out, "untouched");

    // One key set in a track of 10 000 keys: the step holds its line, not
    // the file.
    std::string big = "[a]\n";
    // 10 000 keys on rows 0, 4, …, 39996. Row 20001 falls between 20000 and 20004, so the change
    // is one inserted line.
    for (int row = 0; row < 40000; row += 4) big += std::to_string(row) + "  0.5  linear\n";
    std::string edited;
    ScoreError error;
    ASSERT_TRUE(ScoreEdit_SetKeys(big, "a", ScoreEdit_PutKey(KeysOf(big, "a"), 20001, 3.0f),
                                  &edited, &error));
    ScoreEditHistory history;
    // A step holds the file changes, the track and the row. The byte count shows the step keeps
    // only the changed middle, not the whole text.
    ScoreEditHistory_Push(&history, {{ScoreEdit_Change("a.txt", big, edited)}, "a", 20001});
    EXPECT_LT(ScoreEditHistory_Bytes(&history), 256u) << "of a " << big.size() << "-byte file";
}

TEST(ScoreEdit, HistoryUndoesAndRedoesInOrderAndForgetsTheOldest) {
    // Step i turns the text str(i) into str(i + 1), so each undo must give back exactly str(i).
    auto stepOf = [](int i) {
        return ScoreEditStep{
            {ScoreEdit_Change("cube.txt", std::to_string(i), std::to_string(i + 1))},
            "cube:camera_y",
            i};
    };
    ScoreEditHistory history;
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history), nullptr);
    // Ten more steps than the limit are pushed, and the ten oldest (rows 0 to 9) are forgotten.
    for (int i = 0; i < kScoreEditHistory + 10; i++) ScoreEditHistory_Push(&history, stepOf(i));
    ASSERT_EQ(history.undo.size(), (size_t)kScoreEditHistory);
    std::string text = std::to_string(kScoreEditHistory + 10);
    for (int i = kScoreEditHistory + 9; i >= 10; i--) {
        // ToUndo only looks at the step. Undone moves it to the redo side after the caller has
        // applied it, so the order is look, apply, then mark.
        const ScoreEditStep* step = ScoreEditHistory_ToUndo(&history);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->row, i);
        ASSERT_TRUE(ScoreEdit_Apply(text, step->files[0], true, &text));
        EXPECT_EQ(text, std::to_string(i));
        ScoreEditHistory_Undone(&history);
    }
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history), nullptr);
    // Redo replays the last step undone (row 10), turning "10" back into "11". Redone makes it the
    // next step to undo again.
    ASSERT_TRUE(ScoreEdit_Apply(text, ScoreEditHistory_ToRedo(&history)->files[0], false, &text));
    EXPECT_EQ(text, "11");
    ScoreEditHistory_Redone(&history);
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history)->row, 10);
    // A new edit forgets what could be redone.
    ScoreEditHistory_Push(&history, {{ScoreEdit_Change("fog.txt", "a", "b")}, "fog:end", 0});
    EXPECT_EQ(ScoreEditHistory_ToRedo(&history), nullptr);
}

} // namespace
