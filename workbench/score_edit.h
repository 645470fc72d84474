// score_edit: changing the keys of one track in a score file's text so that
// nothing else in the file changes, and the history that takes edits back.
//
// The text functions take a file's bytes and give new bytes: only the lines
// of keys that were added, changed or removed differ; comments, blank lines,
// the order of tracks and keys and how every other key is written stay as
// they were. A changed key line keeps its columns and its comment; a new key
// line takes the columns of the key line before it in its track (or after
// it). A track the file does not hold gets its "[name]" section at the end of
// the file. Values are written with the shortest text that strtof reads back
// as the same float ("0.1", "1e-07", "-0").
//
// The key functions are the editor's operations on one track's keys, pure
// and without files. The history keeps, per step, the file's bytes before and
// after, so undo and redo put back exactly the bytes that were there.
//
// Failure: a text that does not parse gives false and the parser's error
// ("file:line: message" is the caller's to build), keys that a score cannot
// hold a false of their own. Nothing here touches a file or holds static
// state.
#pragma once

#include "rocket/score.h"
#include "rocket/track.h"

#include <cstddef>
#include <string>
#include <vector>

// ---- values and key lines

// The shortest text that reads back (strtof) as exactly this float.
std::string ScoreEdit_ValueText(float value);

// ---- a track's keys in a file's text

// The text with the track's keys made `keys` (ascending rows): only the key
// lines that differ are added, rewritten or removed; a track the text does
// not hold is added at its end with all of `keys`. Where the lines stand
// comes from the parser (ScoreLayout): nothing here reads the text's form.
// False, with *error, when text does not parse (its line) or `keys` could
// not be read back (line 0, "key 1 (row 5): rows must rise from key to
// key"); *out is then left alone.
bool ScoreEdit_SetKeys(const std::string& text, const std::string& track,
                       const std::vector<track_key>& keys, std::string* out, ScoreError* error);

// The score file that holds a track: its group (the part of the name before
// ":", the whole name without one) and ".txt": "cube:camera_x" is "cube.txt".
std::string ScoreEdit_FileOf(const std::string& track);

// ---- edits on one track's keys

// A key at row with value: an existing key keeps its type, a new one takes
// the type of the key before it (linear when there is none).
std::vector<track_key> ScoreEdit_PutKey(const std::vector<track_key>& keys, int row, float value);
// Without the key at row; false when there is none.
bool ScoreEdit_RemoveKey(std::vector<track_key>* keys, int row);
// The type of the key at row, or else of the key before it, to the next one
// of step, linear, smooth, ramp (ramp to step); false without such a key.
bool ScoreEdit_CycleType(std::vector<track_key>* keys, int row);
// The key at row or before it, -1 when none.
int ScoreEdit_KeyAtOrBefore(const std::vector<track_key>& keys, int row);

// ---- history

struct ScoreEditStep {
    std::string file;          // file name in the score folder, "cube.txt"
    std::string before, after; // the file's whole bytes
    std::string track;         // the track edited, for the status line
    int row;                   // the row edited
};

// Steps that can be undone, newest last, and the ones undone that can be
// redone. A new edit clears what could be redone; the oldest steps go beyond
// kScoreEditHistory.
enum { kScoreEditHistory = 256 };
struct ScoreEditHistory {
    std::vector<ScoreEditStep> undo, redo;
};
void ScoreEditHistory_Push(ScoreEditHistory* history, const ScoreEditStep& step);
// The step to undo (its `before` is the text to put back), or null; the
// caller applies it and then calls ScoreEditHistory_Undone.
const ScoreEditStep* ScoreEditHistory_ToUndo(const ScoreEditHistory* history);
void ScoreEditHistory_Undone(ScoreEditHistory* history);
// The step to redo (its `after` is the text to put back), or null.
const ScoreEditStep* ScoreEditHistory_ToRedo(const ScoreEditHistory* history);
void ScoreEditHistory_Redone(ScoreEditHistory* history);
void ScoreEditHistory_Clear(ScoreEditHistory* history);
