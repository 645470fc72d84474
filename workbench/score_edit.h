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
// and without files. The history keeps, per step and per file it changed,
// only the bytes that changed (the file's common start and end left out),
// so that a step costs the lines it changed and not the file's size; undo
// and redo still put back exactly the bytes that were there.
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

// A track and the keys it is to have.
struct ScoreTrackKeys {
    std::string track; // "cube:camera_y"
    std::vector<track_key> keys;
};
// ScoreEdit_SetKeys for several tracks of one text at once, from the text's
// parse (`parsed` and `layout`, as Score_Parse gave them for this text
// alone): the text is not parsed again, and the work is the length of the
// text and of the tracks' keys. Tracks the text does not hold get their
// sections at its end in the order given; a track given twice takes its last
// keys. Keys a score cannot hold are refused as by ScoreEdit_SetKeys, the
// message led by the track's name when several are given. The new text is
// written into the memory *out holds already (a large file's new bytes then
// need no new memory when *out held a text of its size).
bool ScoreEdit_SetTracks(const std::string& text, const ScoreTrack* parsed,
                         const ScoreLayout& layout,
                         const std::vector<const ScoreTrackKeys*>& tracks, std::string* out,
                         ScoreError* error);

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

// What a step changed in one file: from byte `at` on, the bytes `before`
// became the bytes `after`; the file's bytes before `at` and after them are
// the same on both sides and are not kept.
struct ScoreEditChange {
    std::string file; // file name in the score folder, "cube.txt"
    size_t at;
    std::string before, after;
};
// Where two texts differ: their common start and end left out.
ScoreChange ScoreEdit_SpanOf(const std::string& before, const std::string& after);
// The change from one text to another: their common start and end left out.
ScoreEditChange ScoreEdit_Change(const std::string& file, const std::string& before,
                                 const std::string& after);
// The text on the other side of the change: from the text after it, the
// text before (undo), or from the text before, the one after, in the memory
// *out holds. False, *out left alone, when text does not hold the change's
// bytes where it says.
bool ScoreEdit_Apply(const std::string& text, const ScoreEditChange& change, bool undo,
                     std::string* out);
// Where the change stands for the parser, going back (undo) or forward.
ScoreChange ScoreEdit_Span(const ScoreEditChange& change, bool undo);

// One step: every file one edit changed, taken back and put back together.
struct ScoreEditStep {
    std::vector<ScoreEditChange> files; // in the score's order, at least one
    std::string what;                   // the tracks edited, for the status line
    int row;                            // the row edited
};

// Steps that can be undone, newest last, and the ones undone that can be
// redone. A new edit clears what could be redone; the oldest steps go beyond
// kScoreEditHistory.
enum { kScoreEditHistory = 256 };
struct ScoreEditHistory {
    std::vector<ScoreEditStep> undo, redo;
};
void ScoreEditHistory_Push(ScoreEditHistory* history, ScoreEditStep step);
// The step to undo (its changes' `before` are the bytes to put back), or
// null; the caller applies it and then calls ScoreEditHistory_Undone.
const ScoreEditStep* ScoreEditHistory_ToUndo(const ScoreEditHistory* history);
void ScoreEditHistory_Undone(ScoreEditHistory* history);
// The step to redo (its changes' `after` are the bytes to put back), or null.
const ScoreEditStep* ScoreEditHistory_ToRedo(const ScoreEditHistory* history);
void ScoreEditHistory_Redone(ScoreEditHistory* history);
void ScoreEditHistory_Clear(ScoreEditHistory* history);
// The memory the steps hold, undo and redo together, in bytes: the records
// and the bytes of their strings.
size_t ScoreEditHistory_Bytes(const ScoreEditHistory* history);
