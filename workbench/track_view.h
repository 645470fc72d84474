// track_view: the workbench's track view, as pure layout. From the window's
// size, the selected track, the current row and the keys, it works out where
// the picture goes, where the panel is, which tracks stand in its columns,
// which rows in its lines and what every cell says; the workbench draws what
// it gives and nothing else (microui's split: state, layout, drawing).
//
// The panel stands beside the 4:3 picture where the window leaves room for
// at least kTrackViewLeastColumns columns (the picture then moves to the
// left edge, so that the free width is in one piece), and over the picture's
// right part on a dark background where it does not. Text is the debug font
// in cells of 8 x 8 pixels times `scale` (2 from 1000 pixels of height on).
// Window pixels, x to the right and y up from the lower-left corner, as GL's
// viewport has them.
//
// Columns hold the tracks of the selected track's group, in table order,
// scrolled so the selection is in view; a column is headed by the track's
// short name (the part after ":", shortened to fit) and its value at the current row. Lines
// hold rows around the current row, which stays on the middle line. A key's
// cell shows its value (at most six characters) and its type's letter; the
// cells between two keys show the run of the first key's type.
//
// The track groups are the score's files: scene, cube, racer, car, target,
// wire, fog.
#pragma once

#include "track_table.h"

#include <string>
#include <utility>
#include <vector>

// Columns that make room beside the picture; a column's width in characters,
// the most a column's name shows, and the row numbers' width.
enum {
    kTrackViewLeastColumns = 2,
    kTrackViewGridColumns = 12, // the grid across the window takes the large text with these
    kTrackViewCellChars = 10,
    kTrackViewNameChars = 9,
    kTrackViewRowChars = 5,
    kTrackViewStripChars = 2, // the music's strip beside the row numbers
};

struct TrackViewBox {
    int x, y, width, height;
};

// A cell of a line: what the track shows on that row.
enum TrackViewCellKind {
    TrackViewEmpty, // before the first key
    TrackViewKey,   // a key on this row: value and type letter
    TrackViewRun,   // between a key and the next, moving by the key's type
    TrackViewHold,  // after the last key: holds its value
};
struct TrackViewCell {
    TrackViewCellKind kind;
    key_type type;        // the key's, or the run's
    char text[16];        // "120    M" for a key, "" otherwise
    bool selected;        // in the selection (TrackView_Mark)
    unsigned char change; // against the last commit: a HistoryMark (TrackView_Mark)
};

// What marks a row (TrackView_Mark), as bits.
enum TrackViewMarker : unsigned {
    TrackViewMarkScene = 1,
    TrackViewMarkCaption = 2,
    TrackViewMarkBookmark = 4,
};

struct TrackViewLine {
    int row;
    bool current, bar, beat;          // the current row; a bar's first row; a beat's
    std::vector<TrackViewCell> cells; // one per column
    unsigned markers;                 // TrackViewMarker bits
    bool failing;                     // a choreography check fails on the row
    // The music's loudness on the row, low and high band, 0..1: its level
    // and how much it rises on the row (a hit); none until it is measured.
    bool loud;
    float low, high, lowHit, highHit;
};

struct TrackViewColumn {
    int track;      // index in kTrackTable
    int x;          // left edge within the panel
    char name[12];  // the short name, cut to fit
    char value[12]; // the value at the current row
    bool selected;
    bool fixed; // the track table fixes its keys one by one
};

struct TrackViewLayout {
    TrackViewBox picture; // the 4:3 picture's viewport
    TrackViewBox panel;   // the panel's viewport
    bool overlay;         // the panel lies over the picture
    bool grid;            // the panel takes the window, the picture a corner
    int scale;            // text cells are 8 * scale pixels
    int firstColumn;      // the group's first track shown (scroll)
    std::vector<TrackViewColumn> columns;
    std::vector<TrackViewLine> lines;
    TrackViewBox curve;    // within the panel, under the lines
    int firstRow, lastRow; // the rows in view
    // The selected track's keys at the last commit, drawn faintly under its
    // curve (TrackView_Mark); null for none.
    const std::vector<track_key>* committed = nullptr;
};

// The groups in their order, and the group of a track of the table.
extern const char* const kTrackViewGroups[];
extern const int kTrackViewGroupCount;
int TrackView_GroupOf(int track);
// The tracks of a group, in table order.
std::vector<int> TrackView_TracksOf(int group);
// A track's short name: after the ":", the whole name without one.
const char* TrackView_ShortName(int track);

// A track's name as its column shows it, in at most kTrackViewNameChars
// characters: the short name, its words but the last cut to three letters
// where it is longer ("cam_pitch").
void TrackView_ColumnName(int track, char* text, size_t size);
// A value in at most six characters ("120", "-27.5", "0.1235", "1.2e+07").
void TrackView_ValueText(double value, char* text, size_t size);

// The 4:3 picture where the show draws it without the view: centred, as
// large as the window holds.
TrackViewBox TrackView_Letterbox(int width, int height);

// The layout for a window, the selected track (index in kTrackTable), the
// current whole row and the scroll kept from the last frame (the group's
// first column shown; the returned layout's firstColumn is the next one).
// With `grid` the panel takes the window's width above the picture, which
// takes a quarter of the width in the lower right corner; the larger text of
// tall windows only where kTrackViewGridColumns columns fit with it.
// Only the keys of the rows in view are looked at.
TrackViewLayout TrackView_Layout(int width, int height, int selected, int row, int firstColumn,
                                 bool grid = false);

// What the workbench marks on the rows in view: the selection (rows first
// to last of the tracks given, indices in kTrackTable), the markers (a row
// and its TrackViewMarker bits each) and the music's loudness by row (null,
// or false for a row not measured).
struct TrackViewMarks {
    bool selecting;
    int firstRow, lastRow;
    std::vector<int> tracks;
    std::vector<std::pair<int, unsigned>> markers;
    bool (*loudness)(int row, float* low, float* high, float* lowHit, float* highHit);
    // The score against its last commit: each cell's change, and the
    // selected track's committed keys; null without a history.
    const struct History* history;
    const std::vector<track_key>* committed;
    // The rows' checks as known (rules.h); null for none.
    const struct Rules* rules;
};
void TrackView_Mark(TrackViewLayout* layout, const TrackViewMarks& marks);

// What lies at a point of the window (pixels, y up): a column's heads, a
// row (and the column, -1 left of the columns), or the curve (its row).
enum TrackViewHitKind { TrackViewHitNone, TrackViewHitHead, TrackViewHitRow, TrackViewHitCurve };
struct TrackViewHit {
    TrackViewHitKind kind;
    int row;
    int column; // index in layout.columns, or -1
};
TrackViewHit TrackView_HitTest(const TrackViewLayout& layout, int x, int y);

// Draws the layout in its panel's viewport with its own projection: the
// selected track's curve from `track`, the current row marked on it. Leaves
// the GL state at rest; the caller puts its viewport back. Draws through
// `batch` (ruvo-batch2d, the debug font's), flushing what it held first, or
// through the view's own when null.
struct sync_track;
struct Batch2D;
void TrackView_Draw(const TrackViewLayout& layout, const sync_track* track, int row,
                    Batch2D* batch = nullptr);
