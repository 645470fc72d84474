// score: score text into tracks (see score.h).
#include "rocket/score.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

// Longest line, without its line end.
enum { SCORE_LINE_MAX = 510 };

static bool _Score_Fail(ScoreError* error, int line, const char* reason) {
    error->line = line;
    snprintf(error->message, sizeof error->message, "%s", reason);
    return false;
}

// One line, comment and all, NUL-terminated in text. Adds to *tracks; keys
// go only to a track this text opened (the first "before" tracks are another
// file's).
static bool _Score_ParseLine(char* text, int line, std::vector<ScoreTrack>* tracks, size_t before,
                             std::set<std::string>* names, ScoreError* error) {
    char* hash = strchr(text, '#');
    if (hash) *hash = '\0';
    text += strspn(text, " \t\r\n");
    if (!*text) return true;
    if (*text == '[') {
        char* end = strchr(text, ']');
        if (!end || end == text + 1 || end[1 + strspn(end + 1, " \t\r\n")] != '\0')
            return _Score_Fail(error, line, "a track name is written [name]");
        std::string name(text + 1, end);
        if (!names->insert(name).second) return _Score_Fail(error, line, "track named twice");
        tracks->push_back({name, {}});
        return true;
    }
    if (tracks->size() == before) return _Score_Fail(error, line, "key before the first [track]");

    char rowWord[64], valueWord[64], typeWord[64], extra[8];
    if (sscanf(text, "%63s %63s %63s %7s", rowWord, valueWord, typeWord, extra) != 3)
        return _Score_Fail(error, line, "a key is written: row value type");
    char* end = nullptr;
    errno = 0;
    const long row = strtol(rowWord, &end, 10);
    if (*end || errno || row < INT32_MIN || row > INT32_MAX)
        return _Score_Fail(error, line, "the row is not a whole number");
    // strtof also reports ERANGE for a value below the normal floats, which
    // it still reads (1e-45 as the smallest subnormal, 1e-50 as 0): only an
    // overflow, read as infinity, is refused.
    const float value = strtof(valueWord, &end);
    if (*end || !std::isfinite(value)) return _Score_Fail(error, line, "the value is not a number");
    key_type type;
    if (!key_type_of_word(typeWord, &type))
        return _Score_Fail(error, line, "the type is not step, linear, smooth or ramp");
    std::vector<track_key>& keys = tracks->back().keys;
    if (!keys.empty() && keys.back().row >= row)
        return _Score_Fail(error, line, "rows must rise from key to key");
    keys.push_back({(int32_t)row, value, type});
    return true;
}

bool Score_Parse(const char* text, size_t size, std::vector<ScoreTrack>* tracks,
                 ScoreError* error) {
    const size_t before = tracks->size();
    std::set<std::string> names;
    for (const ScoreTrack& t : *tracks) names.insert(t.name);

    char buffer[SCORE_LINE_MAX + 1];
    bool ok = true;
    int line = 0;
    for (size_t at = 0; ok && at < size; line++) {
        const char* start = text + at;
        const char* newline = (const char*)memchr(start, '\n', size - at);
        size_t length = newline ? (size_t)(newline - start) : size - at;
        at += length + (newline ? 1 : 0);
        if (length > SCORE_LINE_MAX) {
            ok = _Score_Fail(error, line + 1, "line too long");
        } else if (memchr(start, '\0', length)) {
            ok = _Score_Fail(error, line + 1, "a NUL byte in the line");
        } else {
            memcpy(buffer, start, length);
            buffer[length] = '\0';
            ok = _Score_ParseLine(buffer, line + 1, tracks, before, &names, error);
        }
    }
    if (!ok) tracks->resize(before);
    return ok;
}

bool Score_ReadFile(const char* path, std::vector<ScoreTrack>* tracks, ScoreError* error) {
    FILE* f = fopen(path, "rb");
    if (!f) return _Score_Fail(error, 0, strerror(errno));
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    bool failed = ferror(f) != 0;
    int reason = errno;
    fclose(f);
    if (failed) return _Score_Fail(error, 0, strerror(reason ? reason : EIO));
    return Score_Parse(text.data(), text.size(), tracks, error);
}
