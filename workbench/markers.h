// markers: rows the track view marks and a key jumps between. The show's
// own, worked out from the tracks in force and never stored: the rows where
// the scene changes and where a caption starts. And the demo-maker's
// bookmarks, set and cleared on a key, each with an optional name, kept in
// the score folder in a plain text file of their own, "bookmarks.rows" (not
// a .txt: the score's files are those), one bookmark a line:
//
//   # comments and blank lines are kept out
//   336 the chase
//   528
//
// Failure: a bookmarks file that cannot be read, or a line that is not a row
// from 0 on and a name, gives a reason ("bookmarks.rows:3: not a row"); the
// bookmarks read before it are kept, the line is left out.
#pragma once

#include "workbench.h"

#include <string>
#include <vector>

// The bookmarks file's name in the score folder.
extern const char* const kBookmarksFile;

enum MarkerKind { MarkerScene, MarkerCaption, MarkerBookmark };
struct Marker {
    int row;
    MarkerKind kind;
    std::string name; // a bookmark's, or "scene 2", "caption 7"
};

// The show's markers from the tracks in force and the bookmarks, in rows'
// order (one row may carry several).
std::vector<Marker> Markers_All(const Workbench* wb);

// A bookmarks file's text as bookmarks; false with *reason at the first bad
// line (the bookmarks before it are given).
bool Markers_Parse(const std::string& text, std::vector<WorkbenchBookmark>* bookmarks,
                   std::string* reason);
std::string Markers_Text(const std::vector<WorkbenchBookmark>& bookmarks);
// Reads the score folder's bookmarks into wb (none when the file is not there).
void Markers_Read(Workbench* wb);
// A bookmark at row (named, or renamed), written to the file at once.
void Markers_SetBookmark(Workbench* wb, int row, const std::string& name);

// The commands.
void Markers_ToggleBookmark(Workbench* wb, const WorkbenchKey& key);
void Markers_Next(Workbench* wb, const WorkbenchKey& key);
void Markers_Previous(Workbench* wb, const WorkbenchKey& key);
