// score: score text into tracks (see score.h).
#include "rocket/score.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

// Longest line, without its line end.
enum { SCORE_LINE_MAX = 510 };

static bool _Score_Fail(ScoreError* error, int line, const char* reason) {
    error->line = line;
    snprintf(error->message, sizeof error->message, "%s", reason);
    return false;
}

// What stands between and around words: the blanks of isspace in the C
// locale, save the line end.
static bool _Score_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The first words of a line (at most four are needed): where each starts in
// the line, its length, and how many there are.
struct _ScoreWords {
    int count;
    size_t start[4], length[4];
};

static void _Score_Words(const char* text, _ScoreWords* words) {
    words->count = 0;
    size_t at = 0;
    while (words->count < 4) {
        while (_Score_Blank(text[at])) at++;
        if (!text[at]) return;
        words->start[words->count] = at;
        while (text[at] && !_Score_Blank(text[at])) at++;
        words->length[words->count] = at - words->start[words->count];
        words->count++;
    }
}

// One line, comment and all, NUL-terminated in text, standing at place in
// the whole text. Adds to *tracks and *layout; keys go only to a track this
// text opened (the first "before" tracks are another file's).
static bool _Score_ParseLine(char* text, const ScoreLine& place, int line,
                             std::vector<ScoreTrack>* tracks, size_t before,
                             std::set<std::string>* names, ScoreLayout* layout, ScoreError* error) {
    char* hash = strchr(text, '#');
    if (hash) *hash = '\0';
    _ScoreWords words;
    _Score_Words(text, &words);
    if (words.count == 0) return true;
    if (text[words.start[0]] == '[') {
        const char* open = text + words.start[0];
        const char* end = strchr(open, ']');
        const char* after = end ? end + 1 : nullptr;
        while (after && _Score_Blank(*after)) after++;
        if (!end || end == open + 1 || *after != '\0')
            return _Score_Fail(error, line, "a track name is written [name]");
        std::string name(open + 1, end);
        if (!names->insert(name).second) return _Score_Fail(error, line, "track named twice");
        tracks->push_back({name, {}});
        layout->tracks.push_back({place, {}});
        return true;
    }
    if (tracks->size() == before) return _Score_Fail(error, line, "key before the first [track]");

    if (words.count != 3) return _Score_Fail(error, line, "a key is written: row value type");
    ScoreKeyLine at = {place, {}, {}};
    for (int w = 0; w < 3; w++) {
        text[words.start[w] + words.length[w]] = '\0';
        at.word[w] = place.start + words.start[w];
        at.wordLength[w] = words.length[w];
    }
    char* end = nullptr;
    errno = 0;
    const long row = strtol(text + words.start[0], &end, 10);
    if (*end || errno || row < INT32_MIN || row > INT32_MAX)
        return _Score_Fail(error, line, "the row is not a whole number");
    // strtof also reports ERANGE for a value below the normal floats, which
    // it still reads (1e-45 as the smallest subnormal, 1e-50 as 0): only an
    // overflow, read as infinity, is refused.
    const float value = strtof(text + words.start[1], &end);
    if (*end || !std::isfinite(value)) return _Score_Fail(error, line, "the value is not a number");
    key_type type;
    if (!key_type_of_word(text + words.start[2], &type))
        return _Score_Fail(error, line, "the type is not step, linear, smooth or ramp");
    std::vector<track_key>& keys = tracks->back().keys;
    if (!keys.empty() && keys.back().row >= row)
        return _Score_Fail(error, line, "rows must rise from key to key");
    keys.push_back({(int32_t)row, value, type});
    layout->tracks.back().keys.push_back(at);
    return true;
}

bool Score_Parse(const char* text, size_t size, std::vector<ScoreTrack>* tracks, ScoreError* error,
                 ScoreLayout* layout) {
    const size_t before = tracks->size();
    std::set<std::string> names;
    for (const ScoreTrack& t : *tracks) names.insert(t.name);

    ScoreLayout found = {{}, "\n"};
    char buffer[SCORE_LINE_MAX + 1];
    bool ok = true;
    int line = 0;
    for (size_t at = 0; ok && at < size; line++) {
        const char* start = text + at;
        const char* newline = (const char*)memchr(start, '\n', size - at);
        const size_t length = newline ? (size_t)(newline - start) : size - at;
        // A "\r" before the "\n" belongs to the line end; it is a blank to
        // the words either way.
        ScoreLine place = {at, length, newline ? 1u : 0u};
        if (newline && length > 0 && start[length - 1] == '\r') {
            place.length--;
            place.ending++;
        }
        if (line == 0 && place.ending == 2) found.lineEnd = "\r\n";
        at += length + (newline ? 1 : 0);
        if (length > SCORE_LINE_MAX) {
            ok = _Score_Fail(error, line + 1, "line too long");
        } else if (memchr(start, '\0', length)) {
            ok = _Score_Fail(error, line + 1, "a NUL byte in the line");
        } else {
            memcpy(buffer, start, length);
            buffer[length] = '\0';
            ok = _Score_ParseLine(buffer, place, line + 1, tracks, before, &names, &found, error);
        }
    }
    if (!ok) {
        tracks->resize(before);
        return false;
    }
    if (layout) *layout = std::move(found);
    return true;
}

bool Score_ReadText(const char* path, std::string* text, ScoreError* error) {
    FILE* f = fopen(path, "rb");
    if (!f) return _Score_Fail(error, 0, strerror(errno));
    text->clear();
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, got);
    const bool failed = ferror(f) != 0;
    const int reason = errno;
    fclose(f);
    if (failed) return _Score_Fail(error, 0, strerror(reason ? reason : EIO));
    return true;
}

bool Score_ReadFile(const char* path, std::vector<ScoreTrack>* tracks, ScoreError* error) {
    std::string text;
    return Score_ReadText(path, &text, error) &&
           Score_Parse(text.data(), text.size(), tracks, error);
}
