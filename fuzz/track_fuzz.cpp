// Fuzz target: .track files through a track-file device (rocket/device), then
// evaluation of whatever track it accepted.
//
// Properties of an accepted track: keys in strictly ascending row, no NaN
// value, every type from KEY_STEP to KEY_RAMP, every key found at its own
// row, and the value at a key's row that key's own value (for a finite span to
// the next key). A rejected file leaves the track empty.
#include "fuzz_support.h"

#include "rocket/device.h"
#include "rocket/track.h"

#include <cmath>
#include <cstring>

// The input served through the device's file callbacks.
struct _FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};
static _FuzzInput input_;

static void* _Fuzz_Open(const char*, const char*) {
    input_.at = 0;
    return &input_;
}

static size_t _Fuzz_Read(void* dest, size_t size, size_t count, void* handle) {
    _FuzzInput* in = (_FuzzInput*)handle;
    if (size == 0) return 0;
    size_t n = (in->size - in->at) / size;
    if (n > count) n = count;
    memcpy(dest, in->data + in->at, n * size);
    in->at += n * size;
    return n;
}

static int _Fuzz_Close(void*) {
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input_ = {data, size, 0};
    sync_device* device = sync_create_device("sync");
    FUZZ_CHECK(device);
    sync_io_cb io = {_Fuzz_Open, _Fuzz_Read, _Fuzz_Close};
    sync_set_io_cb(device, &io);

    const sync_track* track = sync_get_track(device, "cube:camera_x");
    FUZZ_CHECK(track);
    FUZZ_CHECK(track->num_keys >= 0);
    FUZZ_CHECK((track->num_keys == 0) == (track->keys == nullptr));
    FUZZ_CHECK(track->num_keys == 0 || (size_t)track->num_keys * 9 + 4 <= size);
    for (int32_t k = 0; k < track->num_keys; k++) {
        const track_key& key = track->keys[k];
        FUZZ_CHECK(key.type >= KEY_STEP && key.type <= KEY_RAMP);
        FUZZ_CHECK(!std::isnan(key.value));
        if (k > 0) FUZZ_CHECK(key.row > track->keys[k - 1].row);
        FUZZ_CHECK(sync_find_key(track, key.row) == k);
        // (Interpolation scales the span to the next key by 0 there, which
        // only an infinite or NaN span survives.)
        double value = sync_get_val(track, key.row);
        bool finiteSpan = k + 1 == track->num_keys || key.type == KEY_STEP ||
                          std::isfinite(track->keys[k + 1].value - key.value);
        if (finiteSpan) FUZZ_CHECK(value == (double)key.value);
        // Between this key and the next, and far outside the track.
        sync_get_val(track, key.row + 0.5);
        sync_get_val(track, key.row - 0.25);
    }
    sync_get_val(track, -1e300);
    sync_get_val(track, 1e300);
    sync_get_val(track, NAN);
    sync_destroy_device(device);
    return 0;
}
