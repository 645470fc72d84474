// The compiled-in track set against the show's track table (track_table):
// every track's name, identifier, key count, row span, value range and key
// types, and the keys the table gives in full. The set is made from the score
// at build time (halcyra-score), so this checks the score through what the
// show runs. Then the table's own check of a track's keys against its figures.
#include "rocket_tracks.h"
#include "track_table.h"

#include "rocket/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct ListedKeys {
    sync_track** track;
    std::vector<track_key> keys;
};

const key_type S = KEY_STEP, L = KEY_LINEAR, R = KEY_RAMP;

const ListedKeys kListed[] = {
    {&wire_rotation,
     {{0, 2.0f, S},
      {790, -90.0f, L},
      {848, 360.0f, L},
      {880, 720.0f, S},
      {912, 1080.0f, L},
      {936, 1340.0f, S}}},
    {&wire_color, {{0, 0.0f, S}, {790, 2.0f, S}}},
    {&wire_scale, {{0, 0.2f, S}, {790, 0.1f, S}}},
    {&wire_z, {{0, -102.0f, S}, {790, -40.0f, R}}},
    {&wire_y, {{0, 0.0f, S}, {790, -10.0f, S}}},
    {&wire_x, {{0, -26.400002f, S}, {790, 0.0f, R}}},
    {&racer_scale, {{0, 0.0f, S}, {384, 0.02f, S}}},
    {&target_cube_color,
     {{0, 1.0f, S}, {128, 3.9f, S}, {152, 3.9f, S}, {176, 1.0f, S}, {960, 1.0f, S}}},
    {&target_text_size,
     {{0, 32.0f, S}, {81, 32.0f, S}, {448, 20.0f, S}, {790, 22.0f, S}, {880, 28.0f, S}}},
    {&target_text_x,
     {{0, 26.0f, S}, {448, 80.0f, S}, {608, 159.0f, S}, {790, 72.0f, S}, {880, 54.0f, S}}},
    {&target_text_index,
     {{0, 0.0f, S},
      {80, 1.0f, S},
      {128, 8.0f, S},
      {144, 10.0f, S},
      {448, 2.0f, S},
      {489, 3.0f, S},
      {608, 4.0f, S},
      {790, 5.0f, S},
      {880, 6.0f, S},
      {960, 7.0f, S}}},
    {&target_blip_size, {{0, 4.0f, S}, {184, 6.0f, S}}},
    {&target_blip_speed, {{0, 14.0f, L}, {184, 9.0f, L}, {185, 12.0f, S}}},
    {&target_3color, {{0, 0.0f, S}, {608, 4.0f, R}, {960, 16.0f, S}}},
    {&target_3blip, {{0, 0.0f, S}, {608, 1.0f, S}}},
    {&target_2blip, {{0, 0.0f, S}, {183, 1.0f, S}, {447, 0.0f, S}}},
    {&target_1blip, {{184, 0.0f, S}, {447, 1.0f, S}, {608, 1.0f, S}, {680, 0.0f, S}}},
    {&car_line_start_x, {{0, -156.0f, S}, {48, -156.0f, L}, {405, -158.0f, S}, {528, -156.0f, S}}},
    {&car_line_between, {{0, 50.000015f, L}, {405, 50.000015f, S}, {528, 51.200012f, L}}},
    {&car_line_amount, {{0, 6.0f, S}, {528, 6.0f, S}}},
    {&car_line_y, {{0, 33.0f, S}, {528, 33.0f, S}}},
    {&car_line_length, {{0, 385.0f, S}, {528, 385.0f, S}}},
    {&car_line_start_z, {{0, -153.0f, S}, {48, -153.0f, L}, {405, -155.0f, S}, {528, -153.0f, S}}},
    {&car_between_y, {{0, 10.0f, S}, {528, 10.0f, S}}},
    {&car_between_side, {{0, 2.0f, L}, {405, 2.0f, S}, {528, 2.0f, L}}},
    {&car_speed, {{0, 20.1f, S}}},
    {&car_amount, {{0, 20.0f, S}}},
    {&car_height, {{0, 0.5f, S}}},
    {&car_length, {{0, 1.400003f, S}}},
    {&car_width, {{0, 0.7f, S}}},
    {&cube_icon_color_e, {{0, 3.0f, S}, {792, 3.0f, S}}},
    {&cube_icon_color_s, {{0, 2.0f, S}, {792, 2.0f, S}}},
    {&cube_color_end, {{0, 3.0f, S}, {792, 3.0f, S}}},
    {&cube_color_start, {{0, 16.0f, S}, {792, 16.0f, S}}},
    {&cube_street_sizemul, {{0, 0.1f, S}, {528, 0.3f, S}, {680, 0.3f, S}, {792, 0.1f, S}}},
    {&cube_street_size, {{0, 2.01f, S}, {528, 2.699999f, S}, {680, 2.0f, S}, {792, 2.01f, S}}},
    {&cube_height_rand, {{0, 48.0f, S}, {792, 48.0f, S}}},
    {&cube_height_mult, {{0, 2.0f, S}, {792, 2.0f, S}}},
    {&cube_height_base, {{0, 37.0f, R}, {792, 37.0f, R}}},
    {&cube_area_w, {{0, 420.0f, S}, {792, 420.0f, S}}},
    {&cube_target_overlay, {{0, 0.0f, S}, {680, 1.0f, S}, {792, 0.0f, S}}},
    {&cube_camera_mode,
     {{0, 1.0f, S},
      {1, 1.0f, S},
      {528, 0.0f, S},
      {680, 0.0f, S},
      {792, 1.0f, S},
      {909, 1.0f, S},
      {976, 1.0f, S}}},
    {&cube_camera_x, {{0, 50.0f, R},     {1, -180.0f, R},  {95, -182.0f, S},     {96, -20.0f, S},
                      {216, -190.0f, L}, {400, -27.0f, R}, {408, -27.0f, S},     {409, -26.9f, S},
                      {410, -27.0f, S},  {411, -27.1f, S}, {412, -26.9f, S},     {413, -27.0f, S},
                      {414, -27.0f, L},  {424, -27.0f, S}, {528, -3.299999f, R}, {569, 3.0f, R},
                      {577, 3.0f, R},    {584, 1.0f, S},   {680, -104.0f, R},    {728, -103.0f, R},
                      {740, -103.0f, R}, {760, -46.0f, R}, {768, -51.0f, R},     {791, -48.0f, S},
                      {792, 50.0f, S},   {909, 0.0f, S}}},
    {&cube_recursion, {{0, 6.0f, S}, {792, 6.0f, S}}},
    {&cube_icon_range, {{0, 3.0f, S}, {792, 3.0f, S}}},
    {&cube_rand_range, {{0, 13.0f, S}, {792, 13.0f, S}}},
    {&cube_rseed, {{0, 11.0f, S}, {792, 11.0f, S}}},
    {&fog_start, {{0, 0.0f, S}, {680, 0.0f, S}, {728, 0.0f, S}}},
    {&fog_color, {{0, 16.0f, S}, {680, 16.0f, S}, {728, 16.0f, S}}},
    {&fog_mode, {{0, 0.0f, S}, {8, 2.0f, S}, {216, 2.0f, S}, {680, 2.0f, S}, {728, 0.0f, S}}},
    {&fog_enabled,
     {{0, 1.0f, S},
      {8, 0.0f, S},
      {216, 1.0f, S},
      {446, 0.0f, S},
      {528, 1.0f, S},
      {608, 0.0f, S},
      {680, 1.0f, S},
      {728, 1.0f, S},
      {792, 0.0f, S},
      {909, 1.0f, S},
      {960, 0.0f, S}}},
    {&scene,
     {{0, 1.0f, S},
      {64, 1.0f, S},
      {96, 1.0f, S},
      {128, 0.0f, S},
      {152, 0.0f, S},
      {176, 0.0f, S},
      {216, 1.0f, S},
      {424, 1.0f, S},
      {446, 0.0f, S},
      {528, 1.0f, S},
      {608, 0.0f, S},
      {680, 1.0f, S},
      {790, 2.0f, S},
      {909, 1.0f, S},
      {936, 1.0f, S},
      {960, 0.0f, S},
      {1048, 99.0f, S}}},
};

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

TEST(ShowTracks, ListedKeysAreExact) {
    for (const ListedKeys& listed : kListed) {
        const sync_track* t = *listed.track;
        SCOPED_TRACE(t->name);
        ASSERT_EQ((size_t)t->num_keys, listed.keys.size());
        for (size_t i = 0; i < listed.keys.size(); i++) {
            EXPECT_EQ(t->keys[i].row, listed.keys[i].row) << "key " << i;
            EXPECT_EQ(t->keys[i].value, listed.keys[i].value) << "key " << i;
            EXPECT_EQ(t->keys[i].type, listed.keys[i].type) << "key " << i;
        }
    }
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
