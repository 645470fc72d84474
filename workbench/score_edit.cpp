// score_edit: one track's key lines changed in a score file's text, and the
// edit history (see score_edit.h).
#include "score_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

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

// One track's key lines rewritten into *result, which holds the text up to
// *copied: `was` are the keys the text holds, `lines` where they stand,
// `keys` the ones it is to hold. Old and new keys are walked side by side,
// both in ascending rows: a key of both is kept or rewritten in place, an old
// key alone is taken out with its line, and new keys alone go after the old
// line before them (before the first old line when they come first), in its
// columns.
static void _ScoreEdit_WriteTrack(const std::string& text, const ScoreLayout& layout,
                                  const std::vector<track_key>& was, const ScoreTrackLines& lines,
                                  const std::vector<track_key>& keys, std::string* result,
                                  size_t* copied) {
    auto copyTo = [&](size_t at) {
        result->append(text, *copied, at - *copied);
        *copied = at;
    };
    auto lineEnd = [](const ScoreLine& line) { return line.start + line.length + line.ending; };
    // New keys below row `below`, each a line in the columns of model,
    // ended as `end` says.
    size_t next = 0;
    auto emitNew = [&](long below, const ScoreKeyLine* model, const std::string& end) {
        for (; next < keys.size() && keys[next].row < below; next++)
            *result += _ScoreEdit_KeyLine(keys[next], text, model) + end;
    };
    // New lines beside a line end as it does.
    auto endOf = [&](const ScoreLine& line) {
        return line.ending > 0 ? text.substr(line.start + line.length, line.ending)
                               : std::string(layout.lineEnd);
    };
    if (was.empty()) {
        copyTo(lineEnd(lines.header));
        if (lines.header.ending == 0 && !keys.empty()) *result += layout.lineEnd;
        emitNew(INT32_MAX + 1L, nullptr, layout.lineEnd);
        return;
    }
    // Unchanged lines are copied with the next change, in one piece.
    for (size_t k = 0; k < was.size(); k++) {
        const ScoreKeyLine& keyLine = lines.keys[k];
        const ScoreLine& line = keyLine.line;
        if (k == 0 && next < keys.size() && keys[next].row < was[0].row) {
            copyTo(line.start);
            emitNew(was[0].row, &keyLine, endOf(line));
        }
        const track_key* now = nullptr;
        if (next < keys.size() && keys[next].row == was[k].row) now = &keys[next++];
        if (!now) {
            copyTo(line.start);
            *copied = lineEnd(line); // taken out, line end and all
        } else if (!_ScoreEdit_SameKey(*now, was[k])) {
            copyTo(line.start);
            *result += _ScoreEdit_KeyLine(*now, text, &keyLine, &was[k]);
            *copied = keyLine.word[2] + keyLine.wordLength[2];
            copyTo(lineEnd(line)); // its comment and line end
        }
        const long below = k + 1 < was.size() ? was[k + 1].row : INT32_MAX + 1L;
        if (next < keys.size() && keys[next].row < below) {
            copyTo(lineEnd(line));
            const std::string end = endOf(line);
            if (line.ending == 0 && now) *result += end;
            emitNew(below, &keyLine, end);
        }
    }
}

bool ScoreEdit_SetTracks(const std::string& text, const ScoreTrack* parsed,
                         const ScoreLayout& layout,
                         const std::vector<const ScoreTrackKeys*>& tracks, std::string* out,
                         ScoreError* error) {
    for (const ScoreTrackKeys* track : tracks) {
        if (_ScoreEdit_Writable(track->keys, error)) continue;
        if (tracks.size() > 1) {
            const std::string message = track->track + ": " + error->message;
            snprintf(error->message, sizeof error->message, "%s", message.c_str());
        }
        return false;
    }
    // The keys each track of the text is to have, and the tracks it does
    // not hold, in the order given.
    const size_t count = layout.tracks.size();
    std::map<std::string, size_t> index;
    for (size_t t = 0; t < count; t++) index[parsed[t].name] = t;
    std::vector<const ScoreTrackKeys*> of(count, nullptr), added;
    for (const ScoreTrackKeys* track : tracks) {
        const auto found = index.find(track->track);
        if (found != index.end()) {
            of[found->second] = track;
            continue;
        }
        auto same = [&](const ScoreTrackKeys* a) { return a->track == track->track; };
        const auto again = std::find_if(added.begin(), added.end(), same);
        if (again != added.end())
            *again = track;
        else
            added.push_back(track);
    }

    // Written into *out where it is not the text itself, in the memory it
    // holds already.
    std::string local;
    std::string& result = out == &text ? local : *out;
    result.clear();
    result.reserve(text.size() + 256);
    size_t copied = 0;
    for (size_t t = 0; t < count; t++)
        if (of[t])
            _ScoreEdit_WriteTrack(text, layout, parsed[t].keys, layout.tracks[t], of[t]->keys,
                                  &result, &copied);
    result.append(text, copied, std::string::npos);
    // New sections at the end, each on a line of its own after a blank one.
    for (const ScoreTrackKeys* track : added) {
        if (!result.empty() && result.back() != '\n') result += "\n";
        if (!result.empty()) result += "\n";
        result += "[" + track->track + "]\n";
        for (const track_key& key : track->keys)
            result += _ScoreEdit_KeyLine(key, text, nullptr) + "\n";
    }
    if (&result == &local) out->swap(local);
    return true;
}

bool ScoreEdit_SetKeys(const std::string& text, const std::string& track,
                       const std::vector<track_key>& keys, std::string* out, ScoreError* error) {
    if (!_ScoreEdit_Writable(keys, error)) return false;
    std::vector<ScoreTrack> parsed;
    ScoreLayout layout;
    if (!Score_Parse(text.data(), text.size(), &parsed, error, &layout)) return false;
    const ScoreTrackKeys edit = {track, keys};
    return ScoreEdit_SetTracks(text, parsed.data(), layout, {&edit}, out, error);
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

// How many bytes a and b have in common from their start (forward) or from
// their end, at most n; compared a block at a time.
static size_t _ScoreEdit_Common(const char* a, const char* b, size_t n, bool forward) {
    enum { kBlock = 256 };
    size_t same = 0;
    while (n - same >= kBlock) {
        const size_t at = forward ? same : n - same - kBlock;
        if (memcmp(a + at, b + at, kBlock) != 0) break;
        same += kBlock;
    }
    if (forward)
        while (same < n && a[same] == b[same]) same++;
    else
        while (same < n && a[n - 1 - same] == b[n - 1 - same]) same++;
    return same;
}

ScoreChange ScoreEdit_SpanOf(const std::string& before, const std::string& after) {
    const size_t shorter = std::min(before.size(), after.size());
    const size_t head = _ScoreEdit_Common(before.data(), after.data(), shorter, true);
    // The common end, within what is left after the common start.
    const size_t tail =
        _ScoreEdit_Common(before.data() + before.size() - (shorter - head),
                          after.data() + after.size() - (shorter - head), shorter - head, false);
    return {head, before.size() - head - tail, after.size() - head - tail};
}

ScoreEditChange ScoreEdit_Change(const std::string& file, const std::string& before,
                                 const std::string& after) {
    const ScoreChange span = ScoreEdit_SpanOf(before, after);
    return {file, span.at, before.substr(span.at, span.removed), after.substr(span.at, span.added)};
}

bool ScoreEdit_Apply(const std::string& text, const ScoreEditChange& change, bool undo,
                     std::string* out) {
    const std::string& from = undo ? change.after : change.before;
    const std::string& to = undo ? change.before : change.after;
    if (change.at > text.size() || from.size() > text.size() - change.at ||
        text.compare(change.at, from.size(), from) != 0)
        return false;
    std::string local;
    std::string& result = out == &text ? local : *out;
    result.clear();
    result.reserve(text.size() - from.size() + to.size());
    result.append(text, 0, change.at);
    result += to;
    result.append(text, change.at + from.size(), std::string::npos);
    if (&result == &local) out->swap(local);
    return true;
}

ScoreChange ScoreEdit_Span(const ScoreEditChange& change, bool undo) {
    const size_t before = change.before.size(), after = change.after.size();
    return {change.at, undo ? after : before, undo ? before : after};
}

void ScoreEditHistory_Push(ScoreEditHistory* history, ScoreEditStep step) {
    history->redo.clear();
    history->undo.push_back(std::move(step));
    if (history->undo.size() > kScoreEditHistory) history->undo.erase(history->undo.begin());
}

const ScoreEditStep* ScoreEditHistory_ToUndo(const ScoreEditHistory* history) {
    return history->undo.empty() ? nullptr : &history->undo.back();
}

void ScoreEditHistory_Undone(ScoreEditHistory* history) {
    history->redo.push_back(std::move(history->undo.back()));
    history->undo.pop_back();
}

const ScoreEditStep* ScoreEditHistory_ToRedo(const ScoreEditHistory* history) {
    return history->redo.empty() ? nullptr : &history->redo.back();
}

void ScoreEditHistory_Redone(ScoreEditHistory* history) {
    history->undo.push_back(std::move(history->redo.back()));
    history->redo.pop_back();
}

void ScoreEditHistory_Clear(ScoreEditHistory* history) {
    history->undo.clear();
    history->redo.clear();
}

size_t ScoreEditHistory_Bytes(const ScoreEditHistory* history) {
    size_t bytes = 0;
    for (const std::vector<ScoreEditStep>* steps : {&history->undo, &history->redo})
        for (const ScoreEditStep& step : *steps) {
            bytes += sizeof step + step.what.size() + step.files.size() * sizeof(ScoreEditChange);
            for (const ScoreEditChange& change : step.files)
                bytes += change.file.size() + change.before.size() + change.after.size();
        }
    return bytes;
}
