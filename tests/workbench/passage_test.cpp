// Passages: copy and paste, moves, rows inserted and removed, stretches,
// biases and scales, as pure functions on the keys of a small score with
// comments; each written back into the score's text changes only the key
// lines it moves, adds or removes.
#include "passage.h"
#include "score_edit.h"

#include "rocket/score.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Two tracks with rows 0, 16, 32 (values 10, 20, 30) and 0, 8, 16 (values 1, 2, 3). The first
// track has aligned columns and a commented first key, and the second has single spaces, so each
// expected text shows which spacing and comments a written key line keeps.
const char* const kScore = "# two tracks of a group\n"
                           "[cube:camera_x]\n"
                           "0    10   linear   # start\n"
                           "16   20   step\n"
                           "32   30   ramp\n"
                           "\n"
                           "# the height\n"
                           "[cube:camera_y]\n"
                           "0 1 linear\n"
                           "8 2 linear\n"
                           "16 3 step\n";

// The order here ties index i of every key vector to a track: KeysOf fills the vector in this
// order, and Written gives keys[i] to kTracks[i].
const char* const kTracks[] = {"cube:camera_x", "cube:camera_y"};

// Picks the parsed tracks in kTracks order, whatever their order in the text. A name the parse
// lacks is skipped, which leaves the vector shorter.
std::vector<PassageKeys> KeysOf(const std::string& text) {
    std::vector<ScoreTrack> parsed;
    ScoreError error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_TRUE(Score_Parse(text.data(), text.size(), &parsed, &error)) << error.message;
    std::vector<PassageKeys> keys;
    for (const char* name : kTracks)
        for (const ScoreTrack& t : parsed)
            if (t.name == name) keys.push_back(t.keys);
    return keys;
}

// The text with every track's keys made `keys`, as the editor writes them.
std::string Written(const std::vector<PassageKeys>& keys) {
    std::string text = kScore;
    // Each track is set on the text the previous one produced, so both tracks' edits end up in one
    // text.
    for (size_t i = 0; i < keys.size(); i++) {
        std::string out;
        ScoreError error;
        EXPECT_TRUE(ScoreEdit_SetKeys(text, kTracks[i], keys[i], &out, &error)) << error.message;
        text = out;
    }
    return text;
}

// An operation on one track: its new keys, or false with the reason.
typedef std::function<bool(const PassageKeys&, PassageKeys*, std::string*)> Operation;

// Each case runs its operation on each track on its own and compares the combined written text
// byte for byte. Lines the operation leaves alone must come out unchanged, comments and spacing
// included.
TEST(Passage, OperationsChangeOnlyTheKeyLinesTheyMove) {
    struct Case {
        const char* what;
        Operation operation; // on both tracks
        const char* expected;
    } cases[] = {
        {"a bar copied a bar later, replacing the keys it covers",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Rows 0 to 15 are copied and pasted 16 rows long at row 16. The pasted keys replace
             // any key in rows 16 to 31: camera_x's key at 16 (20 step) becomes 10 linear, and
             // camera_y's 0 and 8 land on 16 and 24.
             return Passage_Paste(k, Passage_Copy(k, {0, 15}), 16, 16, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "16   10   linear\n"
         "32   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"
         "8 2 linear\n"
         "16 1 linear\n"
         "24 2 linear\n"},
        {"a passage cut",
         [](const PassageKeys& k, PassageKeys* out, std::string*) {
             *out = Passage_Clear(k, {8, 20});
             // The range is inclusive at both ends: rows 8 to 20 drop camera_x's 16 and camera_y's
             // 8 and 16.
             return true;
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "32   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"},
        {"moved a beat later",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Only the keys on rows 0 to 11 shift by 4: camera_x 0→4, camera_y 0→4 and 8→12. The
             // "# start" comment goes with the removed line.
             return Passage_Move(k, {0, 11}, 4, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "4    10   linear\n" // a key moved is a new line; its old one goes
         "16   20   step\n"
         "32   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "4 1 linear\n"
         "12 2 linear\n"
         "16 3 step\n"},
        {"moved a bar earlier: the rows it lands on take its keys only",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // The keys on rows 16 and 32 land on 0 and 16. Every old key on the landing rows 0 to
             // 16 goes, but the line of the row-0 key is rewritten in place, so it keeps "#
             // start".
             return Passage_Move(k, {16, 32}, -16, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    20   step   # start\n"
         "16   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 3 step\n"},
        {"a bar inserted at row 8: every later key a bar on",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Keys at or after row 8 shift by 16, including the one on row 8 itself: camera_y
             // 8→24 and 16→32, camera_x 16→32 and 32→48.
             return Passage_InsertRows(k, 8, 16, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "32   20   step\n"
         "48   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"
         "24 2 linear\n"
         "32 3 step\n"},
        {"four rows removed at row 8 take the key of row 8 with them",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // A negative count removes rows 8 to 11. The key on row 8 is dropped, and later keys
             // shift back by 4 (16→12, 32→28).
             return Passage_InsertRows(k, 8, -4, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "12   20   step\n"
         "28   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"
         "12 3 step\n"},
        {"rows 0 to 15 stretched over 24: half as long again",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Sixteen rows become 24, so rows scale by 1.5 (8→12). The stretched passage now
             // covers rows 0 to 23, which wipes the keys on 16; keys after it, such as 32, are not
             // shifted.
             return Passage_Stretch(k, {0, 15}, 24, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "32   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"
         "12 2 linear\n"},
        {"values biased by 0.5 on rows 8 to 16",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Inclusive bias: camera_x's 20 on row 16 becomes 20.5, and camera_y's rows 8 and 16
             // become 2.5 and 3.5.
             return Passage_Bias(k, {8, 16}, 0.5f, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "16   20.5 step\n"
         "32   30   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 1 linear\n"
         "8 2.5 linear\n"
         "16 3.5 step\n"},
        {"values doubled about 10",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Each value becomes 10 + 2 × (v − 10): 20→30, 30→50, and 10 stays. For camera_y,
             // 1→−8, 2→−6 and 3→−4.
             return Passage_Scale(k, {0, 40}, 2.0f, 10.0f, out, why);
         },
         "# two tracks of a group\n"
         "[cube:camera_x]\n"
         "0    10   linear   # start\n"
         "16   30   step\n"
         "32   50   ramp\n"
         "\n"
         "# the height\n"
         "[cube:camera_y]\n"
         "0 -8 linear\n"
         "8 -6 linear\n"
         "16 -4 step\n"},
    };
    // Parsed once, so every case starts from the original keys, not from the previous case's
    // result.
    const std::vector<PassageKeys> keys = KeysOf(kScore);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One result per parsed track, so Written pairs each with the same kTracks name.
        std::vector<PassageKeys> changed(keys.size());
        for (size_t i = 0; i < keys.size(); i++) {
            std::string reason;
            ASSERT_TRUE(c.operation(keys[i], &changed[i], &reason)) << reason;
        }
        EXPECT_EQ(Written(changed), c.expected);
    }
}

TEST(Passage, RefusedOperationsSayWhy) {
    // Only camera_x is used here.
    const PassageKeys keys = KeysOf(kScore)[0]; // rows 0, 16, 32
    struct Case {
        const char* what;
        Operation operation;
        const char* reason;
    } cases[] = {
        {"moved before row 0",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Shifting the key on row 0 by −1 would put it on row −1.
             return Passage_Move(k, {0, 16}, -1, out, why);
         },
         "keys would move before row 0"},
        {"rows removed past the start",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             return Passage_InsertRows(k, -4, 2, out, why);
         },
         "keys would move before row 0"},
        {"stretched until two keys meet",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // Thirty-three rows squeezed into one map rows 0, 16 and 32 onto the same row. The
             // reason names the row where the first two meet.
             return Passage_Stretch(k, {0, 32}, 1, out, why);
         },
         "two keys would land on row 0"},
        {"a stretch to no rows",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             return Passage_Stretch(k, {0, 32}, 0, out, why);
         },
         "a passage is at least one row long"},
        {"pasted past the last row",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // The third argument is the length the paste covers and the fourth is its row. Keys
             // 16 and 32 of the copy would land 8 and 24 rows past the limit.
             return Passage_Paste(k, Passage_Copy(k, {0, 32}), 33, kPassageLastRow - 8, out, why);
         },
         "keys would move past row 16777216"},
        {"scaled out of the floats",
         [](const PassageKeys& k, PassageKeys* out, std::string* why) {
             // 10 × 1e38 exceeds the largest float and becomes infinite. The reason names the
             // first key that overflows.
             return Passage_Scale(k, {0, 32}, 1e38f, 0.0f, out, why);
         },
         "the value at row 0 would not be a finite number"},
    };
    for (const Case& c : cases) {
        // The output is seeded with one key, so the size check proves that a refused operation
        // gives nothing back.
        PassageKeys out = {{99, 9.0f, KEY_STEP}};
        std::string reason;
        EXPECT_FALSE(c.operation(keys, &out, &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what << ": nothing given";
    }
}

// Copying several tracks over one range makes their rows relative to the range's start. Keys
// outside the range are left out: camera_x keeps only its 16, and camera_y keeps 8 and 16.
TEST(Passage, ACopyOfSeveralTracksKeepsTheirPlacesAndTypes) {
    const PassageClip clip = Passage_CopyTracks(KeysOf(kScore), {8, 24});
    // The range is inclusive: 24 − 8 + 1 = 17 rows.
    EXPECT_EQ(clip.length, 17);
    ASSERT_EQ(clip.tracks.size(), 2u);
    ASSERT_EQ(clip.tracks[0].size(), 1u);
    EXPECT_EQ(clip.tracks[0][0].row, 8);
    EXPECT_EQ(clip.tracks[0][0].type, KEY_STEP);
    ASSERT_EQ(clip.tracks[1].size(), 2u);
    EXPECT_EQ(clip.tracks[1][0].row, 0);
    EXPECT_EQ(clip.tracks[1][1].row, 8);
    EXPECT_EQ(clip.tracks[1][1].value, 3.0f);
}

} // namespace
