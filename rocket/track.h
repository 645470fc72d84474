// track: keyframe tracks and their evaluation at a fractional row.
//
// A track is a named list of keys sorted by strictly ascending row, no two
// keys on the same row. Each key holds a value and the way the track moves
// from it to the next key (its key_type). Between two keys the track is
// interpolated with t = (row - ra) / (rb - ra) from the fractional row; before
// the first key it holds the first key's value, from the last key on the last
// key's value, and a track with no keys is 0.0 everywhere.
//
// A track owns neither its name nor its keys: compiled-in tracks point into
// static tables, and the tracks of a track-file device (rocket/device) hold
// heap copies that belong to the device. Evaluation never changes a track and
// allocates nothing; each call is an independent binary search (no cursor is
// cached between calls).
//
// Failure: a key type outside KEY_STEP..KEY_RAMP met during evaluation, or a
// broken search invariant, stops the program through the C runtime's
// assertion failure ("rocket/track"), in every build configuration.
#pragma once

#include <cstdint>

enum key_type : int32_t {
    KEY_STEP = 0,   // the key's value, held until the next key
    KEY_LINEAR = 1, // va + (vb - va) * t
    KEY_SMOOTH = 2, // va + (vb - va) * t^2 * (3 - 2t)
    KEY_RAMP = 3,   // va + (vb - va) * t^2
};

// The names of a key type: the word a score writes, the enumerator generated
// source writes, and the letter the track table and the track view show.
struct key_type_names {
    const char* word;   // "ramp"
    const char* source; // "KEY_RAMP"
    char letter;        // 'R'
};
// The names of type; for a value outside KEY_STEP..KEY_RAMP "?", "" and '?'.
const key_type_names* key_type_names_of(key_type type);
// The type whose word is word; false for any other text.
bool key_type_of_word(const char* word, key_type* type);

// One keyframe; three 32-bit fields in this order.
struct track_key {
    int32_t row;
    float value;
    key_type type;
};

// One named track, such as "cube:camera_x".
struct sync_track {
    const char* name;
    track_key* keys;
    int32_t num_keys;
};

// Index of the key at exactly that row, or -(insertion index) - 1 when there
// is none: -1 before the first key (and on an empty track), -num_keys - 1
// after the last.
int32_t sync_find_key(const sync_track* t, int32_t row);

// The track's value at a fractional row. Rows beyond the signed 32-bit range
// give the first or the last key's value, as does a NaN row the first key's.
double sync_get_val(const sync_track* t, double row);

// Interpolation from key k toward the key that follows it in memory, at a
// fractional row between the two; the formulas sync_get_val applies.
double key_linear(const track_key* k, double row);
double key_smooth(const track_key* k, double row);
double key_ramp(const track_key* k, double row);
