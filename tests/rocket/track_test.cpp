// Key search and evaluation of keyframe tracks.
#include "rocket/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks how sync_get_val evaluates a track of keys (row, float value, type) at a fractional row,
// how sync_find_key searches key rows, and the names and words of key types. Track owns the keys
// in a vector and builds a sync_track pointing at that vector's data, or null when there are no
// keys. The value table expects the first key's value before the first key and for a NaN row, the
// last key's value from the last key on, and between two keys an interpolation chosen by the
// earlier key's type. sync_find_key is expected to return a key's index, or minus one minus the
// index where the row would be inserted.
struct Track {
    std::vector<track_key> keys;
    sync_track track;
    // The sync_track points into keys, so it stays valid only while this Track lives and keys is
    // not resized.
    explicit Track(std::vector<track_key> k) : keys(std::move(k)) {
        track = {"test", keys.empty() ? nullptr : keys.data(), (int32_t)keys.size()};
    }
};

// A track, the row to evaluate it at and the value expected, with a label for failure messages.
struct ValueCase {
    const char* what;
    std::vector<track_key> keys;
    double row;
    double expected;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Linear halfway: row 819 is 29 of the 58 rows from 790 to 848, so t = 0.5 and -90 + 0.5 × 450 =
// 135.
const std::vector<track_key> kShow = {
    {0, 2.0f, KEY_STEP}, {790, -90.0f, KEY_LINEAR}, {848, 360.0f, KEY_LINEAR}};
// Ramp grows as t squared: at t = 0.5, 50 + (-230) × 0.25 = -7.5.
const std::vector<track_key> kRamp = {{0, 50.0f, KEY_RAMP}, {1, -180.0f, KEY_STEP}};
// Smooth follows t² × (3 − 2t): at t = 0.25 that is 0.0625 × 2.5 = 0.15625, and at t = 0.5 it is
// 0.5.
const std::vector<track_key> kSmooth = {{0, 0.0f, KEY_SMOOTH}, {10, 1.0f, KEY_STEP}};
// The first key is at row 96, so earlier rows give its value 1.0; the step holds until row 128 is
// reached exactly.
const std::vector<track_key> kHold = {{96, 1.0f, KEY_STEP}, {128, 0.0f, KEY_STEP}};
const std::vector<track_key> kSingle = {{7, 3.5f, KEY_LINEAR}};
// Keys at both ends of int32_t: row 0 gives t = 2^31 / (2^32 − 1); rows beyond either end and the
// infinities give the nearer key's value, and a NaN row gives the first key's.
const std::vector<track_key> kWide = {{INT32_MIN, -4.0f, KEY_LINEAR},
                                      {INT32_MAX, 4.0f, KEY_LINEAR}};

// Row -0.5 between keys at -10 and 0 gives t = 0.95, hence 9.5.
const ValueCase kValueCases[] = {
    {"empty track", {}, -5.0, 0.0},
    {"empty track", {}, 0.0, 0.0},
    {"empty track", {}, 1e12, 0.0},
    {"step before the first key", kShow, -5.0, 2.0},
    {"step at its key", kShow, 0.0, 2.0},
    {"step held", kShow, 100.5, 2.0},
    {"linear at its key", kShow, 790.0, -90.0},
    {"linear halfway", kShow, 819.0, 135.0},
    {"last key", kShow, 848.0, 360.0},
    {"after the last key", kShow, 5000.25, 360.0},
    {"ramp at its key", kRamp, 0.0, 50.0},
    {"ramp halfway", kRamp, 0.5, -7.5},
    {"ramp reaches the next key", kRamp, 1.0, -180.0},
    {"smooth at its key", kSmooth, 0.0, 0.0},
    {"smooth halfway", kSmooth, 5.0, 0.5},
    {"smooth quarter", kSmooth, 2.5, 0.15625},
    {"before a first key not at row 0", kHold, 50.0, 1.0},
    {"step held up to the next key", kHold, 127.9, 1.0},
    {"step at the next key", kHold, 128.0, 0.0},
    {"single key before it", kSingle, -1e9, 3.5},
    {"single key at it", kSingle, 7.0, 3.5},
    {"single key after it", kSingle, 1e9, 3.5},
    // t comes from the fractional row, not the whole row: t = 0.425.
    {"fractional t", {{100, 0.0f, KEY_LINEAR}, {110, 10.0f, KEY_STEP}}, 104.25, 4.25},
    {"fractional negative row", {{-10, 0.0f, KEY_LINEAR}, {0, 10.0f, KEY_STEP}}, -0.5, 9.5},
    // 1.0f - 1e8f is -1e8 in single precision (-99999999 in double).
    {"single-precision span", {{0, 1e8f, KEY_LINEAR}, {2, 1.0f, KEY_STEP}}, 1.0, 5e7},
    // Keys 2^32 - 1 rows apart: their distance does not fit 32 bits.
    {"keys far apart", kWide, 0.0, -4.0 + 8.0 * (2147483648.0 / 4294967295.0)},
    {"row below the 32-bit range", kWide, -1e300, -4.0},
    {"row above the 32-bit range", kWide, 1e300, 4.0},
    {"row just below the 32-bit range", kWide, -2147483648.5, -4.0},
    {"minus infinity", kWide, -kInf, -4.0},
    {"plus infinity", kWide, kInf, 4.0},
    {"NaN row", kWide, kNaN, -4.0},
};

TEST(TrackTest, ValuesAtAndBetweenKeys) {
    for (const ValueCase& c : kValueCases) {
        Track t(c.keys);
        // EXPECT_DOUBLE_EQ allows a few units in the last place rather than an exact match.
        EXPECT_DOUBLE_EQ(sync_get_val(&t.track, c.row), c.expected)
            << c.what << " at row " << c.row;
    }
}

TEST(TrackTest, KeyReachedExactlyIsItsValueForEveryType) {
    for (key_type type : {KEY_STEP, KEY_LINEAR, KEY_SMOOTH, KEY_RAMP}) {
        Track t({{4, 0.3f, type}, {8, 123.0f, KEY_STEP}});
        // At its own row each type returns the stored float exactly; 0.3f is not 0.3, so the
        // expectation widens the float.
        EXPECT_EQ(sync_get_val(&t.track, 4.0), (double)0.3f) << "type " << type;
    }
}

TEST(TrackTest, LastKeyTypeNeverTakesEffect) {
    // Between keys only the earlier key's type counts: row 5 gives 1 + 4 × 0.5 = 3, and from row
    // 10 on the value is 5 whatever the last type holds.
    Track t({{0, 1.0f, KEY_LINEAR}, {10, 5.0f, (key_type)77}});
    EXPECT_DOUBLE_EQ(sync_get_val(&t.track, 5.0), 3.0);
    EXPECT_DOUBLE_EQ(sync_get_val(&t.track, 20.0), 5.0);
}

TEST(TrackDeathTest, InvalidKeyTypeStops) {
    // Type 4 lies past the four types; evaluating between keys must abort with a message matching
    // the path and "Invalid key type".
    Track t({{0, 1.0f, (key_type)4}, {10, 5.0f, KEY_STEP}});
    EXPECT_DEATH(sync_get_val(&t.track, 5.0), "rocket/track.*Invalid key type");
}

TEST(TrackTest, FindKey) {
    Track two({{0, 1.0f, KEY_STEP}, {10, 2.0f, KEY_STEP}});
    const struct {
        int32_t row, expected;
    } cases[] = {{5, -2}, {10, 1}, {11, -3}, {-1, -1}, {0, 0}, {INT32_MIN, -1}, {INT32_MAX, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(sync_find_key(&two.track, c.row), c.expected) << "row " << c.row;

    Track empty({});
    // An empty track gives -1 for any row.
    EXPECT_EQ(sync_find_key(&empty.track, 0), -1);
    EXPECT_EQ(sync_find_key(&empty.track, 12345), -1);
}

TEST(TrackTest, FindKeyOnManyKeys) {
    std::vector<track_key> keys;
    // Keys at rows 0, 3, …, 2997 with indexes 0 to 999.
    for (int32_t i = 0; i < 1000; i++) keys.push_back({i * 3, (float)i, KEY_STEP});
    Track t(keys);
    for (int32_t row = -2; row < 3002; row++) {
        int32_t found = sync_find_key(&t.track, row);
        // Off a key, the first larger key has index (row + 2) / 3 capped at 1000: row 4 gives 2
        // and so -3, row 3001 gives -1001, negative rows give -1.
        if (row >= 0 && row < 3000 && row % 3 == 0)
            EXPECT_EQ(found, row / 3);
        else
            EXPECT_EQ(found, -(row < 0 ? 0 : std::min((row + 2) / 3, 1000)) - 1) << row;
    }
}

// Each type's three names, its word read back as the type; any other value
// has the stand-in names, and no other word reads as a type.
TEST(TrackTest, KeyTypeNames) {
    // word is the score-text word, source the enumerator's name, letter a one-character mark.
    const struct {
        key_type type;
        const char* word;
        const char* source;
        char letter;
    } cases[] = {
        {KEY_STEP, "step", "KEY_STEP", 'S'},
        {KEY_LINEAR, "linear", "KEY_LINEAR", 'L'},
        {KEY_SMOOTH, "smooth", "KEY_SMOOTH", 'M'},
        {KEY_RAMP, "ramp", "KEY_RAMP", 'R'},
        {(key_type)4, "?", "", '?'},
        {(key_type)-1, "?", "", '?'},
        {(key_type)INT32_MIN, "?", "", '?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const key_type_names* names = key_type_names_of(c.type);
        EXPECT_STREQ(names->word, c.word);
        EXPECT_STREQ(names->source, c.source);
        EXPECT_EQ(names->letter, c.letter);
        // back starts at -7 so that only a successful read changes it.
        key_type back = (key_type)-7;
        // Only the four type words read back; "?" must fail, as its source is empty.
        EXPECT_EQ(key_type_of_word(c.word, &back), c.source[0] != '\0');
        if (c.source[0]) {
            EXPECT_EQ(back, c.type);
        }
    }
    // Matching is exact: a different case, a trailing blank, a longer word, the enumerator name,
    // the letter and the empty word are all rejected.
    for (const char* other : {"", "Step", "step ", "KEY_STEP", "S", "stepx"}) {
        key_type type = KEY_LINEAR;
        EXPECT_FALSE(key_type_of_word(other, &type)) << other;
        // A failed read leaves the output as it was given.
        EXPECT_EQ(type, KEY_LINEAR) << "left alone";
    }
}

} // namespace
