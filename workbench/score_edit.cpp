// score_edit: one track's key lines changed in a score file's text, and the
// edit history (see score_edit.h).
#include "score_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string ScoreEdit_ValueText(float value) {
    // Nine significant digits always read back; fewer may, and a plain
    // "120" is shorter than the "1.2e+02" of two digits.
    std::string best;
    for (int digits = 1; digits <= 9; digits++) {
        char text[32];
        snprintf(text, sizeof text, "%.*g", digits, (double)value);
        const float back = strtof(text, nullptr);
        if (memcmp(&back, &value, sizeof value) == 0 &&
            (best.empty() || strlen(text) < best.size()))
            best = text;
    }
    return best;
}

std::string ScoreEdit_FileOf(const std::string& track) {
    return track.substr(0, track.find(':')) + ".txt";
}

// ---------------------------------------------------------------------------
// Key lines

// One line of the text: where it starts, its length without the line end,
// and the line end ("\n", "\r\n" or "" on a last line without one).
struct _ScoreLine {
    size_t start, length;
    std::string end;
};

static std::vector<_ScoreLine> _ScoreEdit_Lines(const std::string& text) {
    std::vector<_ScoreLine> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        const size_t stop = newline == std::string::npos ? text.size() : newline;
        _ScoreLine line = {at, stop - at, newline == std::string::npos ? "" : "\n"};
        // A "\r" ends a line only before a "\n": on a last line without one
        // it is a byte of the line, after which a line end is still needed.
        if (newline != std::string::npos && line.length > 0 && text[stop - 1] == '\r') {
            line.length--;
            line.end = "\r" + line.end;
        }
        lines.push_back(line);
        at = newline == std::string::npos ? text.size() : newline + 1;
    }
    return lines;
}

// What separates the words of a line: every byte the parser's sscanf takes
// for a blank, the vertical tab and form feed too.
static const char kBlanks[] = " \t\r\v\f";

// The three words of a key line and where each starts; the rest is the
// blanks and comment after the type. False for a line that is not a key.
struct _KeyWords {
    size_t start[3], length[3];
};

static bool _ScoreEdit_KeyWords(const std::string& line, _KeyWords* words) {
    const size_t hash = line.find('#');
    const std::string body = line.substr(0, hash);
    size_t at = 0;
    for (int w = 0; w < 3; w++) {
        at = body.find_first_not_of(kBlanks, at);
        if (at == std::string::npos || (w == 0 && body[at] == '[')) return false;
        const size_t stop = std::min(body.find_first_of(kBlanks, at), body.size());
        words->start[w] = at;
        words->length[w] = stop - at;
        at = stop;
    }
    return body.find_first_not_of(kBlanks, at) == std::string::npos;
}

// The track a header line opens, or false.
static bool _ScoreEdit_Header(const std::string& line, std::string* name) {
    const size_t hash = line.find('#');
    const std::string body = line.substr(0, hash);
    const size_t open = body.find_first_not_of(kBlanks);
    if (open == std::string::npos || body[open] != '[') return false;
    const size_t close = body.find(']', open);
    if (close == std::string::npos) return false;
    *name = body.substr(open + 1, close - open - 1);
    return true;
}

// A key line for key, in the columns of model (a key line, or empty for one
// blank between words); rest is what follows the type (a comment). A model
// with one blank between its words is not aligned: one blank it is. `was`,
// when given, is the key the model line wrote: its words stay as written
// where the key keeps them.
static std::string _ScoreEdit_KeyLine(const track_key& key, const std::string& model,
                                      const std::string& rest, const track_key* was = nullptr) {
    std::string words[3] = {std::to_string(key.row), ScoreEdit_ValueText(key.value),
                            key_type_names_of(key.type)->word};
    _KeyWords columns;
    if (model.empty() || !_ScoreEdit_KeyWords(model, &columns))
        return words[0] + " " + words[1] + " " + words[2] + rest;
    if (was && memcmp(&was->value, &key.value, sizeof key.value) == 0)
        words[1] = model.substr(columns.start[1], columns.length[1]);
    if (columns.start[1] == columns.start[0] + columns.length[0] + 1 &&
        columns.start[2] == columns.start[1] + columns.length[1] + 1)
        return model.substr(0, columns.start[0]) + words[0] + " " + words[1] + " " + words[2] +
               rest;
    std::string line = model.substr(0, columns.start[0]);
    for (int w = 0; w < 3; w++) {
        if (w > 0) {
            const size_t gapStart = columns.start[w - 1] + columns.length[w - 1];
            const std::string gap = model.substr(gapStart, columns.start[w] - gapStart);
            if (gap.find('\t') != std::string::npos)
                line += gap;
            else
                line += std::string(
                    columns.start[w] > line.size() ? columns.start[w] - line.size() : 1, ' ');
        }
        line += words[w];
    }
    return line + rest;
}

static bool _ScoreEdit_SameKey(const track_key& a, const track_key& b) {
    return a.row == b.row && a.type == b.type && memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

bool ScoreEdit_SetKeys(const std::string& text, const std::string& track,
                       const std::vector<track_key>& keys, std::string* out, ScoreError* error) {
    std::vector<ScoreTrack> parsed;
    if (!Score_Parse(text.data(), text.size(), &parsed, error)) return false;
    const ScoreTrack* old = nullptr;
    for (const ScoreTrack& t : parsed)
        if (t.name == track) old = &t;

    std::string result;
    if (!old) {
        // A new section at the end, on a line of its own.
        result = text;
        if (!result.empty() && result.back() != '\n') result += "\n";
        if (!result.empty()) result += "\n";
        result += "[" + track + "]\n";
        for (const track_key& key : keys) result += _ScoreEdit_KeyLine(key, "", "") + "\n";
        *out = result;
        return true;
    }

    // The section's key lines, in order (the parse says they are the keys).
    const std::vector<_ScoreLine> lines = _ScoreEdit_Lines(text);
    size_t header = 0;
    std::vector<size_t> keyLines;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string line = text.substr(lines[i].start, lines[i].length);
        std::string name;
        _KeyWords words;
        if (_ScoreEdit_Header(line, &name)) {
            inside = name == track;
            if (inside) header = i;
        } else if (inside && _ScoreEdit_KeyWords(line, &words)) {
            keyLines.push_back(i);
        }
    }
    const std::vector<track_key>& was = old->keys;

    // New keys not in the old list, emitted after the old key before them.
    auto isOld = [&](int row) {
        for (const track_key& k : was)
            if (k.row == row) return true;
        return false;
    };
    std::vector<track_key> added;
    for (const track_key& k : keys)
        if (!isOld(k.row)) added.push_back(k);
    size_t nextAdded = 0;
    // Emits the added keys below `below` in the columns of model.
    auto emitAdded = [&](long below, const std::string& model, const std::string& end) {
        while (nextAdded < added.size() && added[nextAdded].row < below) {
            result += _ScoreEdit_KeyLine(added[nextAdded], model, "") + end;
            nextAdded++;
        }
    };
    auto lineText = [&](size_t i) { return text.substr(lines[i].start, lines[i].length); };
    const std::string defaultEnd = lines.empty() || lines[0].end.empty() ? "\n" : lines[0].end;

    for (size_t i = 0; i < lines.size(); i++) {
        size_t k = 0;
        while (k < keyLines.size() && keyLines[k] != i) k++;
        const std::string line = lineText(i);
        if (k == keyLines.size()) {
            result += line + lines[i].end;
            if (i == header && keyLines.empty()) {
                if (lines[i].end.empty()) result += defaultEnd;
                emitAdded(INT32_MAX + 1L, "", defaultEnd);
            }
            continue;
        }
        const track_key& oldKey = was[k];
        const std::string end = lines[i].end.empty() ? defaultEnd : lines[i].end;
        if (k == 0) emitAdded(oldKey.row, line, end);
        const track_key* now = nullptr;
        for (const track_key& n : keys)
            if (n.row == oldKey.row) now = &n;
        const bool lastLine = lines[i].end.empty();
        if (!now) {
            // Removed: the line goes, line end and all.
        } else if (_ScoreEdit_SameKey(*now, oldKey)) {
            result += line + lines[i].end;
        } else {
            _KeyWords words;
            _ScoreEdit_KeyWords(line, &words);
            const std::string rest = line.substr(words.start[2] + words.length[2]);
            result += _ScoreEdit_KeyLine(*now, line, rest, &oldKey) + lines[i].end;
        }
        const long below = k + 1 < was.size() ? was[k + 1].row : INT32_MAX + 1L;
        if (nextAdded < added.size() && added[nextAdded].row < below) {
            if (lastLine && now) result += end;
            emitAdded(below, line, end);
        }
    }
    *out = result;
    return true;
}

// ---------------------------------------------------------------------------
// Edits on one track's keys

int ScoreEdit_KeyAtOrBefore(const std::vector<track_key>& keys, int row) {
    int found = -1;
    for (size_t i = 0; i < keys.size() && keys[i].row <= row; i++) found = (int)i;
    return found;
}

std::vector<track_key> ScoreEdit_PutKey(const std::vector<track_key>& keys, int row, float value) {
    std::vector<track_key> result = keys;
    const int at = ScoreEdit_KeyAtOrBefore(result, row);
    if (at >= 0 && result[at].row == row) {
        result[at].value = value;
        return result;
    }
    const key_type type = at >= 0 ? result[at].type : KEY_LINEAR;
    result.insert(result.begin() + (at + 1), track_key{row, value, type});
    return result;
}

bool ScoreEdit_RemoveKey(std::vector<track_key>* keys, int row) {
    const int at = ScoreEdit_KeyAtOrBefore(*keys, row);
    if (at < 0 || (*keys)[at].row != row) return false;
    keys->erase(keys->begin() + at);
    return true;
}

bool ScoreEdit_CycleType(std::vector<track_key>* keys, int row) {
    const int at = ScoreEdit_KeyAtOrBefore(*keys, row);
    if (at < 0) return false;
    track_key& key = (*keys)[at];
    key.type = (key_type)((key.type + 1) % 4);
    return true;
}

// ---------------------------------------------------------------------------
// History

void ScoreEditHistory_Push(ScoreEditHistory* history, const ScoreEditStep& step) {
    history->redo.clear();
    history->undo.push_back(step);
    if (history->undo.size() > kScoreEditHistory) history->undo.erase(history->undo.begin());
}

const ScoreEditStep* ScoreEditHistory_ToUndo(const ScoreEditHistory* history) {
    return history->undo.empty() ? nullptr : &history->undo.back();
}

void ScoreEditHistory_Undone(ScoreEditHistory* history) {
    history->redo.push_back(history->undo.back());
    history->undo.pop_back();
}

const ScoreEditStep* ScoreEditHistory_ToRedo(const ScoreEditHistory* history) {
    return history->redo.empty() ? nullptr : &history->redo.back();
}

void ScoreEditHistory_Redone(ScoreEditHistory* history) {
    history->undo.push_back(history->redo.back());
    history->redo.pop_back();
}

void ScoreEditHistory_Clear(ScoreEditHistory* history) {
    history->undo.clear();
    history->redo.clear();
}
