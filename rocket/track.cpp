// track: key search and evaluation (see track.h).
//
// Precision is fixed on purpose, so that tracks evaluate to the same doubles
// everywhere: the row distance of two keys is an integer difference, the value
// distance a single-precision difference, and everything after that double.
#include "rocket/track.h"

// The runtime's assertion failure is wanted even where NDEBUG strips assert():
// going on past an impossible key type would return garbage to the show.
#undef NDEBUG
#include <assert.h>

#include <cmath>
#include <cstring>

#define TRACK_CHECK(condition, text)                                                               \
    ((condition) ? (void)0 : __assert_fail(text, "rocket/track", __LINE__, __func__))

// In type order (KEY_STEP is 0), then what stands for any other value.
static const key_type_names types_[] = {
    {"step", "KEY_STEP", 'S'},
    {"linear", "KEY_LINEAR", 'L'},
    {"smooth", "KEY_SMOOTH", 'M'},
    {"ramp", "KEY_RAMP", 'R'},
    {"?", "", '?'},
};

const key_type_names* key_type_names_of(key_type type) {
    return &types_[type >= KEY_STEP && type <= KEY_RAMP ? type : KEY_RAMP + 1];
}

bool key_type_of_word(const char* word, key_type* type) {
    for (int i = KEY_STEP; i <= KEY_RAMP; i++) {
        if (strcmp(word, types_[i].word) == 0) {
            *type = (key_type)i;
            return true;
        }
    }
    return false;
}

int32_t sync_find_key(const sync_track* t, int32_t row) {
    int32_t lo = 0, hi = t->num_keys;

    while (lo < hi) {
        // Same as (lo + hi) / 2 for counts of 0 or more, without the overflow.
        int32_t mi = lo + (hi - lo) / 2;
        TRACK_CHECK(mi != hi, "mi != hi");

        if (t->keys[mi].row < row)
            lo = mi + 1;
        else if (t->keys[mi].row > row)
            hi = mi;
        else
            return mi; // exact hit
    }
    TRACK_CHECK(lo == hi, "lo == hi");

    // Not found: the one's complement of the insertion point.
    return -lo - 1;
}

// Row distance in 64 bits: the same as the 32-bit difference for every pair of
// keys it can hold, and no overflow for keys far apart.
static double _Track_T(const track_key* k, double row) {
    return (row - k[0].row) / (double)((int64_t)k[1].row - (int64_t)k[0].row);
}

static double _Track_Span(const track_key* k) {
    float span = k[1].value - k[0].value; // single precision, then widened
    return span;
}

double key_linear(const track_key* k, double row) {
    double t = _Track_T(k, row);
    return t * _Track_Span(k) + k[0].value;
}

double key_smooth(const track_key* k, double row) {
    double t = _Track_T(k, row);
    return _Track_Span(k) * ((t * t) * (3 - (t + t))) + k[0].value;
}

double key_ramp(const track_key* k, double row) {
    double t = _Track_T(k, row);
    return _Track_Span(k) * (t * t) + k[0].value;
}

double sync_get_val(const sync_track* t, double row) {
    // No keys: nothing to hold, the track is zero everywhere.
    if (t->num_keys <= 0) return 0.0;

    // The whole row. One outside the 32-bit range lies before the first key or
    // after the last one whatever the keys' rows; NaN falls to the first key.
    double whole = std::floor(row);
    if (!(whole >= (double)INT32_MIN)) return t->keys[0].value;
    if (whole > (double)INT32_MAX) return t->keys[t->num_keys - 1].value;
    int32_t irow = (int32_t)whole;

    // On a miss, step back from the insertion point to the key before it.
    int32_t idx = sync_find_key(t, irow);
    if (idx < 0) idx = -idx - 2;

    // Before the first key: hold the first key's value.
    if (idx < 0) return t->keys[0].value;
    // At or after the last key: nothing to move toward, hold its value.
    if (idx > t->num_keys - 2) return t->keys[t->num_keys - 1].value;

    // Between two keys, with t from the fractional row.
    const track_key* k = t->keys + idx;
    switch (k->type) {
        case KEY_STEP: return k->value;
        case KEY_LINEAR: return key_linear(k, row);
        case KEY_SMOOTH: return key_smooth(k, row);
        case KEY_RAMP: return key_ramp(k, row);
    }
    TRACK_CHECK(false, "Invalid key type");
    return 0.0;
}
