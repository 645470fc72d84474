// track_table: the show's track table. For each of the show's 83 tracks, in
// the order they stand in the score: the editor name, the identifier, the
// compiled-in track, and the figures the table fixes for its keys (how many,
// the first and last row, the smallest and largest value, the key types).
//
// The tests hold the compiled-in set to these figures; the workbench holds a
// score it reloads to them and warns of a track that departs (the track
// still plays).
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
