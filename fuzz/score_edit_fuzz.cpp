// Fuzz target: the workbench's score writer (workbench/score_edit). The input is a
// score text, a NUL byte, then up to 8 edits, four bytes each (the score parser
// refuses NUL, so the text cannot hold one):
//   byte 0   bits 0-1: put a key (value from a table), remove a key, cycle a
//            key's type, put a key (value from bytes 2-3 as half a float);
//            bits 2-7: the track, one of the text's or three new names;
//   byte 1-2 the row: bit 7 of byte 1 set takes an existing key's row (byte 2
//            picks it), else the other 15 bits less 0x4000, the extremes
//            0x3FFF and -0x4000 standing for INT32_MAX and INT32_MIN;
//   byte 3   the value's index in the table, or its low half.
// Each edit changes one track's keys in memory with the editor's operations
// and writes them into the text with ScoreEdit_SetKeys. Properties after
// every edit:
//   - the text written parses, and its tracks are the ones in memory, in
//     order, key for key (row, type and the float to the bit);
//   - every line the edit did not touch is unchanged: taking out the key lines
//     of the rows whose key changed, the old and the new text are the same
//     lines (a last line without a line end may gain one), a new track adding
//     only its "[name]" line and blank lines before it at the end.
//   - the new text parsed from the lines that changed (Score_ParseChange and
//     Score_TakeChange into the old parse), where the parser takes the change
//     that way, reads as the whole text does: the same tracks and keys, every
//     line and word where it stands; and the same for the edit undone.
// At the end the history, which keeps only each edit's changed bytes, undoes
// every edit back to the first text's bytes, and redoes them to the last.
#include "fuzz_support.h"

#include "score_edit.h"
#include "rocket/score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

namespace {

enum { kMostEdits = 8 };

// One line of a text: its bytes up to a "\n" (a "\r" before it included) and
// whether a "\n" ends it.
struct Line {
    std::string bytes;
    bool ended;
};

std::vector<Line> _Lines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        if (newline == std::string::npos) {
            lines.push_back({text.substr(at), false});
            break;
        }
        lines.push_back({text.substr(at, newline - at), true});
        at = newline + 1;
    }
    return lines;
}

// What a line of a text that parses is: a header (its name), a key (its
// row) or neither (a comment or a blank line). Read here as the score's form
// says, not with the writer's code: "#" starts a comment, blanks around.
enum LineKind { LineOther, LineHeader, LineKey };
LineKind _Kind(const std::string& line, std::string* name, long* row) {
    const size_t stop = std::min(line.find('#'), line.size());
    const size_t start = line.find_first_not_of(" \t\r\v\f");
    if (start == std::string::npos || start >= stop) return LineOther;
    if (line[start] == '[') {
        *name = line.substr(start + 1, line.find(']', start) - start - 1);
        return LineHeader;
    }
    *row = strtol(line.c_str() + start, nullptr, 10);
    return LineKey;
}

bool _SameKey(const track_key& a, const track_key& b) {
    return a.row == b.row && a.type == b.type && memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

const track_key* _Find(const std::vector<track_key>& keys, int row) {
    for (const track_key& k : keys)
        if (k.row == row) return &k;
    return nullptr;
}

// The text's lines without the key lines of track at the given rows.
std::vector<Line> _Without(const std::string& text, const std::string& track,
                           const std::vector<int>& rows) {
    std::vector<Line> kept;
    bool inside = false;
    for (const Line& line : _Lines(text)) {
        std::string name;
        long row = 0;
        const LineKind kind = _Kind(line.bytes, &name, &row);
        if (kind == LineHeader) inside = name == track;
        bool touched = false;
        if (kind == LineKey && inside)
            for (int r : rows) touched = touched || r == row;
        if (!touched) kept.push_back(line);
    }
    return kept;
}

// The same line, but for a last line without a line end that gained one
// (and with it the "\r" of a text whose lines end in "\r\n").
bool _Untouched(const Line& before, const Line& after) {
    if (before.ended) return after.ended && after.bytes == before.bytes;
    return after.bytes == before.bytes || (after.ended && after.bytes == before.bytes + "\r");
}

void _CheckUntouchedLines(const std::string& before, const std::string& after,
                          const std::string& track, const std::vector<track_key>& was,
                          const std::vector<track_key>& now, bool added) {
    std::vector<int> rows;
    for (const track_key& k : was) {
        const track_key* n = _Find(now, k.row);
        if (!n || !_SameKey(*n, k)) rows.push_back(k.row);
    }
    for (const track_key& k : now)
        if (!_Find(was, k.row)) rows.push_back(k.row);
    const std::vector<Line> a = _Without(before, track, rows), b = _Without(after, track, rows);
    FUZZ_CHECK(b.size() >= a.size());
    for (size_t i = 0; i < a.size(); i++) FUZZ_CHECK(_Untouched(a[i], b[i]));
    // What is left of the new text: nothing, or a new track's header after
    // blank lines.
    size_t i = a.size();
    if (!added) {
        FUZZ_CHECK(i == b.size());
        return;
    }
    while (i + 1 < b.size() && b[i].bytes.find_first_not_of("\r") == std::string::npos) i++;
    FUZZ_CHECK(i + 1 == b.size());
    FUZZ_CHECK(b[i].bytes == "[" + track + "]");
}

// The parse of `text` from the change that made it out of the text before
// (its parse `was`, `wasLayout`), when the parser takes it that way, is the
// whole parse (`tracks`, `layout`).
void _CheckChangeParse(const std::string& before, const std::string& text,
                       const std::vector<ScoreTrack>& was, const ScoreLayout& wasLayout,
                       const std::vector<ScoreTrack>& tracks, const ScoreLayout& layout) {
    ScoreReparse reparse;
    if (!Score_ParseChange(text.data(), text.size(), ScoreEdit_SpanOf(before, text), was.data(),
                           wasLayout, &reparse))
        return;
    std::vector<ScoreTrack> read = was;
    ScoreLayout readLayout = wasLayout;
    Score_TakeChange(reparse, read.data(), &readLayout);
    FUZZ_CHECK(read.size() == tracks.size());
    FUZZ_CHECK(strcmp(readLayout.lineEnd, layout.lineEnd) == 0);
    FUZZ_CHECK(readLayout.tracks.size() == layout.tracks.size());
    for (size_t t = 0; t < tracks.size(); t++) {
        FUZZ_CHECK(read[t].name == tracks[t].name);
        FUZZ_CHECK(read[t].keys.size() == tracks[t].keys.size());
        for (size_t k = 0; k < tracks[t].keys.size(); k++)
            FUZZ_CHECK(_SameKey(read[t].keys[k], tracks[t].keys[k]));
        const ScoreTrackLines &a = readLayout.tracks[t], &b = layout.tracks[t];
        FUZZ_CHECK(memcmp(&a.header, &b.header, sizeof a.header) == 0);
        FUZZ_CHECK(a.keys.size() == b.keys.size());
        for (size_t k = 0; k < b.keys.size(); k++)
            FUZZ_CHECK(memcmp(&a.keys[k], &b.keys[k], sizeof a.keys[k]) == 0);
    }
}

const float kValues[] = {0.0f,   -0.0f,  1.0f,          -1.0f,        0.1f,
                         1e-7f,  1e-45f, 3.4028235e38f, -26.4000015f, 12.5f,
                         300.0f, 1e10f,  0.333333343f,  16777217.0f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* nul = (const uint8_t*)memchr(data, 0, size);
    const size_t textSize = nul ? (size_t)(nul - data) : size;
    const std::string first((const char*)data, textSize);
    std::vector<ScoreTrack> tracks;
    ScoreError error;
    ScoreLayout layout;
    if (!Score_Parse(first.data(), first.size(), &tracks, &error, &layout)) return 0;
    // The parse of the text as it stands, for parsing the next one's change.
    std::vector<ScoreTrack> parsed = tracks;

    const uint8_t* edit = nul ? nul + 1 : data + size;
    const uint8_t* end = data + size;
    const char* const newNames[] = {"new", "cube:new", "a b"};
    std::string text = first;
    ScoreEditHistory history;
    for (int n = 0; n < kMostEdits && end - edit >= 4; n++, edit += 4) {
        const int kind = edit[0] & 3;
        const size_t pick = (size_t)(edit[0] >> 2) % (tracks.size() + 3);
        const std::string name =
            pick < tracks.size() ? tracks[pick].name : newNames[pick - tracks.size()];
        size_t index = 0;
        while (index < tracks.size() && tracks[index].name != name) index++;
        const bool added = index == tracks.size();
        const std::vector<track_key> was = added ? std::vector<track_key>() : tracks[index].keys;

        int row;
        if (edit[1] & 0x80) {
            if (was.empty()) continue;
            row = was[edit[2] % was.size()].row;
        } else {
            const int r = ((edit[1] & 0x7F) << 8 | edit[2]) - 0x4000;
            row = r == 0x3FFF ? INT32_MAX : r == -0x4000 ? INT32_MIN : r;
        }
        float value = kValues[edit[3] % (sizeof kValues / sizeof kValues[0])];
        if (kind == 3) {
            const uint32_t bits = (uint32_t)edit[2] << 24 | (uint32_t)edit[3] << 16;
            memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) continue;
        }
        std::vector<track_key> keys = was;
        if (kind == 0 || kind == 3) keys = ScoreEdit_PutKey(was, row, value);
        if (kind == 1 && !ScoreEdit_RemoveKey(&keys, row)) continue;
        if (kind == 2 && !ScoreEdit_CycleType(&keys, row)) continue;

        std::string written;
        FUZZ_CHECK(ScoreEdit_SetKeys(text, name, keys, &written, &error));
        if (added) tracks.push_back({name, {}});
        tracks[index].keys = keys;

        std::vector<ScoreTrack> back;
        ScoreLayout backLayout;
        FUZZ_CHECK(Score_Parse(written.data(), written.size(), &back, &error, &backLayout));
        FUZZ_CHECK(back.size() == tracks.size());
        for (size_t t = 0; t < back.size(); t++) {
            FUZZ_CHECK(back[t].name == tracks[t].name);
            FUZZ_CHECK(back[t].keys.size() == tracks[t].keys.size());
            for (size_t k = 0; k < back[t].keys.size(); k++)
                FUZZ_CHECK(_SameKey(back[t].keys[k], tracks[t].keys[k]));
        }
        _CheckUntouchedLines(text, written, name, was, keys, added);
        _CheckChangeParse(text, written, parsed, layout, back, backLayout);
        // Undoing the edit is a change the same way.
        _CheckChangeParse(written, text, back, backLayout, parsed, layout);
        ScoreEditHistory_Push(&history,
                              {{ScoreEdit_Change("score.txt", text, written)}, name, row});
        text = written;
        parsed.swap(back);
        layout = backLayout;
    }

    // Every edit undone gives the first bytes back, every one redone the last.
    const std::string last = text;
    while (const ScoreEditStep* step = ScoreEditHistory_ToUndo(&history)) {
        FUZZ_CHECK(step->files.size() == 1);
        FUZZ_CHECK(ScoreEdit_Apply(text, step->files[0], true, &text));
        ScoreEditHistory_Undone(&history);
    }
    FUZZ_CHECK(text == first);
    while (const ScoreEditStep* step = ScoreEditHistory_ToRedo(&history)) {
        FUZZ_CHECK(ScoreEdit_Apply(text, step->files[0], false, &text));
        ScoreEditHistory_Redone(&history);
    }
    FUZZ_CHECK(text == last);
    return 0;
}
