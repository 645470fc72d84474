// editor: the workbench's edits on the score, at the current row of the
// selected track. Every edit goes through the live score (ScoreReload_Edit):
// the file is written first, then the show plays the new keys from the next
// frame; the status line says what came of it.
#pragma once

#include "workbench.h"

#include "rocket/track.h"

#include <string>
#include <vector>

// The selected track's record and its keys as they play now.
const sync_track* Editor_Track(int index);
std::vector<track_key> Editor_KeysOf(int index);
// The tracks take the keys given, in one edit however many files it writes;
// the status line says what came of it, after `doing` when given ("as
// committed: cube.txt: ..."). False when refused.
struct ScoreTrackKeys;
bool Editor_Edit(Workbench* wb, const std::vector<ScoreTrackKeys>& tracks, double keyAt,
                 const char* doing = nullptr);
// A key of `value` at the current row of the selected track.
void Editor_PutValue(Workbench* wb, float value, double keyAt);
// Selects a track (index in kTrackTable).
void Editor_Select(Workbench* wb, int index);

// The folder's track files: "sync" and the track name, as the track-file
// device names them (tracksDir/sync_cube-3Acamera_x.track).
std::string Workbench_TracksBase(const std::string& tracksDir);
// Writes every track of the show, with the keys it plays now, into tracksDir
// (made when missing). *message: "83 tracks written to DIR", or why not.
bool Workbench_WriteTracks(const std::string& tracksDir, std::string* message);

// The commands.
void Editor_PinValue(Workbench* wb, const WorkbenchKey& key);
void Editor_RemoveKey(Workbench* wb, const WorkbenchKey& key);
void Editor_CycleType(Workbench* wb, const WorkbenchKey& key);
void Editor_CameraKeys(Workbench* wb, const WorkbenchKey& key);
void Editor_Undo(Workbench* wb, const WorkbenchKey& key);
void Editor_Redo(Workbench* wb, const WorkbenchKey& key);
void Editor_PreviousTrack(Workbench* wb, const WorkbenchKey& key);
void Editor_NextTrack(Workbench* wb, const WorkbenchKey& key);
void Editor_PreviousGroup(Workbench* wb, const WorkbenchKey& key);
void Editor_NextGroup(Workbench* wb, const WorkbenchKey& key);
void Editor_PreviousKey(Workbench* wb, const WorkbenchKey& key);
void Editor_NextKey(Workbench* wb, const WorkbenchKey& key);
void Editor_WriteTracks(Workbench* wb, const WorkbenchKey& key);
// Against the last commit (history.h): the next changed key, the block (or
// the key at the row) made as committed, the committed score played in
// place of the working one and back, the changes counted per file.
void Editor_NextChange(Workbench* wb, const WorkbenchKey& key);
void Editor_Revert(Workbench* wb, const WorkbenchKey& key);
void Editor_SwapCommitted(Workbench* wb, const WorkbenchKey& key);
void Editor_CountChanges(Workbench* wb, const WorkbenchKey& key);
