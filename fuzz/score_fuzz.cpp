// Fuzz target: score text through Score_Parse (rocket/score), the parser of
// the score compiler, then the export's check and evaluation of whatever it
// accepted.
//
// Each input is parsed after a track of another file, "kept", so names given
// twice across files and the list left alone on failure are covered too.
// Properties of an accepted score: every new track named (no "]", line end or
// NUL in the name) and named once, keys in strictly ascending row, finite
// values, types KEY_STEP to KEY_RAMP, every track one the export can write,
// and the value at a key's row that key's own value. A rejected score leaves
// the list as it was and names a line of the text.
#include "fuzz_support.h"

#include "rocket/export.h"
#include "rocket/score.h"
#include "rocket/track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ScoreTrack> tracks = {{"kept", {{0, 1.0f, KEY_STEP}}}};
    ScoreError error;
    if (!Score_Parse((const char*)data, size, &tracks, &error)) {
        FUZZ_CHECK(tracks.size() == 1 && tracks[0].name == "kept" && tracks[0].keys.size() == 1);
        int lines = 1 + (int)std::count(data, data + size, (uint8_t)'\n');
        FUZZ_CHECK(error.line >= 1 && error.line <= lines);
        FUZZ_CHECK(error.message[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(tracks[0].keys.size() == 1);
    std::set<std::string> names;
    for (const ScoreTrack& t : tracks) {
        FUZZ_CHECK(!t.name.empty() && names.insert(t.name).second);
        FUZZ_CHECK(t.name.find_first_of(std::string("]\n\0", 3)) == std::string::npos);
        const sync_track track = {t.name.c_str(), (track_key*)t.keys.data(),
                                  (int32_t)t.keys.size()};
        FUZZ_CHECK(check_save_sync(&track, nullptr, 0) == 0);
        for (size_t k = 0; k < t.keys.size(); k++) {
            const track_key& key = t.keys[k];
            FUZZ_CHECK(std::isfinite(key.value));
            FUZZ_CHECK(key.type >= KEY_STEP && key.type <= KEY_RAMP);
            if (k > 0) FUZZ_CHECK(key.row > t.keys[k - 1].row);
            FUZZ_CHECK(sync_find_key(&track, key.row) == (int32_t)k);
            // Interpolation scales the span to the next key by 0 there, which
            // only an infinite span (two huge values of opposite sign) survives.
            bool finiteSpan = k + 1 == t.keys.size() || key.type == KEY_STEP ||
                              std::isfinite((double)t.keys[k + 1].value - key.value);
            if (finiteSpan) FUZZ_CHECK(sync_get_val(&track, key.row) == (double)key.value);
            sync_get_val(&track, key.row + 0.5);
        }
    }
    return 0;
}
