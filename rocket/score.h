// score: the show's choreography as text, parsed into tracks.
//
// A score holds tracks one after another: a line "[name]" opens a track, then
// one key a line as "row value type" (type one of step, linear, smooth,
// ramp), rows strictly ascending. "#" starts a comment; blank lines are
// ignored. Lines end at "\n"; the blanks around and between words are
// spaces, tabs, "\r", "\v" and "\f". A line holds at most 510 characters
// besides its "\n". The name is everything between "[" and the first "]" (at
// least one byte), so it may hold blanks, quotes or colons; rows are whole
// numbers in the signed 32-bit range; values are finite floats as strtof
// reads them (values below the normal range included: 1e-45 is the smallest
// subnormal, 1e-50 is 0).
//
// The parse can also say where each track's header and key lines stand in
// the text (ScoreLayout), for a writer that changes some lines and keeps
// every other byte: it then reads the text only through this parser. A text
// changed in one place is parsed again from the parse before it and the
// lines changed (Score_ParseChange), so that an edit of one key in a large
// file does not read the file again.
//
// Records: a ScoreTrack owns its name and keys (standard containers); the
// caller owns the list the parser appends to. Nothing here is static.
//
// Failure: anything malformed (a key outside a track, a bad number or type,
// rows out of order, a name given twice, a NUL byte, an over-long line)
// stops the parse at its line: the call returns false, the list and the
// layout are left as they were before the call, and the error record says
// where and why.
#pragma once

#include "rocket/track.h"

#include <cstddef>
#include <string>
#include <vector>

struct ScoreTrack {
    std::string name;
    std::vector<track_key> keys; // ascending row, finite values, types 0 to 3
};

struct ScoreError {
    int line;          // 1 for the first line; 0 when the file cannot be read
    char message[128]; // one line without line end, such as "rows must rise from key to key"
};

// Where a line stands in its text: the offset of its first byte, its length
// without its line end, and the line end's length (2 for "\r\n", 1 for "\n",
// 0 on a last line without one; a "\r" before no "\n" is a byte of the line).
struct ScoreLine {
    size_t start, length, ending;
};

// A key line, and where its words stand: row, value and type, each as its
// offset in the text and its length. The line's bytes after the type are
// blanks and a comment.
struct ScoreKeyLine {
    ScoreLine line;
    size_t word[3], wordLength[3];
};

// The lines of one track: its "[name]" line, and its key lines in key order.
struct ScoreTrackLines {
    ScoreLine header;
    std::vector<ScoreKeyLine> keys;
};

// Where the tracks a text opened stand in it, in order (the i-th is the
// i-th track the parse appended), and the line end of its first line, "\n"
// when it has none.
struct ScoreLayout {
    std::vector<ScoreTrackLines> tracks;
    const char* lineEnd; // "\n" or "\r\n"
};

// Parses size bytes of score text and appends its tracks to *tracks; a name
// already in *tracks counts as given twice. Each text opens its own tracks:
// keys before its first "[name]" are an error, never more keys for the last
// track of an earlier file. With a layout, *layout says where the lines of
// the tracks appended stand.
bool Score_Parse(const char* text, size_t size, std::vector<ScoreTrack>* tracks, ScoreError* error,
                 ScoreLayout* layout = nullptr);
// A text changed in one place: from byte `at` on, `removed` bytes of the
// old text became `added` bytes; the bytes before and after are the same in
// both.
struct ScoreChange {
    size_t at, removed, added;
};

// What a change makes of a text's parse: the keys and key lines of one track
// that give way to others, and how far the lines after them move.
struct ScoreReparse {
    size_t track;       // the track whose keys change; the track count for none
    size_t first, last; // its keys [first, last) give way to `keys`
    std::vector<track_key> keys;
    std::vector<ScoreKeyLine> lines; // where `keys` stand in the new text
    ptrdiff_t delta;                 // how far every line after them moves
    const char* lineEnd;             // the new text's
};

// The parse of a changed text from the parse of the text before it, reading
// only the lines the change touched: tracks and layout are the old text's
// whole parse (layout.tracks.size() tracks), text and size the new text. Its
// outcome goes into *reparse, nothing else changes; Score_TakeChange then
// makes the old parse what Score_Parse gives for the new text alone. False,
// *reparse left alone, for a change it does not take this way: one that
// touches a "[name]" line or makes one, or whose lines do not parse;
// Score_Parse on the whole text then gives the answer (and the error's
// line). Costs the lines changed.
bool Score_ParseChange(const char* text, size_t size, const ScoreChange& change,
                       const ScoreTrack* tracks, const ScoreLayout& layout, ScoreReparse* reparse);
// Puts what Score_ParseChange found into the parse it was given, in place:
// the keys and lines spliced, the lines after them moved. Costs the lines
// after the change, and no new memory but for keys added.
void Score_TakeChange(const ScoreReparse& reparse, ScoreTrack* tracks, ScoreLayout* layout);
// A whole file's bytes into *text; one that cannot be read gives false, line
// 0 and the system's reason ("No such file or directory").
bool Score_ReadText(const char* path, std::string* text, ScoreError* error);
// Score_Parse on a whole file; one that cannot be read gives line 0 and the
// system's reason.
bool Score_ReadFile(const char* path, std::vector<ScoreTrack>* tracks, ScoreError* error);
