// Score edits: one track's key lines changed in a score's text with every
// other byte kept, values that read back exactly, the editor's key
// operations, and undo and redo giving back the bytes.
#include "score_edit.h"

#include "rocket/score.h"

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

std::vector<track_key> KeysOf(const std::string& text, const std::string& track) {
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    EXPECT_TRUE(Score_Parse(text.data(), text.size(), &tracks, &error)) << error.message;
    for (const ScoreTrack& t : tracks)
        if (t.name == track) return t.keys;
    return {};
}

// The text with one line replaced ("" removes it) or, for `insertAfter`,
// a line inserted after the one that starts with it.
std::string WithLine(const std::string& text, const std::string& old, const std::string& now) {
    const size_t at = text.find(old);
    EXPECT_NE(at, std::string::npos) << old;
    return text.substr(0, at) + now + text.substr(at + old.size());
}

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
             std::vector<track_key> k = y;
             ScoreEdit_RemoveKey(&k, 96);
             return k;
         }(),
         WithLine(score, "96    40     linear   # the map\n", "")},
        {"a type changed", "cube:camera_y",
         [&] {
             std::vector<track_key> k = y;
             ScoreEdit_CycleType(&k, 0);
             return k;
         }(),
         WithLine(score, "0     120    smooth\n", "0     120    ramp\n")},
        {"a value written another way stays as written", "cube:camera_x",
         [&] {
             std::vector<track_key> k = KeysOf(score, "cube:camera_x");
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
    const std::string crlf = "[a]\r\n0 1 step\r\n# end\r\n";
    std::string out;
    ScoreError error;
    ASSERT_TRUE(ScoreEdit_SetKeys(crlf, "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out, &error));
    EXPECT_EQ(out, "[a]\r\n0 1 step\r\n4 2 step\r\n# end\r\n");
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0 1 step", "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out,
                                  &error));
    EXPECT_EQ(out, "[a]\n0 1 step\n4 2 step\n");
    // Words apart by any blank the parser takes: a vertical tab, a form feed.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0\f1 step\v# c\n", "a",
                                  {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}}, &out, &error));
    EXPECT_EQ(out, "[a]\n0\f1 step\v# c\n4 2 step\n");
    // A "\r" without a "\n" after it ends no line: the key after it needs one.
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]\n0 1 step\r", "a", {{0, 1, KEY_STEP}, {4, 2, KEY_STEP}},
                                  &out, &error));
    EXPECT_EQ(out, "[a]\n0 1 step\r\n4 2 step\n");
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]", "a", {{4, 2, KEY_RAMP}}, &out, &error));
    EXPECT_EQ(out, "[a]\n4 2 ramp\n");
    ASSERT_TRUE(ScoreEdit_SetKeys("[a]", "a", {}, &out, &error));
    EXPECT_EQ(out, "[a]") << "no key, no line end added";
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
    k = ScoreEdit_PutKey(keys, 16, 9);
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1].value, 9.0f);
    EXPECT_EQ(k[1].type, KEY_RAMP);
    EXPECT_EQ(ScoreEdit_PutKey({}, 3, 1)[0].type, KEY_LINEAR);

    k = keys;
    EXPECT_FALSE(ScoreEdit_RemoveKey(&k, 8));
    EXPECT_TRUE(ScoreEdit_RemoveKey(&k, 16));
    EXPECT_EQ(k.size(), 1u);

    // The key at the row, or the one before; ramp wraps to step.
    k = keys;
    EXPECT_TRUE(ScoreEdit_CycleType(&k, 20));
    EXPECT_EQ(k[1].type, KEY_STEP);
    EXPECT_TRUE(ScoreEdit_CycleType(&k, 15));
    EXPECT_EQ(k[0].type, KEY_RAMP);
    EXPECT_FALSE(ScoreEdit_CycleType(&k, -1));
    EXPECT_EQ(ScoreEdit_FileOf("cube:camera_x"), "cube.txt");
    EXPECT_EQ(ScoreEdit_FileOf("scene"), "scene.txt");
}

TEST(ScoreEdit, HistoryUndoesAndRedoesInOrderAndForgetsTheOldest) {
    ScoreEditHistory history;
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history), nullptr);
    for (int i = 0; i < kScoreEditHistory + 10; i++)
        ScoreEditHistory_Push(
            &history, {"cube.txt", std::to_string(i), std::to_string(i + 1), "cube:camera_y", i});
    ASSERT_EQ(history.undo.size(), (size_t)kScoreEditHistory);
    for (int i = kScoreEditHistory + 9; i >= 10; i--) {
        const ScoreEditStep* step = ScoreEditHistory_ToUndo(&history);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->before, std::to_string(i));
        ScoreEditHistory_Undone(&history);
    }
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history), nullptr);
    EXPECT_EQ(ScoreEditHistory_ToRedo(&history)->after, "11");
    ScoreEditHistory_Redone(&history);
    EXPECT_EQ(ScoreEditHistory_ToUndo(&history)->after, "11");
    // A new edit forgets what could be redone.
    ScoreEditHistory_Push(&history, {"fog.txt", "a", "b", "fog:end", 0});
    EXPECT_EQ(ScoreEditHistory_ToRedo(&history), nullptr);
}

} // namespace
