// score_edit: one track's key lines changed in a score file's text, and the
// edit history (see score_edit.h).
#include "score_edit.h"

#include <algorithm>
#include <cmath>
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

// A key line for key, without line end, in the columns of model (a key line
// of text; null for one blank between words). A model with one blank
// between its words is not aligned: one blank it is. `was`, when given, is
// the key the model line wrote: its value stays as written where the key
// keeps it.
static std::string _ScoreEdit_KeyLine(const track_key& key, const std::string& text,
                                      const ScoreKeyLine* model, const track_key* was = nullptr) {
    std::string words[3] = {std::to_string(key.row), ScoreEdit_ValueText(key.value),
                            key_type_names_of(key.type)->word};
    if (!model) return words[0] + " " + words[1] + " " + words[2];
    if (was && memcmp(&was->value, &key.value, sizeof key.value) == 0)
        words[1] = text.substr(model->word[1], model->wordLength[1]);
    // The columns, counted from the line's start.
    const size_t line = model->line.start;
    size_t start[3], length[3];
    for (int w = 0; w < 3; w++) {
        start[w] = model->word[w] - line;
        length[w] = model->wordLength[w];
    }
    std::string result = text.substr(line, start[0]);
    if (start[1] == start[0] + length[0] + 1 && start[2] == start[1] + length[1] + 1)
        return result + words[0] + " " + words[1] + " " + words[2];
    for (int w = 0; w < 3; w++) {
        if (w > 0) {
            const size_t gapStart = start[w - 1] + length[w - 1];
            const std::string gap = text.substr(line + gapStart, start[w] - gapStart);
            if (gap.find('\t') != std::string::npos)
                result += gap;
            else
                result += std::string(start[w] > result.size() ? start[w] - result.size() : 1, ' ');
        }
        result += words[w];
    }
    return result;
}

static bool _ScoreEdit_SameKey(const track_key& a, const track_key& b) {
    return a.row == b.row && a.type == b.type && memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

// Keys a score can hold: rows rising, finite values, the four types.
static bool _ScoreEdit_Writable(const std::vector<track_key>& keys, ScoreError* error) {
    for (size_t i = 0; i < keys.size(); i++) {
        const char* fault = nullptr;
        if (i > 0 && keys[i].row <= keys[i - 1].row)
            fault = "rows must rise from key to key";
        else if (!std::isfinite(keys[i].value))
            fault = "the value is not a number";
        else if (keys[i].type < KEY_STEP || keys[i].type > KEY_RAMP)
            fault = "the type is not step, linear, smooth or ramp";
        if (!fault) continue;
        error->line = 0;
        snprintf(error->message, sizeof error->message, "key %zu (row %d): %s", i, keys[i].row,
                 fault);
        return false;
    }
    return true;
}

bool ScoreEdit_SetKeys(const std::string& text, const std::string& track,
                       const std::vector<track_key>& keys, std::string* out, ScoreError* error) {
    if (!_ScoreEdit_Writable(keys, error)) return false;
    std::vector<ScoreTrack> parsed;
    ScoreLayout layout;
    if (!Score_Parse(text.data(), text.size(), &parsed, error, &layout)) return false;
    size_t index = 0;
    while (index < parsed.size() && parsed[index].name != track) index++;

    std::string result;
    if (index == parsed.size()) {
        // A new section at the end, on a line of its own.
        result = text;
        if (!result.empty() && result.back() != '\n') result += "\n";
        if (!result.empty()) result += "\n";
        result += "[" + track + "]\n";
        for (const track_key& key : keys) result += _ScoreEdit_KeyLine(key, text, nullptr) + "\n";
        *out = result;
        return true;
    }
    const std::vector<track_key>& was = parsed[index].keys;
    const ScoreTrackLines& lines = layout.tracks[index];

    // The text is copied up to each place that changes.
    size_t copied = 0;
    auto copyTo = [&](size_t at) {
        result.append(text, copied, at - copied);
        copied = at;
    };
    auto findKey = [](const std::vector<track_key>& list, int row) -> const track_key* {
        for (const track_key& k : list)
            if (k.row == row) return &k;
        return nullptr;
    };
    // New keys not in the old list, put after the old key before them.
    std::vector<track_key> added;
    for (const track_key& k : keys)
        if (!findKey(was, k.row)) added.push_back(k);
    size_t nextAdded = 0;
    // Writes the added keys below `below` in the columns of model.
    auto emitAdded = [&](long below, const ScoreKeyLine* model, const std::string& end) {
        while (nextAdded < added.size() && added[nextAdded].row < below) {
            result += _ScoreEdit_KeyLine(added[nextAdded], text, model) + end;
            nextAdded++;
        }
    };
    auto lineEnd = [&](const ScoreLine& line) { return line.start + line.length + line.ending; };

    if (was.empty()) {
        copyTo(lineEnd(lines.header));
        if (lines.header.ending == 0 && !added.empty()) result += layout.lineEnd;
        emitAdded(INT32_MAX + 1L, nullptr, layout.lineEnd);
    }
    for (size_t k = 0; k < was.size(); k++) {
        const ScoreKeyLine& keyLine = lines.keys[k];
        const ScoreLine& line = keyLine.line;
        // New lines beside this one end as it does.
        const std::string end = line.ending > 0 ? text.substr(line.start + line.length, line.ending)
                                                : std::string(layout.lineEnd);
        copyTo(line.start);
        if (k == 0) emitAdded(was[0].row, &keyLine, end);
        const track_key* now = findKey(keys, was[k].row);
        if (!now) {
            copied = lineEnd(line); // removed, line end and all
        } else if (!_ScoreEdit_SameKey(*now, was[k])) {
            const size_t rest = keyLine.word[2] + keyLine.wordLength[2];
            result += _ScoreEdit_KeyLine(*now, text, &keyLine, &was[k]);
            copied = rest;
        }
        copyTo(std::max(copied, lineEnd(line)));
        const long below = k + 1 < was.size() ? was[k + 1].row : INT32_MAX + 1L;
        if (nextAdded < added.size() && added[nextAdded].row < below) {
            if (line.ending == 0 && now) result += end;
            emitAdded(below, &keyLine, end);
        }
    }
    copyTo(text.size());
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
