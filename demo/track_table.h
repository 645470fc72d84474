// track_table: the show's track table. For each of the show's 83 tracks, in
// the order they stand in the score: the editor name, the identifier, the
// compiled-in track, and the figures the table fixes for its keys (how many,
// the first and last row, the smallest and largest value, the key types).
// For most of the tracks the table also fixes every key (row, value, type):
// those are the tracks fixed key by key.
//
// The tests hold the compiled-in set to these figures and keys; the
// workbench holds a score it reloads to them and warns of a track that
// departs (the track still plays).
#pragma once

#include "rocket/track.h"

#include <string>

struct TrackFigures {
    const char* name;       // editor name, "cube:camera_x"
    const char* identifier; // "cube_camera_x"
    sync_track** track;     // the compiled-in track's public pointer
    int keys;
    int firstRow, lastRow;
    float low, high;   // smallest and largest key value
    const char* types; // key types used, as letters: S step, L linear, M smooth, R ramp
};

extern const TrackFigures kTrackTable[];
extern const int kTrackTableSize;

// The table's row of a track; null for a name the show does not know.
const TrackFigures* TrackTable_Find(const char* name);

// The key types used by keys, as letters in the order S, L, M, R; a type
// outside KEY_STEP..KEY_RAMP shows as "?".
std::string TrackTable_Types(const track_key* keys, int count);

// Whether count keys keep to the figures. When they do not, *departure says
// how in a few words, the first difference only: "27 keys, not 26", "rows
// 0-910, not 0-909", "values -190 to 60, not -190 to 50", "types SLR, not SL".
bool TrackTable_Keeps(const TrackFigures& figures, const track_key* keys, int count,
                      std::string* departure);

// The keys of a track fixed key by key, in row order; null (and *count 0)
// for a track the table fixes only by its figures.
const track_key* TrackTable_FixedKeys(const TrackFigures& figures, int* count);
// Whether the table fixes a track key by key.
bool TrackTable_IsFixed(const TrackFigures& figures);

// The warning for one track after an edit, in one line naming the figure the
// keys depart from and what the table has: "cube:camera_x: 27 keys, the
// table has 26", "...: rows 0-910, the table has 0-909", "...: values -190
// to 60, the table has -190 to 50", "...: types SLR, the table has SL"; for
// a track fixed key by key whose figures hold, its first key that differs,
// as the score writes keys: "...: key 8 is 409 -26.8 step, the table has 409
// -26.9 step". "" when the keys keep the table.
std::string TrackTable_Warning(const TrackFigures& figures, const track_key* keys, int count);
