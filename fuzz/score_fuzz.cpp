// Fuzz target: score text through Score_Parse (rocket/score), the parser of
// the score compiler, then the export's check and evaluation of whatever it
// accepted.
//
// Each input is parsed after a track of another file, "kept", so names given
// twice across files and the list left alone on failure are covered too.
// Properties of an accepted score: every new track named (no "]", line end or
// NUL in the name) and named once, keys in strictly ascending row, finite
// values, types KEY_STEP to KEY_RAMP, every track one the export can write,
// and the value at a key's row that key's own value; the layout holds a
// header line for every new track and a key line for every key, in the
// text's order, each key's words reading back as its row, value and type.
// A rejected score leaves the list as it was and names a line of the text.
#include "fuzz_support.h"

#include "rocket/export.h"
#include "rocket/score.h"
#include "rocket/track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

// Where the layout says each line and word stands, against what the parse
// read; the lines in the text's order.
static void _CheckLayout(const std::string& text, const std::vector<ScoreTrack>& tracks,
                         const ScoreLayout& layout) {
    FUZZ_CHECK(layout.tracks.size() + 1 == tracks.size());
    size_t after = 0; // the end of the last line seen
    auto checkLine = [&](const ScoreLine& line) {
        FUZZ_CHECK(line.start >= after && line.ending <= 2);
        after = line.start + line.length + line.ending;
        FUZZ_CHECK(after <= text.size());
        const std::string end = text.substr(line.start + line.length, line.ending);
        FUZZ_CHECK(end == (line.ending == 2 ? "\r\n" : line.ending == 1 ? "\n" : ""));
        FUZZ_CHECK(line.ending > 0 || after == text.size());
    };
    for (size_t t = 0; t < layout.tracks.size(); t++) {
        const ScoreTrackLines& lines = layout.tracks[t];
        const ScoreTrack& track = tracks[t + 1];
        checkLine(lines.header);
        FUZZ_CHECK(
            text.substr(lines.header.start, lines.header.length).find("[" + track.name + "]") !=
            std::string::npos);
        FUZZ_CHECK(lines.keys.size() == track.keys.size());
        for (size_t k = 0; k < lines.keys.size(); k++) {
            const ScoreKeyLine& key = lines.keys[k];
            checkLine(key.line);
            for (int w = 0; w < 3; w++)
                FUZZ_CHECK(key.word[w] >= key.line.start &&
                           key.word[w] + key.wordLength[w] <= key.line.start + key.line.length);
            const std::string row = text.substr(key.word[0], key.wordLength[0]);
            const std::string value = text.substr(key.word[1], key.wordLength[1]);
            const std::string type = text.substr(key.word[2], key.wordLength[2]);
            FUZZ_CHECK(strtol(row.c_str(), nullptr, 10) == track.keys[k].row);
            const float back = strtof(value.c_str(), nullptr);
            FUZZ_CHECK(memcmp(&back, &track.keys[k].value, sizeof back) == 0);
            FUZZ_CHECK(type == key_type_names_of(track.keys[k].type)->word);
        }
    }
    FUZZ_CHECK(strcmp(layout.lineEnd, "\n") == 0 || strcmp(layout.lineEnd, "\r\n") == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ScoreTrack> tracks = {{"kept", {{0, 1.0f, KEY_STEP}}}};
    ScoreError error;
    ScoreLayout layout;
    if (!Score_Parse((const char*)data, size, &tracks, &error, &layout)) {
        FUZZ_CHECK(tracks.size() == 1 && tracks[0].name == "kept" && tracks[0].keys.size() == 1);
        int lines = 1 + (int)std::count(data, data + size, (uint8_t)'\n');
        FUZZ_CHECK(error.line >= 1 && error.line <= lines);
        FUZZ_CHECK(error.message[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(tracks[0].keys.size() == 1);
    _CheckLayout(std::string((const char*)data, size), tracks, layout);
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
