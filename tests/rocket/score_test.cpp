// Score text into tracks: the accepted form, and every malformed line
// stopping the parse at its line with the list left as it was.
#include "rocket/score.h"

#include "support/test_support.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks that Score_Parse turns score text into ScoreTrack entries, one per "[name]" header with
// the "row value type" key lines under it, skipping blank lines and text after "#", and that
// Score_ReadFile does the same for a file. Parse passes a std::string's bytes and length, so
// embedded NUL bytes reach the parser. On failure the tests expect a 1-based line number and a
// fixed message in ScoreError, with the list untouched; a successful parse appends to the list.
// Given a ScoreLayout, parsing also records the byte offsets of each header, key line, line end
// and word, replacing any earlier layout.
bool Parse(const std::string& text, std::vector<ScoreTrack>* tracks, ScoreError* error) {
    return Score_Parse(text.data(), text.size(), tracks, error);
}

TEST(ScoreTest, TracksKeysAndComments) {
    // Comment-only and empty lines, comments after a header and after a key, tabs and runs of
    // blanks between words, "\r\n" endings and a last line with no newline must all parse.
    const std::string text = "# a score\n"
                             "\n"
                             "[cube:rseed]   # the city's seed\n"
                             "0 11 step\n"
                             "  792\t11.5   linear  # tabs and blanks\n"
                             "[a \"quoted\" name]\r\n"
                             "-8 -26.4000015 smooth\r\n"
                             "9 1e-7 ramp";
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    // On failure the message shows where the parser stopped.
    ASSERT_TRUE(Parse(text, &tracks, &error)) << error.line << ": " << error.message;
    // Two tracks, since comment and blank lines add nothing.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "cube:rseed");
    ASSERT_EQ(tracks[0].keys.size(), 2u);
    EXPECT_EQ(tracks[0].keys[1].row, 792);
    EXPECT_EQ(tracks[0].keys[1].value, 11.5f);
    EXPECT_EQ(tracks[0].keys[1].type, KEY_LINEAR);
    // Quotes inside the brackets are kept as part of the name; no quoting is undone.
    EXPECT_EQ(tracks[1].name, "a \"quoted\" name");
    ASSERT_EQ(tracks[1].keys.size(), 2u);
    EXPECT_EQ(tracks[1].keys[0].row, -8);
    // Compared with the same literal as a float, so the parsed word must round to the nearest
    // float just as the compiler rounds the literal.
    EXPECT_EQ(tracks[1].keys[0].value, -26.4000015f);
    EXPECT_EQ(tracks[1].keys[0].type, KEY_SMOOTH);
    EXPECT_EQ(tracks[1].keys[1].value, 1e-7f);
    EXPECT_EQ(tracks[1].keys[1].type, KEY_RAMP);

    // Values below the normal floats are read as strtof reads them, the
    // smallest subnormal included, as the score writer writes them.
    const struct {
        const char* text;
        float value;
    } small[] = {{"1e-45", 1.4e-45f},
                 {"-2.75506e-40", -2.75506e-40f},
                 {"1e-50", 0.0f},
                 {"1.17549435e-38", 1.17549435e-38f}};
    // Each case parses into a fresh list, so read[0] is this line's track; "1e-50" lies below the
    // smallest subnormal and must read as 0.0f rather than fail, while an overflow such as 1e39 is
    // an error in the next test.
    for (const auto& c : small) {
        std::vector<ScoreTrack> read;
        // Each value becomes the only key of track "a", e.g. "[a]\n0 1e-45 step\n".
        const std::string line = std::string("[a]\n0 ") + c.text + " step\n";
        ASSERT_TRUE(Parse(line, &read, &error)) << c.text << ": " << error.message;
        EXPECT_EQ(read[0].keys[0].value, c.value) << c.text;
    }

    // A second file adds to the list; an empty track is a track.
    ASSERT_TRUE(Parse("[scene]\n", &tracks, &error));
    ASSERT_EQ(tracks.size(), 3u);
    // A header with no keys still yields a track, with an empty key list.
    EXPECT_TRUE(tracks[2].keys.empty());
}

TEST(ScoreTest, MalformedLinesStopAtTheirLine) {
    // A comment line of 511 '#' bytes is rejected while 510 are accepted at the end of this test,
    // so the length limit lies between them.
    const std::string tooLong(511, '#');
    // Each case is the text, the 1-based line expected in error.line and the exact message;
    // 2147483648 is one past INT32_MAX and 1e39 lies above the largest float, so both overflow
    // into errors, and the NUL case passes an explicit length so the string keeps the NUL byte and
    // what follows it.
    const struct {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"0 1 step\n", 1, "key before the first [track]"},
        {"[a]\n[]\n", 2, "a track name is written [name]"},
        {"[a\n", 1, "a track name is written [name]"},
        {"[a] b\n", 1, "a track name is written [name]"},
        {"[a]\n[b]\n[a]\n", 3, "track named twice"},
        {"[a]\n0 1\n", 2, "a key is written: row value type"},
        {"[a]\n0 1 step extra\n", 2, "a key is written: row value type"},
        {"[a]\n1.5 1 step\n", 2, "the row is not a whole number"},
        {"[a]\n2147483648 1 step\n", 2, "the row is not a whole number"},
        {"[a]\n0 nan step\n", 2, "the value is not a number"},
        {"[a]\n0 inf step\n", 2, "the value is not a number"},
        {"[a]\n0 -infinity step\n", 2, "the value is not a number"},
        {"[a]\n0 1e39 step\n", 2, "the value is not a number"},
        {"[a]\n0 1,5 step\n", 2, "the value is not a number"},
        {"[a]\n0 1 jump\n", 2, "the type is not step, linear, smooth or ramp"},
        {"[a]\n5 1 step\n5 2 step\n", 3, "rows must rise from key to key"},
        {"[a]\n5 1 step\n4 2 step\n", 3, "rows must rise from key to key"},
        {"[a]\n" + tooLong + "\n", 2, "line too long"},
        {std::string("[a]\n0 1\0 step\n", 13), 2, "a NUL byte in the line"},
        // A word is whole however long: 64 digits and a type are two words.
        {"[a]\n" + std::string(63, '0') + "1 step\n", 2, "a key is written: row value type"},
    };
    // Each case starts from a list holding one track "kept", so appending anything, even a track
    // opened above the bad line, shows up as a size other than one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScoreTrack> tracks = {{"kept", {{0, 1.0f, KEY_STEP}}}};
        ScoreError error;
        EXPECT_FALSE(Parse(c.text, &tracks, &error));
        EXPECT_EQ(error.line, c.line);
        // The messages are compared as exact C strings.
        EXPECT_STREQ(error.message, c.message);
        ASSERT_EQ(tracks.size(), 1u) << "the list is left as it was";
        EXPECT_EQ(tracks[0].name, "kept");
    }
    // The longest line there may be, and a name already in the list.
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    // 510 '#' bytes is the longest comment line accepted.
    EXPECT_TRUE(Parse("[a]\n" + std::string(510, '#') + "\n", &tracks, &error));
    EXPECT_FALSE(Parse("[b]\n[a]\n", &tracks, &error));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(tracks.size(), 1u);
}

// Every blank the words are apart by is one around a header and a key, and
// a line of blanks alone is blank.
TEST(ScoreTest, BlanksAreTheSameEverywhere) {
    // Space, tab, CR, VT and FF are each used alone as the only separator; newline is not among
    // them because it ends the line.
    for (const char* blank : {" ", "\t", "\r", "\v", "\f"}) {
        // Traced by byte value, since these characters don't print.
        SCOPED_TRACE((int)blank[0]);
        const std::string b = blank;
        std::vector<ScoreTrack> tracks;
        ScoreError error;
        // With blank b the text is b"[a]"b, then a line holding only b, then b"0"b"1"b"step"b; all
        // three forms must parse.
        ASSERT_TRUE(
            Parse(b + "[a]" + b + "\n" + b + "\n" + b + "0" + b + "1" + b + "step" + b + "\n",
                  &tracks, &error))
            << error.line << ": " << error.message;
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].name, "a");
        ASSERT_EQ(tracks[0].keys.size(), 1u);
    }
    // A long word is read whole.
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    // The word is "0.", 80 zeros and "1e81", 86 bytes in all: 10^-81 times 10^81 is exactly 1.0,
    // while any cut-off prefix reads as 0 or underflows to 0.
    ASSERT_TRUE(Parse("[a]\n7 0." + std::string(80, '0') + "1e81 linear\n", &tracks, &error));
    EXPECT_EQ(tracks[0].keys[0].value, 1.0f);
}

// The layout: where each header, key line and word stands, the line ends,
// and only the tracks this text opened.
TEST(ScoreTest, TheLayoutSaysWhereEachLineStands) {
    // Line ends vary: "\r\n" on the first line, bare "\n", "\r\r\n", and a final "\r" with nothing
    // after it; blanks include tab, VT and FF.
    const std::string text = "# a score\r\n"
                             "\r\n"
                             "[cube:rseed]   # the seed\r\n"
                             "0 11 step\r\n"
                             "  792\t11.5   linear  # tabs\n"
                             "[empty]\n"
                             "[b]\n"
                             "\v-8\f-26.4 smooth\r\r\n"
                             "9 1e-7 ramp\r";
    // The list already holds "kept", so layout.tracks[t] pairs with tracks[t + 1]: the layout
    // covers only the tracks this text opened.
    std::vector<ScoreTrack> tracks = {{"kept", {}}};
    ScoreError error;
    ScoreLayout layout;
    ASSERT_TRUE(Score_Parse(text.data(), text.size(), &tracks, &error, &layout)) << error.message;
    // lineEnd is taken from the first line's ending, "\r\n" here.
    EXPECT_STREQ(layout.lineEnd, "\r\n");
    ASSERT_EQ(layout.tracks.size(), 3u) << "the tracks of this text";
    // A ScoreLine is a start offset into the text, the line's length without its end, and the byte
    // count of that end.
    auto lineText = [&](const ScoreLine& line) { return text.substr(line.start, line.length); };
    auto endText = [&](const ScoreLine& line) {
        return text.substr(line.start + line.length, line.ending);
    };
    // In "...smooth\r\r\n" only the final "\r\n" is the line end, so the line keeps one "\r"; the
    // last line's lone "\r" with no "\n" after it belongs to the line and its ending is empty.
    const struct {
        std::string header;
        std::vector<std::vector<std::string>> keys; // line, its end, its three words
    } expected[] = {
        {"[cube:rseed]   # the seed",
         {{"0 11 step", "\r\n", "0", "11", "step"},
          {"  792\t11.5   linear  # tabs", "\n", "792", "11.5", "linear"}}},
        {"[empty]", {}},
        {"[b]",
         {{"\v-8\f-26.4 smooth\r", "\r\n", "-8", "-26.4", "smooth"},
          {"9 1e-7 ramp\r", "", "9", "1e-7", "ramp"}}},
    };
    for (size_t t = 0; t < 3; t++) {
        SCOPED_TRACE(expected[t].header);
        const ScoreTrackLines& lines = layout.tracks[t];
        EXPECT_EQ(lineText(lines.header), expected[t].header);
        ASSERT_EQ(lines.keys.size(), expected[t].keys.size());
        // Each key line in the layout matches a key parsed into that track.
        ASSERT_EQ(tracks[t + 1].keys.size(), lines.keys.size());
        for (size_t k = 0; k < lines.keys.size(); k++) {
            const ScoreKeyLine& key = lines.keys[k];
            const std::vector<std::string>& want = expected[t].keys[k];
            EXPECT_EQ(lineText(key.line), want[0]);
            EXPECT_EQ(endText(key.line), want[1]);
            // word[w] and wordLength[w] are the offset and length in the text of the row, value
            // and type words.
            for (int w = 0; w < 3; w++)
                EXPECT_EQ(text.substr(key.word[w], key.wordLength[w]), want[2 + w]);
        }
    }
    // Headers record their endings too: "\r\n" after the cube header, "\n" after "[empty]".
    EXPECT_EQ(endText(layout.tracks[0].header), "\r\n");
    EXPECT_EQ(endText(layout.tracks[1].header), "\n");

    // "\n" without a first line end; a text that does not parse leaves the
    // layout as it was.
    ASSERT_TRUE(Score_Parse("[c]", 3, &tracks, &error, &layout));
    EXPECT_STREQ(layout.lineEnd, "\n");
    ASSERT_EQ(layout.tracks.size(), 1u);
    EXPECT_EQ(layout.tracks[0].header.ending, 0u);
    EXPECT_FALSE(Score_Parse("[d]\nx\n", 6, &tracks, &error, &layout));
    ASSERT_EQ(layout.tracks.size(), 1u);
    EXPECT_EQ(layout.tracks[0].header.length, 3u);
}

TEST(ScoreTest, ReadFile) {
    // An empty path means no temporary directory was made.
    const std::string dir = TestPath_TempDir("score");
    ASSERT_FALSE(dir.empty());
    WriteBytes(dir + "/a.txt", "[a]\n0 1 step\n");
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    EXPECT_TRUE(Score_ReadFile((dir + "/a.txt").c_str(), &tracks, &error));
    EXPECT_EQ(tracks.size(), 1u);

    EXPECT_FALSE(Score_ReadFile((dir + "/missing.txt").c_str(), &tracks, &error));
    EXPECT_EQ(error.line, 0);
    EXPECT_STREQ(error.message, "No such file or directory");
    EXPECT_FALSE(Score_ReadFile(dir.c_str(), &tracks, &error)) << "a directory is no score";
    EXPECT_EQ(error.line, 0);
    EXPECT_STREQ(error.message, "Is a directory");
    // Neither failed read added a track.
    EXPECT_EQ(tracks.size(), 1u);
    fs::remove_all(dir);
}

} // namespace
