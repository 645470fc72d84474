// track_table: the show's tracks and the figures of their keys.
#include "track_table.h"

#include "rocket_tracks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Holds the figures of each show track: its key count, first and last row, lowest and highest
// value, and the letters of its key types. For some tracks it also holds a full key list, and it
// checks given keys against both. The TRACK macro takes the track variable's address and also
// stringifies its name, so entries are tied to tracks by pointer. TrackTable_Keeps reports the
// first departure from the figures in short numbers for the score reload. TrackTable_Warning
// reports it with exact numbers and, for tracks with a full list, also names the first key that
// differs. Both share one check: count, then rows, values, types.
#define TRACK(name, id, keys, r0, r1, lo, hi, types)                                               \
    { name, #id, &id, keys, r0, r1, lo, hi, types }

// TrackTable_Find and the score reload match an entry by its name; kFixed and TrackTable_FixedKeys
// match it by the address of its track variable.
const TrackFigures kTrackTable[] = {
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

// The count is taken from the array, so adding a TRACK line needs no other change.
const int kTrackTableSize = (int)(sizeof kTrackTable / sizeof kTrackTable[0]);

// The tracks fixed key by key, each with every key in row order.
namespace {

// One track's full key list, tied to the table by the same sync_track** that the table's entry
// holds.
struct FixedTrack {
    sync_track** track;
    std::vector<track_key> keys;
};

// Short names for the key types in the lists below.
const key_type S = KEY_STEP, L = KEY_LINEAR, R = KEY_RAMP;

// Only tracks listed here have fixed keys. For any other track, TrackTable_FixedKeys gives null
// and TrackTable_Warning stops after the figures check.
const FixedTrack kFixed[] = {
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

} // namespace

const track_key* TrackTable_FixedKeys(const TrackFigures& figures, int* count) {
    // Matched by pointer, not by name, so a track is found here only if its entry and its list
    // hold the same track variable's address.
    for (const FixedTrack& fixed : kFixed) {
        if (fixed.track != figures.track) continue;
        *count = (int)fixed.keys.size();
        return fixed.keys.data();
    }
    *count = 0;
    // A track without a list gets count 0 and null.
    return nullptr;
}

bool TrackTable_IsFixed(const TrackFigures& figures) {
    int count;
    // count is filled but unused; only whether a list was found matters.
    return TrackTable_FixedKeys(figures, &count) != nullptr;
}

const TrackFigures* TrackTable_Find(const char* name) {
    // Compares names exactly with strcmp and returns the first match, or null when there is none.
    for (const TrackFigures& f : kTrackTable)
        if (strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

std::string TrackTable_Types(const track_key* keys, int count) {
    std::string types;
    bool unknown = false;
    // The outer loop runs over types and the inner one over keys. Each type found adds its letter
    // once, in type order and whatever the order of the keys, so a linear key followed by a step
    // key still gives the step letter first.
    for (int letter = KEY_STEP; letter <= KEY_RAMP; letter++) {
        for (int i = 0; i < count; i++) {
            if (keys[i].type == letter) {
                types += key_type_names_of((key_type)letter)->letter;
                break;
            }
        }
    }
    // Any key whose type lies outside KEY_STEP to KEY_RAMP adds a single "?" at the end, which
    // none of the table's type strings holds.
    for (int i = 0; i < count; i++)
        if (keys[i].type < KEY_STEP || keys[i].type > KEY_RAMP) unknown = true;
    return unknown ? types + "?" : types;
}

static std::string _TrackTable_Number(float value) {
    char text[32];
    // %g keeps six significant digits. That is short enough for warnings but not always exact:
    // -26.400002 prints as -26.4.
    snprintf(text, sizeof text, "%g", (double)value);
    return text;
}

// The first figure the keys depart from, as what they have, `joiner`, and
// what the table has; "" when they keep every figure.
static std::string _TrackTable_Departure(const TrackFigures& f, const track_key* keys, int count,
                                         const char* joiner, std::string (*number)(float value)) {
    // The count is checked first, and when it differs nothing else is compared. Three keys against
    // a table count of 2 give "3 keys, not 2" with the joiner of TrackTable_Keeps.
    if (count != f.keys)
        return std::to_string(count) + (count == 1 ? " key" : " keys") + joiner +
               std::to_string(f.keys);
    // No keys against a table count of 0 keep every figure. This test also keeps keys[0] from
    // being read when there are no keys.
    if (count == 0) return "";
    // The first and last rows are those of the first and last keys, so this check relies on the
    // keys being in row order. A departure reads, for example, "rows 0-800, not 0-790".
    const int first = keys[0].row, last = keys[count - 1].row;
    if (first != f.firstRow || last != f.lastRow)
        return "rows " + std::to_string(first) + "-" + std::to_string(last) + joiner +
               std::to_string(f.firstRow) + "-" + std::to_string(f.lastRow);
    // The lowest and highest values over all keys are compared as exact floats with the table's
    // low and high.
    float low = keys[0].value, high = low;
    for (int i = 1; i < count; i++) {
        if (keys[i].value < low) low = keys[i].value;
        if (keys[i].value > high) high = keys[i].value;
    }
    if (low != f.low || high != f.high)
        return "values " + number(low) + " to " + number(high) + joiner + number(f.low) + " to " +
               number(f.high);
    // Types are checked last, so a types departure shows only when count, rows and values all
    // match.
    const std::string types = TrackTable_Types(keys, count);
    if (types != f.types) return "types " + types + joiner + f.types;
    return "";
}

bool TrackTable_Keeps(const TrackFigures& f, const track_key* keys, int count,
                      std::string* departure) {
    // TrackTable_Keeps joins with ", not " and uses short numbers; TrackTable_Warning uses ", the
    // table has " and exact numbers.
    const std::string d = _TrackTable_Departure(f, keys, count, ", not ", _TrackTable_Number);
    // *departure is written only when there is a departure, and is left alone otherwise.
    if (d.empty()) return true;
    *departure = d;
    return false;
}

// A value in the fewest digits that read back as the same float.
static std::string _TrackTable_Exact(float value) {
    char text[32];
    // Tries 6 to 9 significant digits and stops at the first form that reads back as the same
    // float. If 6 to 8 all fail, text holds the 9-digit form, which reads back exactly for any
    // float. For -26.400002f, 6 and 7 digits both print "-26.4", which reads back as another
    // float, and 8 digits give "-26.400002".
    for (int digits = 6; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (strtof(text, nullptr) == value) break;
    }
    return text;
}

// A key as the score writes it: row, value, type.
static std::string _TrackTable_Key(const track_key& key) {
    // Joins the row, the exact value and the type's word with blanks, so the warning shows the key
    // as the score would hold it.
    return std::to_string(key.row) + " " + _TrackTable_Exact(key.value) + " " +
           key_type_names_of(key.type)->word;
}

std::string TrackTable_Warning(const TrackFigures& f, const track_key* keys, int count) {
    // Every warning starts with the track's name and a colon.
    const std::string name = std::string(f.name) + ": ";
    const std::string d =
        _TrackTable_Departure(f, keys, count, ", the table has ", _TrackTable_Exact);
    // A departure from the figures is reported first and ends the check.
    if (!d.empty()) return name + d;
    int fixedCount;
    const track_key* fixed = TrackTable_FixedKeys(f, &fixedCount);
    // Tracks without a list get no key-by-key check. Neither does a list whose length differs from
    // the key count, which by now equals the table's count.
    if (!fixed || fixedCount != count) return "";
    // Keys are compared pairwise in order, with values compared exactly, and the first mismatch is
    // named by its position counted from 1. A second key with another row reads "NAME: key 2 is
    // ROW VALUE WORD, the table has ROW VALUE WORD".
    for (int i = 0; i < count; i++) {
        const track_key& k = keys[i];
        if (k.row == fixed[i].row && k.value == fixed[i].value && k.type == fixed[i].type) continue;
        return name + "key " + std::to_string(i + 1) + " is " + _TrackTable_Key(k) +
               ", the table has " + _TrackTable_Key(fixed[i]);
    }
    return "";
}
