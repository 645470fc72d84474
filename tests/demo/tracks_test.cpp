// The compiled-in track set against the show's track table (track_table):
// every track's name, identifier, key count, row span, value range and key
// types, and the keys of the tracks the table fixes key by key. The set is
// made from the score at build time (halcyra-score), so this checks the
// score through what the show runs. Then the table's own checks of a track's
// keys against its figures: the departure and the warning after an edit.
#include "rocket_tracks.h"
#include "track_table.h"

#include "rocket/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

std::string _TypesOf(const sync_track* t) {
    std::string types;
    for (const char letter : std::string("SLMR")) {
        for (int i = 0; i < t->num_keys; i++) {
            if ("SLMR"[t->keys[i].type] == letter) {
                types += letter;
                break;
            }
        }
    }
    return types;
}

} // namespace

TEST(ShowTracks, EveryTrackMatchesTheTable) {
    int total = 0;
    std::set<std::string> names;
    for (int i = 0; i < kTrackTableSize; i++) {
        const TrackFigures& row = kTrackTable[i];
        SCOPED_TRACE(row.name);
        const sync_track* t = *row.track;
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, row.name);
        std::string identifier = row.name;
        for (char& c : identifier)
            if (c == ':') c = '_';
        EXPECT_EQ(identifier, row.identifier);
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        ASSERT_EQ(t->num_keys, row.keys);
        total += t->num_keys;
        EXPECT_EQ(t->keys[0].row, row.firstRow);
        EXPECT_EQ(t->keys[t->num_keys - 1].row, row.lastRow);
        float low = t->keys[0].value, high = low;
        for (int i = 0; i < t->num_keys; i++) {
            low = std::fmin(low, t->keys[i].value);
            high = std::fmax(high, t->keys[i].value);
            if (i > 0) {
                EXPECT_LT(t->keys[i - 1].row, t->keys[i].row) << "key " << i;
            }
        }
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);
        EXPECT_EQ(_TypesOf(t), row.types);
    }
    EXPECT_EQ(kTrackTableSize, 83);
    EXPECT_EQ(total, 779);
}

TEST(ShowTracks, FixedKeysAreExact) {
    int fixed = 0;
    for (int i = 0; i < kTrackTableSize; i++) {
        const TrackFigures& row = kTrackTable[i];
        int count;
        const track_key* keys = TrackTable_FixedKeys(row, &count);
        EXPECT_EQ(TrackTable_IsFixed(row), keys != nullptr);
        if (!keys) continue;
        fixed++;
        const sync_track* t = *row.track;
        SCOPED_TRACE(t->name);
        ASSERT_EQ(t->num_keys, count);
        for (int k = 0; k < count; k++) {
            EXPECT_EQ(t->keys[k].row, keys[k].row) << "key " << k;
            EXPECT_EQ(t->keys[k].value, keys[k].value) << "key " << k;
            EXPECT_EQ(t->keys[k].type, keys[k].type) << "key " << k;
        }
        // The table's keys keep its own figures.
        EXPECT_EQ(TrackTable_Warning(row, keys, count), "");
    }
    EXPECT_EQ(fixed, 52);
    EXPECT_TRUE(TrackTable_IsFixed(*TrackTable_Find("cube:camera_x")));
    EXPECT_FALSE(TrackTable_IsFixed(*TrackTable_Find("cube:camera_y")));
}

// Values the table's readers rely on, read the way the show reads them.
TEST(ShowTracks, ValuesAtTellingRows) {
    EXPECT_EQ((int)std::floor(sync_get_val(scene, 127.9)), 1);
    EXPECT_EQ((int)std::floor(sync_get_val(scene, 128)), 0);
    EXPECT_EQ((int)std::floor(sync_get_val(scene, 790)), 2);
    EXPECT_EQ((int)std::floor(sync_get_val(scene, 1048)), 99);
    EXPECT_EQ((int)std::floor(sync_get_val(scene, 5000)), 99);
    EXPECT_EQ((float)sync_get_val(car_speed, 300), 20.1f);
    EXPECT_EQ((float)sync_get_val(cube_recursion, 700), 6.0f);
    EXPECT_EQ((float)sync_get_val(wire_rotation, 819), 135.0f);
    EXPECT_EQ((float)sync_get_val(cube_camera_x, 0.5), -7.5f);
}

// A track's keys against its figures: keeping them, and the first difference
// named when not.
TEST(TrackTable, KeysAgainstTheFigures) {
    const TrackFigures figures = {"t", "t", nullptr, 3, 0, 100, -1.0f, 2.0f, "SL"};
    const track_key S0 = {0, -1.0f, KEY_STEP};
    struct Case {
        const char* what;
        std::vector<track_key> keys;
        const char* departure; // null: keeps the figures
    } cases[] = {
        {"the figures", {S0, {50, 2.0f, KEY_LINEAR}, {100, 0.0f, KEY_STEP}}, nullptr},
        {"a value moved within the range",
         {S0, {50, 1.5f, KEY_LINEAR}, {100, 2.0f, KEY_STEP}},
         nullptr},
        {"a key more",
         {S0, {50, 2.0f, KEY_LINEAR}, {60, 1.0f, KEY_STEP}, {100, 0.0f, KEY_STEP}},
         "4 keys, not 3"},
        {"one key", {S0}, "1 key, not 3"},
        {"no keys", {}, "0 keys, not 3"},
        {"a later last row",
         {S0, {50, 2.0f, KEY_LINEAR}, {101, 0.0f, KEY_STEP}},
         "rows 0-101, not 0-100"},
        {"a later first row",
         {{1, -1.0f, KEY_STEP}, {50, 2.0f, KEY_LINEAR}, {100, 0, KEY_STEP}},
         "rows 1-100, not 0-100"},
        {"a value above the range",
         {S0, {50, 2.5f, KEY_LINEAR}, {100, 0.0f, KEY_STEP}},
         "values -1 to 2.5, not -1 to 2"},
        {"the range not reached",
         {S0, {50, 1.0f, KEY_LINEAR}, {100, 0.0f, KEY_STEP}},
         "values -1 to 1, not -1 to 2"},
        {"another type", {S0, {50, 2.0f, KEY_RAMP}, {100, 0.0f, KEY_STEP}}, "types SR, not SL"},
        {"a type out of range",
         {S0, {50, 2.0f, (key_type)7}, {100, 0.0f, KEY_LINEAR}},
         "types SL?, not SL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string departure = "untouched";
        const bool keeps = TrackTable_Keeps(figures, c.keys.data(), (int)c.keys.size(), &departure);
        if (c.departure) {
            EXPECT_FALSE(keeps);
            EXPECT_EQ(departure, c.departure);
        } else {
            EXPECT_TRUE(keeps) << departure;
        }
    }
}

TEST(TrackTable, FindsTracksByEditorName) {
    const TrackFigures* camera = TrackTable_Find("cube:camera_x");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(*camera->track, cube_camera_x);
    EXPECT_EQ(TrackTable_Find("scene")->keys, 17);
    EXPECT_EQ(TrackTable_Find("cube_camera_x"), nullptr); // the identifier is no name
    EXPECT_EQ(TrackTable_Find("cube:camera"), nullptr);
    EXPECT_EQ(TrackTable_Find(""), nullptr);
}

// The one-line warning after an edit: the track's name, the first figure
// its keys depart from and the table's figure; for a track fixed key by key
// whose figures hold, the first key that differs from the table's.
TEST(TrackTable, TheWarningNamesTheFigureAnEditDepartsFrom) {
    const TrackFigures& cameraX = *TrackTable_Find("cube:camera_x"); // fixed key by key
    const TrackFigures& cameraY = *TrackTable_Find("cube:camera_y"); // fixed by its figures
    const auto keysOf = [](const TrackFigures& f) {
        const sync_track* t = *f.track;
        return std::vector<track_key>(t->keys, t->keys + t->num_keys);
    };
    struct Case {
        const char* what;
        const TrackFigures* figures;
        std::function<void(std::vector<track_key>&)> edit;
        const char* warning;
    } cases[] = {
        {"the compiled keys", &cameraX, [](std::vector<track_key>&) {}, ""},
        {"a key added", &cameraX,
         [](std::vector<track_key>& k) {
             k.insert(k.begin() + 5, {300, -100.0f, KEY_LINEAR});
         },
         "cube:camera_x: 27 keys, the table has 26"},
        {"a key removed", &cameraY, [](std::vector<track_key>& k) { k.erase(k.begin() + 3); },
         "cube:camera_y: 20 keys, the table has 21"},
        {"the last key moved later", &cameraX,
         [](std::vector<track_key>& k) { k.back().row = 910; },
         "cube:camera_x: rows 0-910, the table has 0-909"},
        {"a value past the largest", &cameraX,
         [](std::vector<track_key>& k) { k[1].value = 60.0f; },
         "cube:camera_x: values -190 to 60, the table has -190 to 50"},
        {"a value between figures written exactly", &cameraY,
         [](std::vector<track_key>& k) { k[0].value = 172.5f; },
         "cube:camera_y: values 26 to 172.5, the table has 26 to 172"},
        {"a type the track never had", &cameraY,
         [](std::vector<track_key>& k) { k[2].type = KEY_SMOOTH; },
         "cube:camera_y: types SLMR, the table has SLR"},
        {"a key of a fixed track changed within the figures", &cameraX,
         [](std::vector<track_key>& k) { k[7].value = -26.8f; },
         "cube:camera_x: key 8 is 409 -26.8 step, the table has 409 -26.9 step"},
        {"a key's type changed within the figures", &cameraX,
         [](std::vector<track_key>& k) { k[5].type = KEY_LINEAR; },
         "cube:camera_x: key 6 is 400 -27 linear, the table has 400 -27 ramp"},
        {"a key of a track fixed by its figures changed within them", &cameraY,
         [](std::vector<track_key>& k) { k[7].value = 71.0f; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<track_key> keys = keysOf(*c.figures);
        c.edit(keys);
        EXPECT_EQ(TrackTable_Warning(*c.figures, keys.data(), (int)keys.size()), c.warning);
    }
}
