// The compiled-in track set against the show's track table: every track's
// name, identifier, key count, row span, value range and key types, and the
// keys the table gives in full. The set is made from the score at build
// time (halcyra-score), so this checks the score through what the show runs.
#include "rocket_tracks.h"

#include "rocket/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Key types a track uses, as letters: S step, L linear, M smooth, R ramp.
struct TrackRow {
    const char* name;
    const char* identifier;
    sync_track** track;
    int keys;
    int firstRow, lastRow;
    float low, high;
    const char* types;
};

#define TRACK(name, id, keys, r0, r1, lo, hi, types)                                               \
    { name, #id, &id, keys, r0, r1, lo, hi, types }

const TrackRow kTracks[] = {
    TRACK("wire:rotation", wire_rotation, 6, 0, 936, -90.0f, 1340.0f, "SL"),
    TRACK("wire:color", wire_color, 2, 0, 790, 0.0f, 2.0f, "S"),
    TRACK("wire:scale", wire_scale, 2, 0, 790, 0.1f, 0.2f, "S"),
    TRACK("wire:z", wire_z, 2, 0, 790, -102.0f, -40.0f, "SR"),
    TRACK("wire:y", wire_y, 2, 0, 790, -10.0f, 0.0f, "S"),
    TRACK("wire:x", wire_x, 2, 0, 790, -26.400002f, 0.0f, "SR"),
    TRACK("racer:scale", racer_scale, 2, 0, 384, 0.0f, 0.02f, "S"),
    TRACK("racer:roll", racer_roll, 19, 0, 766, -16.0f, 83.0f, "SLR"),
    TRACK("racer:yaw", racer_yaw, 18, 0, 757, -110.0f, 180.0f, "SLR"),
    TRACK("racer:pitch", racer_pitch, 10, 0, 681, -30.0f, 5.0f, "SLR"),
    TRACK("racer:z", racer_z, 16, 0, 791, -190.0f, 104.0f, "SLR"),
    TRACK("racer:y", racer_y, 8, 0, 720, 34.0f, 110.0f, "SLR"),
    TRACK("racer:x", racer_x, 17, 0, 760, -134.0f, 220.0f, "SLR"),
    TRACK("target:cube_color", target_cube_color, 5, 0, 960, 1.0f, 3.9f, "S"),
    TRACK("target:text_length", target_text_length, 109, 24, 1027, 0.0f, 105.0f, "SLR"),
    TRACK("target:text_color", target_text_color, 49, 0, 908, 0.0f, 13.0f, "S"),
    TRACK("target:text_size", target_text_size, 5, 0, 880, 20.0f, 32.0f, "S"),
    TRACK("target:text_y", target_text_y, 8, 0, 880, 64.0f, 450.0f, "SL"),
    TRACK("target:text_x", target_text_x, 5, 0, 880, 26.0f, 159.0f, "S"),
    TRACK("target:text_index", target_text_index, 10, 0, 960, 0.0f, 10.0f, "S"),
    TRACK("target:zoom", target_zoom, 9, 0, 960, 0.5f, 6.399997f, "SR"),
    TRACK("target:blip_size", target_blip_size, 2, 0, 184, 4.0f, 6.0f, "S"),
    TRACK("target:blip_speed", target_blip_speed, 3, 0, 185, 9.0f, 14.0f, "SL"),
    TRACK("target:offset_y", target_offset_y, 16, 0, 1008, -400.0f, 79.0f, "SLR"),
    TRACK("target:offset_x", target_offset_x, 17, 0, 1008, -342.0f, 95.0f, "SLR"),
    TRACK("target:3color", target_3color, 3, 0, 960, 0.0f, 16.0f, "SR"),
    TRACK("target:2color", target_2color, 19, 0, 960, 0.0f, 16.0f, "SL"),
    TRACK("target:1color", target_1color, 17, 176, 960, 0.0f, 16.0f, "SL"),
    TRACK("target:3blip", target_3blip, 2, 0, 608, 0.0f, 1.0f, "S"),
    TRACK("target:3y", target_3y, 9, 0, 960, 0.0f, 198.0f, "SL"),
    TRACK("target:3x", target_3x, 8, 0, 960, 0.0f, 285.0f, "SL"),
    TRACK("target:2blip", target_2blip, 3, 0, 447, 0.0f, 1.0f, "S"),
    TRACK("target:2y", target_2y, 25, 0, 960, 0.0f, 410.0f, "SLR"),
    TRACK("target:2x", target_2x, 21, 0, 960, 0.0f, 511.0f, "SLR"),
    TRACK("target:1blip", target_1blip, 4, 184, 680, 0.0f, 1.0f, "S"),
    TRACK("target:1y", target_1y, 25, 128, 960, 0.0f, 480.0f, "SLR"),
    TRACK("target:1x", target_1x, 22, 128, 960, 0.0f, 640.0f, "SLR"),
    TRACK("car:line_start_x", car_line_start_x, 4, 0, 528, -158.0f, -156.0f, "SL"),
    TRACK("car:line_between", car_line_between, 3, 0, 528, 50.000015f, 51.200012f, "SL"),
    TRACK("car:line_amount", car_line_amount, 2, 0, 528, 6.0f, 6.0f, "S"),
    TRACK("car:line_y", car_line_y, 2, 0, 528, 33.0f, 33.0f, "S"),
    TRACK("car:line_length", car_line_length, 2, 0, 528, 385.0f, 385.0f, "S"),
    TRACK("car:line_start_z", car_line_start_z, 4, 0, 528, -155.0f, -153.0f, "SL"),
    TRACK("car:between_y", car_between_y, 2, 0, 528, 10.0f, 10.0f, "S"),
    TRACK("car:between_side", car_between_side, 3, 0, 528, 2.0f, 2.0f, "SL"),
    TRACK("car:speed", car_speed, 1, 0, 0, 20.1f, 20.1f, "S"),
    TRACK("car:amount", car_amount, 1, 0, 0, 20.0f, 20.0f, "S"),
    TRACK("car:height", car_height, 1, 0, 0, 0.5f, 0.5f, "S"),
    TRACK("car:length", car_length, 1, 0, 0, 1.400003f, 1.400003f, "S"),
    TRACK("car:width", car_width, 1, 0, 0, 0.7f, 0.7f, "S"),
    TRACK("cube:icon_color_e", cube_icon_color_e, 2, 0, 792, 3.0f, 3.0f, "S"),
    TRACK("cube:icon_color_s", cube_icon_color_s, 2, 0, 792, 2.0f, 2.0f, "S"),
    TRACK("cube:color_end", cube_color_end, 2, 0, 792, 3.0f, 3.0f, "S"),
    TRACK("cube:color_start", cube_color_start, 2, 0, 792, 16.0f, 16.0f, "S"),
    TRACK("cube:street_sizemul", cube_street_sizemul, 4, 0, 792, 0.1f, 0.3f, "S"),
    TRACK("cube:street_size", cube_street_size, 4, 0, 792, 2.0f, 2.699999f, "S"),
    TRACK("cube:height_rand", cube_height_rand, 2, 0, 792, 48.0f, 48.0f, "S"),
    TRACK("cube:height_mult", cube_height_mult, 2, 0, 792, 2.0f, 2.0f, "S"),
    TRACK("cube:height_base", cube_height_base, 2, 0, 792, 37.0f, 37.0f, "R"),
    TRACK("cube:area_w", cube_area_w, 2, 0, 792, 420.0f, 420.0f, "S"),
    TRACK("cube:rotate_y", cube_rotate_y, 6, 0, 792, 0.0f, 0.0f, "SL"),
    TRACK("cube:target_overlay", cube_target_overlay, 3, 0, 792, 0.0f, 1.0f, "S"),
    TRACK("cube:camera_fov", cube_camera_fov, 12, 0, 792, 28.0f, 100.0f, "SLR"),
    TRACK("cube:camera_yaw", cube_camera_yaw, 21, 0, 976, -140.0f, 220.0f, "SLR"),
    TRACK("cube:camera_pitch", cube_camera_pitch, 15, 0, 976, -50.0f, 103.8f, "SLR"),
    TRACK("cube:camera_mode", cube_camera_mode, 7, 0, 976, 0.0f, 1.0f, "S"),
    TRACK("cube:camera_tz", cube_camera_tz, 9, 0, 792, -190.0f, 57.0f, "SLR"),
    TRACK("cube:camera_ty", cube_camera_ty, 5, 0, 792, 0.0f, 53.0f, "SR"),
    TRACK("cube:camera_tx", cube_camera_tx, 12, 0, 792, -106.0f, 1.0f, "SLR"),
    TRACK("cube:camera_z", cube_camera_z, 25, 0, 909, -220.0f, 108.0f, "SLR"),
    TRACK("cube:camera_y", cube_camera_y, 21, 0, 976, 26.0f, 172.0f, "SLR"),
    TRACK("cube:camera_x", cube_camera_x, 26, 0, 909, -190.0f, 50.0f, "SLR"),
    TRACK("cube:recursion", cube_recursion, 2, 0, 792, 6.0f, 6.0f, "S"),
    TRACK("cube:icon_range", cube_icon_range, 2, 0, 792, 3.0f, 3.0f, "S"),
    TRACK("cube:rand_range", cube_rand_range, 2, 0, 792, 13.0f, 13.0f, "S"),
    TRACK("cube:rseed", cube_rseed, 2, 0, 792, 11.0f, 11.0f, "S"),
    TRACK("fog:end", fog_end, 8, 0, 764, 20.0f, 500.0f, "SLR"),
    TRACK("fog:start", fog_start, 3, 0, 728, 0.0f, 0.0f, "S"),
    TRACK("fog:density", fog_density, 9, 0, 764, 0.0f, 1.0f, "SR"),
    TRACK("fog:color", fog_color, 3, 0, 728, 16.0f, 16.0f, "S"),
    TRACK("fog:mode", fog_mode, 5, 0, 728, 0.0f, 2.0f, "S"),
    TRACK("fog:enabled", fog_enabled, 11, 0, 960, 0.0f, 1.0f, "S"),
    TRACK("scene", scene, 17, 0, 1048, 0.0f, 99.0f, "S"),
};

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
    for (const TrackRow& row : kTracks) {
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
    EXPECT_EQ(sizeof kTracks / sizeof kTracks[0], 83u);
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
