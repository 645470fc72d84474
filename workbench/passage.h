// passage: the track editor's operations on passages, as pure functions on
// tracks' keys. A passage is a span of rows of one or more tracks; a clip is
// a passage's keys taken out, their rows counted from the passage's first
// row, to be put back anywhere. Each operation takes keys (ascending rows)
// and gives new keys, or refuses with a reason and gives nothing; none
// touches a file, a track record or static state. The editor turns the
// result into one edit of the score (score_reload), one step of its history.
//
// Keys that an operation moves onto rows that hold keys of the track already
// replace those keys (a paste, a move, a stretch); keys never move before
// row 0 nor past kPassageLastRow: such an operation is refused.
#pragma once

#include "rocket/track.h"

#include <string>
#include <vector>

typedef std::vector<track_key> PassageKeys;

// The last row a key may stand on: far beyond any show, and every row's
// seconds well inside an int.
const int kPassageLastRow = 1 << 24;

// Rows first to last, both included (first <= last).
struct PassageRows {
    int first, last;
};
inline int Passage_Length(PassageRows rows) {
    return rows.last - rows.first + 1;
}

// ---- one track

// The keys on the rows, their rows made relative to rows.first.
PassageKeys Passage_Copy(const PassageKeys& keys, PassageRows rows);
// Without the keys on the rows.
PassageKeys Passage_Clear(const PassageKeys& keys, PassageRows rows);
// The clip's keys put at row `at` (a clip key at relative row r lands on
// at + r), replacing every key on the `length` rows from `at` on.
bool Passage_Paste(const PassageKeys& keys, const PassageKeys& clip, int length, int at,
                   PassageKeys* out, std::string* reason);
// The keys on the rows moved by `rows` (earlier when negative), replacing
// the keys they land on.
bool Passage_Move(const PassageKeys& keys, PassageRows rows, int by, PassageKeys* out,
                  std::string* reason);
// Rows inserted (count > 0) or removed (count < 0) at row `at`: every key
// from `at` on moves by count; removing takes the keys of the removed rows
// (at to at - count - 1) away with them.
bool Passage_InsertRows(const PassageKeys& keys, int at, int count, PassageKeys* out,
                        std::string* reason);
// The keys on the rows spread over `length` rows from rows.first: a key at
// rows.first + r lands on rows.first + round(r * length / old length).
// Refused when two keys land on one row.
bool Passage_Stretch(const PassageKeys& keys, PassageRows rows, int length, PassageKeys* out,
                     std::string* reason);
// The values of the keys on the rows: `step` added; scaled by `factor`
// about `about`. Refused when a value would leave the finite floats.
bool Passage_Bias(const PassageKeys& keys, PassageRows rows, float step, PassageKeys* out,
                  std::string* reason);
bool Passage_Scale(const PassageKeys& keys, PassageRows rows, float factor, float about,
                   PassageKeys* out, std::string* reason);

// ---- several tracks

// A clip of several tracks side by side (the first is the leftmost), and
// the passage's length in rows.
struct PassageClip {
    std::vector<PassageKeys> tracks;
    int length;
};
PassageClip Passage_CopyTracks(const std::vector<PassageKeys>& tracks, PassageRows rows);
