// score: score text into tracks (see score.h).
#include "rocket/score.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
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

// Parses the lines of text from `at` (a line's start) up to `to` (a line's
// end, after its "\n", or the text's size), the first of them line number
// `line`, as Score_Parse does; layout->lineEnd is set from the text's first
// line when it is among them. Without `opens`, a "[name]" line stops the
// parse, as an error without a message.
static bool _Score_ParseLines(const char* text, size_t at, size_t to, int line,
                              std::vector<ScoreTrack>* tracks, size_t before,
                              std::set<std::string>* names, ScoreLayout* layout, ScoreError* error,
                              bool opens = true) {
    const size_t opened = tracks->size();
    char buffer[SCORE_LINE_MAX + 1];
    for (; at < to; line++) {
        const char* start = text + at;
        const char* newline = (const char*)memchr(start, '\n', to - at);
        const size_t length = newline ? (size_t)(newline - start) : to - at;
        // A "\r" before the "\n" belongs to the line end; it is a blank to
        // the words either way.
        ScoreLine place = {at, length, newline ? 1u : 0u};
        if (newline && length > 0 && start[length - 1] == '\r') {
            place.length--;
            place.ending++;
        }
        if (at == 0 && place.ending == 2) layout->lineEnd = "\r\n";
        at += length + (newline ? 1 : 0);
        if (length > SCORE_LINE_MAX) return _Score_Fail(error, line, "line too long");
        if (memchr(start, '\0', length)) return _Score_Fail(error, line, "a NUL byte in the line");
        memcpy(buffer, start, length);
        buffer[length] = '\0';
        if (!_Score_ParseLine(buffer, place, line, tracks, before, names, layout, error))
            return false;
        if (!opens && tracks->size() != opened) return _Score_Fail(error, line, "");
    }
    return true;
}

bool Score_Parse(const char* text, size_t size, std::vector<ScoreTrack>* tracks, ScoreError* error,
                 ScoreLayout* layout) {
    const size_t before = tracks->size();
    std::set<std::string> names;
    for (const ScoreTrack& t : *tracks) names.insert(t.name);

    ScoreLayout found = {{}, "\n"};
    if (!_Score_ParseLines(text, 0, size, 1, tracks, before, &names, &found, error)) {
        tracks->resize(before);
        return false;
    }
    if (layout) *layout = std::move(found);
    return true;
}

// ---------------------------------------------------------------------------
// A change parsed alone

// A line moved by delta bytes.
static void _Score_Shift(ScoreLine* line, ptrdiff_t delta) {
    line->start += delta;
}
static void _Score_Shift(ScoreKeyLine* line, ptrdiff_t delta) {
    line->line.start += delta;
    for (size_t& word : line->word) word += delta;
}

bool Score_ParseChange(const char* text, size_t size, const ScoreChange& change,
                       const ScoreTrack* tracks, const ScoreLayout& layout, ScoreReparse* reparse) {
    const size_t count = layout.tracks.size();
    if (change.at > size || change.added > size - change.at) return false;
    // The lines the change touched, whole: from the start of the line it
    // begins in to the end of the line its last byte (or, for bytes only
    // taken away, the byte after them) is in. Before and after them both
    // texts are the same bytes.
    size_t from = change.at;
    while (from > 0 && text[from - 1] != '\n') from--;
    size_t to = change.at + change.added;
    if (to < size) {
        const char* newline = (const char*)memchr(text + to, '\n', size - to);
        to = newline ? (size_t)(newline - text) + 1 : size;
    }
    const size_t oldTo = to - change.added + change.removed;

    // The track the lines were in: the last one opened before them. A
    // "[name]" line among them is for a whole parse.
    size_t track = count;
    for (size_t t = 0; t < count; t++) {
        const size_t header = layout.tracks[t].header.start;
        if (header >= from && header < oldTo) return false;
        if (header < from) track = t;
    }
    // The old key lines among them: keys [first, last) of the track.
    size_t first = 0, last = 0;
    if (track < count) {
        const std::vector<ScoreKeyLine>& lines = layout.tracks[track].keys;
        auto startsBefore = [](const ScoreKeyLine& line, size_t at) {
            return line.line.start < at;
        };
        first = std::lower_bound(lines.begin(), lines.end(), from, startsBefore) - lines.begin();
        last = std::lower_bound(lines.begin(), lines.end(), oldTo, startsBefore) - lines.begin();
    }

    // The new lines, after the track's key before them; a key line before
    // the first track, or a new "[name]", is for a whole parse, which also
    // says where a line that does not parse is wrong.
    std::vector<ScoreTrack> read;
    std::set<std::string> names;
    ScoreLayout found = {{}, layout.lineEnd};
    if (track < count) {
        read.push_back({tracks[track].name, {}});
        if (first > 0) read[0].keys.push_back(tracks[track].keys[first - 1]);
        found.tracks.push_back({layout.tracks[track].header, {}});
    }
    ScoreError error;
    if (!_Score_ParseLines(text, from, to, 0, &read, 0, &names, &found, &error, false))
        return false;
    if (from == 0) {
        // The first line's end may have changed.
        const char* newline = (const char*)memchr(text, '\n', size);
        found.lineEnd = newline && newline > text && newline[-1] == '\r' ? "\r\n" : "\n";
    }
    ScoreReparse result = {track,        first, last, {}, {}, (ptrdiff_t)to - (ptrdiff_t)oldTo,
                           found.lineEnd};
    if (track < count) {
        result.keys.swap(read[0].keys);
        if (first > 0) result.keys.erase(result.keys.begin());
        const std::vector<track_key>& keys = tracks[track].keys;
        if (!result.keys.empty() && last < keys.size() && result.keys.back().row >= keys[last].row)
            return false;
        result.lines.swap(found.tracks[0].keys);
    }
    *reparse = std::move(result);
    return true;
}

// The items [first, last) of v replaced by those of with, the items after
// moved once at most.
template <typename T>
static void _Score_Splice(std::vector<T>* v, size_t first, size_t last,
                          const std::vector<T>& with) {
    const size_t old = last - first, common = std::min(old, with.size());
    std::copy(with.begin(), with.begin() + common, v->begin() + first);
    if (with.size() > old)
        v->insert(v->begin() + last, with.begin() + common, with.end());
    else
        v->erase(v->begin() + first + common, v->begin() + last);
}

void Score_TakeChange(const ScoreReparse& reparse, ScoreTrack* tracks, ScoreLayout* layout) {
    const size_t count = layout->tracks.size();
    layout->lineEnd = reparse.lineEnd;
    const ptrdiff_t delta = reparse.delta;
    size_t moved = 0; // the first track all of whose lines move
    if (reparse.track < count) {
        _Score_Splice(&tracks[reparse.track].keys, reparse.first, reparse.last, reparse.keys);
        std::vector<ScoreKeyLine>& lines = layout->tracks[reparse.track].keys;
        _Score_Splice(&lines, reparse.first, reparse.last, reparse.lines);
        if (delta != 0)
            for (size_t k = reparse.first + reparse.lines.size(); k < lines.size(); k++)
                _Score_Shift(&lines[k], delta);
        moved = reparse.track + 1;
    }
    if (delta == 0) return;
    for (size_t t = moved; t < count; t++) {
        _Score_Shift(&layout->tracks[t].header, delta);
        for (ScoreKeyLine& key : layout->tracks[t].keys) _Score_Shift(&key, delta);
    }
}

bool Score_ReadText(const char* path, std::string* text, ScoreError* error) {
    FILE* f = fopen(path, "rb");
    if (!f) return _Score_Fail(error, 0, strerror(errno));
    // Read straight into the text, sized from the file's size (a byte more,
    // to see its end at once) and grown while a file that grows gives more.
    struct stat st;
    size_t room = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
    size_t have = 0, got;
    text->resize(room);
    while ((got = fread(&(*text)[have], 1, room - have, f)) > 0) {
        have += got;
        if (have == room) text->resize(room *= 2);
    }
    text->resize(have);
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
