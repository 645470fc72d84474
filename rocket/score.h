// score: the show's choreography as text, parsed into tracks.
//
// A score holds tracks one after another: a line "[name]" opens a track, then
// one key a line as "row value type" (type one of step, linear, smooth,
// ramp), rows strictly ascending. "#" starts a comment; blank lines are
// ignored. A line holds at most 510 characters besides its line end. The
// name is everything between "[" and the first "]" (at least one byte), so
// it may hold blanks, quotes or colons; rows are whole numbers in the signed
// 32-bit range; values are finite floats as strtof reads them (values below
// the normal range included: 1e-45 is the smallest subnormal, 1e-50 is 0).
//
// Records: a ScoreTrack owns its name and keys (standard containers); the
// caller owns the list the parser appends to. Nothing here is static.
//
// Failure: anything malformed (a key outside a track, a bad number or type,
// rows out of order, a name given twice, a NUL byte, an over-long line)
// stops the parse at its line: the call returns false, the list is left as it
// was before the call, and the error record says where and why.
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

// Parses size bytes of score text and appends its tracks to *tracks; a name
// already in *tracks counts as given twice. Each text opens its own tracks:
// keys before its first "[name]" are an error, never more keys for the last
// track of an earlier file.
bool Score_Parse(const char* text, size_t size, std::vector<ScoreTrack>* tracks, ScoreError* error);
// Score_Parse on a whole file; one that cannot be read gives line 0 and the
// system's reason.
bool Score_ReadFile(const char* path, std::vector<ScoreTrack>* tracks, ScoreError* error);
