// score_reload: the workbench's live score. The score folder is watched while
// the show runs; when one of its files changes, the whole score is read again
// by the parser the build uses (rocket/score), the same files in the same
// order, and the show's tracks take the new keys from the next frame on. The
// music and the position are not touched.
//
// The tracks stay the compiled-in records (rocket_tracks); only their `keys`
// and `num_keys` are repointed, into the parsed score, which is kept for as
// long as it is in force. The track table (track_table) says which tracks the
// show has and the figures of their keys.
//
// Failure: a score that does not parse (or a file that cannot be read) leaves
// the last good score in force and gives one line "file:line: message" (file
// as named in the folder). A score that parses always plays; what it does
// not give the show is told in warnings, never refused:
// - a track that departs from the table's figures plays as written;
// - a track missing from the score plays its compiled-in keys;
// - a track the show does not know is left out.
//
// Single thread: the workbench's update calls ScoreReload_Update before the
// show's update of the tick.
#pragma once

#include "score_edit.h"
#include "track_table.h"

#include "rocket/score.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- the score files

// The score's file names in the order the build compiles them ("wire.txt" first).
const std::vector<std::string>& ScoreReload_FileNames();
// The source tree's score folder, the one watched unless another is given.
const char* ScoreReload_DefaultDir();

// ---- change detection

// What is seen of a file without reading it.
struct ScoreFileStamp {
    bool present;
    int64_t modifiedNs; // modification time
    int64_t size;
    uint64_t inode; // an editor that saves by renaming makes a new file
};
ScoreFileStamp ScoreReload_StampOf(const std::string& path);
bool ScoreReload_SameStamp(const ScoreFileStamp& a, const ScoreFileStamp& b);

// Seconds between two looks at the files.
const double kScoreWatchPeriod = 0.2;

struct ScoreWatch {
    std::vector<std::string> paths;
    std::vector<ScoreFileStamp> stamps; // as last seen
    double lastLook;
};
// Takes the files' stamps as they are now.
void ScoreWatch_Init(ScoreWatch* watch, const std::vector<std::string>& paths, double now);
// At least kScoreWatchPeriod after the last look, looks again: true when a
// file appeared, went, or was written since (every change is reported once).
bool ScoreWatch_Changed(ScoreWatch* watch, double now);

// ---- the keys in force

struct ScoreInForce {
    const TrackFigures* table;
    int count;
    std::vector<sync_track> compiled; // the records as compiled, in table order
    std::vector<ScoreTrack> score;    // holds the keys the records point into
};
// Remembers the table's tracks as they are (the compiled keys).
void ScoreInForce_Init(ScoreInForce* keys, const TrackFigures* table, int count);
// Puts a parsed score in force: every track of the table takes the keys of
// the parsed track of its name, or its compiled keys when the score has none.
// The parsed tracks move into *keys (*parsed is left empty) and the score in
// force before is freed. *warnings gets one line per problem, "name: what",
// in table order; none when the score gives every track of the table within
// its figures and no other track.
void ScoreInForce_Take(ScoreInForce* keys, std::vector<ScoreTrack>* parsed,
                       std::vector<std::string>* warnings);
// The compiled keys back, the score freed.
void ScoreInForce_Restore(ScoreInForce* keys);

// ---- the live reload

enum ScoreReloadResult {
    ScoreReloadNothing, // no change seen
    ScoreReloadRead,    // the score was read and is in force
    ScoreReloadFailed,  // the score does not parse; the last good one stays
};

// Watches dir from now on and reads its score at once.
ScoreReloadResult ScoreReload_Start(const std::string& dir, double now);
// Looks at the files (every kScoreWatchPeriod) and reads the score when one changed.
ScoreReloadResult ScoreReload_Update(double now);
// "file:line: message" of the last read when it failed; empty when it parsed.
const std::string& ScoreReload_Error();
// The warnings of the score in force.
const std::vector<std::string>& ScoreReload_Warnings();
// Back to the compiled keys; the folder is no longer watched.
void ScoreReload_Stop();

// ---- edits

// The workbench's edits go through here so that the files and the show
// never disagree. One edit sets the keys of tracks of any of the score's
// files: each file whose bytes change is written whole (ruvo-file) with only
// the changed key lines different, all of them or none (File_CommitAll);
// files whose bytes stay are not touched. Only then is the new score put in
// force, the watcher takes the new files as seen, and the edit goes on the
// history as one step holding every file it changed. The files written are
// parsed again from the lines that changed where the parser can
// (Score_ParseChange), so that an edit costs the size of the files it
// writes, not a parse of them.
// Refused, with *message, and no file nor key in memory changed:
// - while a file it would change does not parse (its error line);
// - when a file it would write is no longer the bytes last read (a text
//   editor saved it): the score is then read again and the history cleared;
// - when a write fails (its reason, naming the file: no permission, disk
//   full, a file-size limit, ...);
// - when the keys are those the files have ("no change: ..."): nothing
//   written.
// On success *message says what was done ("cube.txt: cube:camera_y at
// row 400"; "cube.txt, fog.txt: 83 tracks at row 400" for more than three
// tracks). The watch must have been started. ScoreTrackKeys is score_edit's.
bool ScoreReload_Edit(const std::vector<ScoreTrackKeys>& tracks, int row, std::string* message);
// The last edit taken back, or the last undone put back again: every file of
// the step with its bytes exactly as they were, written all or none. False
// with *message when there is none or when it is refused as an edit is.
bool ScoreReload_Undo(std::string* message);
bool ScoreReload_Redo(std::string* message);
// True once after a read of a change made outside cleared a history that
// held steps.
bool ScoreReload_HistoryCleared();
// The bytes the history's steps hold, undo and redo together.
size_t ScoreReload_HistoryBytes();
// The bytes of a score file as last read ("cube.txt"); empty when unknown.
const std::string& ScoreReload_Text(const std::string& file);

// ---- another score in force for a while

// A parsed score (every file's tracks, as a read gives them) plays in place
// of the working one from the next frame on; the files, the watch and the
// history stay as they are. While it plays, edits, undo and redo are refused
// (the show's keys are not the files'). A change seen in the files ends it:
// the working score comes back, then the change is read as usual, and
// ScoreReload_SwapEnded says so once. False when the watch is not started.
bool ScoreReload_Swap(std::vector<ScoreTrack>* parsed);
// The working score back in force: the very keys of before, kept aside while
// the other score played. Nothing when no other score plays.
void ScoreReload_SwapBack();
bool ScoreReload_Swapped();
// True once after a change in the files ended a swap.
bool ScoreReload_SwapEnded();
