// editor: the workbench's edits on the score (see editor.h).
#include "editor.h"

#include "block.h"
#include "demo.h"
#include "free_camera.h"
#include "rocket_tracks.h"
#include "score_edit.h"
#include "score_reload.h"
#include "rules.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/device.h"
#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-log.h"

#include <cstdio>
#include <cstring>

// Each table row holds the address of a track pointer, so every call reads the record that pointer
// holds at that moment rather than one fixed at start; index must lie within kTrackTable.
const sync_track* Editor_Track(int index) {
    return *kTrackTable[index].track;
}

// A copy of the playing keys, so an operation can change the vector freely before Editor_Edit
// writes it; a track with num_keys 0 gives an empty vector.
std::vector<track_key> Editor_KeysOf(int index) {
    const sync_track* t = Editor_Track(index);
    return std::vector<track_key>(t->keys, t->keys + t->num_keys);
}

void Editor_Select(Workbench* wb, int index) {
    wb->selected = index;
}

bool Editor_Edit(Workbench* wb, const std::vector<ScoreTrackKeys>& tracks, double keyAt,
                 const char* doing) {
    std::string message;
    // ScoreReload_Edit fills message whether it writes or refuses; the keys land at the current
    // row of the workbench.
    const bool done = ScoreReload_Edit(tracks, Workbench_Row(), &message);
    if (done && doing) message = std::string(doing) + ": " + message;
    // Only a done edit refreshes the comparison with the commit, forgets rules at keyAt and sets
    // editKeyAt; a refusal only logs the message and shows it in the error color.
    if (done) History_CompareInForce(&wb->history);
    if (done) Rules_Forget(&wb->rules, keyAt);
    if (done) {
        // What the edited tracks depart from in the track table, one line.
        for (const ScoreTrackKeys& t : tracks) {
            const TrackFigures* figures = TrackTable_Find(t.track.c_str());
            const std::string warning =
                figures ? TrackTable_Warning(*figures, t.keys.data(), (int)t.keys.size()) : "";
            if (warning.empty()) continue;
            message += "; " + warning;
            // Only the first track with a warning is appended, so an edit of many tracks, such as
            // the camera's, still leaves a one-warning status line.
            break;
        }
        wb->editKeyAt = keyAt;
        // The delay is measured from keyAt, the clock when the key came, to after the write: a key
        // at 10.000 s and a finished write at 10.0123 s logs 12.3 ms.
        Log_InfoF("workbench: %s (written %.1f ms after the key)\n", message.c_str(),
                  (Platform_GetClockSeconds() - keyAt) * 1000.0);
    } else {
        Log_InfoF("workbench: %s\n", message.c_str());
    }
    Workbench_Note(wb, message, done ? kStatusDoneColor : kStatusErrorColor);
    return done;
}

static void _Editor_EditSelected(Workbench* wb, const std::vector<track_key>& keys, double keyAt) {
    Editor_Edit(wb, {{kTrackTable[wb->selected].name, keys}}, keyAt);
}

void Editor_PutValue(Workbench* wb, float value, double keyAt) {
    _Editor_EditSelected(wb, ScoreEdit_PutKey(Editor_KeysOf(wb->selected), Workbench_Row(), value),
                         keyAt);
}

// sync_get_val gives what the track plays at the row, interpolated between keys when the row has
// none, so the new key holds the value the show plays there now.
void Editor_PinValue(Workbench* wb, const WorkbenchKey& k) {
    Editor_PutValue(wb, (float)sync_get_val(Editor_Track(wb->selected), Workbench_Row()), k.at);
}

// An operation on the selected track's keys at the row, or its refusal.
static void _Editor_AtRow(Workbench* wb, const WorkbenchKey& k,
                          bool (*operation)(std::vector<track_key>*, int), const char* missing) {
    std::vector<track_key> keys = Editor_KeysOf(wb->selected);
    // The operation edits the copy and returns false when there is nothing to act on; the refusal
    // then ends with the row, as "no key at row 12".
    if (!operation(&keys, Workbench_Row()))
        Workbench_Refuse(wb, missing + std::to_string(Workbench_Row()));
    else
        _Editor_EditSelected(wb, keys, k.at);
}

void Editor_RemoveKey(Workbench* wb, const WorkbenchKey& k) {
    _Editor_AtRow(wb, k, ScoreEdit_RemoveKey, "no key at row ");
}

void Editor_CycleType(Workbench* wb, const WorkbenchKey& k) {
    _Editor_AtRow(wb, k, ScoreEdit_CycleType, "no key at or before row ");
}

void Editor_CameraKeys(Workbench* wb, const WorkbenchKey& k) {
    if (Rocket_Int(scene) != DemoSceneCity) {
        Workbench_Refuse(wb, "camera keys: only the city scene has camera tracks");
        return;
    }
    const int row = Workbench_Row();
    // A copy: when not flying it is rebuilt from the score at the row, and wb->camera itself is
    // left as it was.
    FreeCamera camera = wb->camera;
    if (!camera.flying) FreeCamera_FromScore(&camera, row);
    const CityCamera values = FreeCamera_Values(&camera);
    std::vector<ScoreTrackKeys> tracks;
    for (const CityCameraTrack& t : kCityCameraTracks) {
        // Tracks the camera's mode does not read are neither keyed nor written.
        if (!City_CameraReads(values.mode, t.part)) continue;
        // The index is the offset of the found row in kTrackTable, which needs every camera
        // track's name to be in the table.
        const int index = (int)(TrackTable_Find(t.name) - kTrackTable);
        tracks.push_back({t.name, ScoreEdit_PutKey(Editor_KeysOf(index), row, values.*t.value)});
    }
    // Every keyed camera track goes through one Editor_Edit call and one status line.
    Editor_Edit(wb, tracks, k.at);
}

static void _Editor_History(Workbench* wb, bool undo, double keyAt) {
    std::string message;
    // An undo or redo gets the same follow-up as a done edit: editKeyAt, the fresh comparison and
    // the forgotten rules.
    const bool done = undo ? ScoreReload_Undo(&message) : ScoreReload_Redo(&message);
    if (done) wb->editKeyAt = keyAt;
    if (done) History_CompareInForce(&wb->history);
    if (done) Rules_Forget(&wb->rules, keyAt);
    Log_InfoF("workbench: %s\n", message.c_str());
    Workbench_Note(wb, message, done ? kStatusDoneColor : kStatusErrorColor);
}

void Editor_Undo(Workbench* wb, const WorkbenchKey& k) {
    _Editor_History(wb, true, k.at);
}

void Editor_Redo(Workbench* wb, const WorkbenchKey& k) {
    _Editor_History(wb, false, k.at);
}

static void _Editor_StepTrack(Workbench* wb, int step) {
    const std::vector<int> tracks = TrackView_TracksOf(TrackView_GroupOf(wb->selected));
    const int n = (int)tracks.size();
    int place = 0;
    while (place < n && tracks[place] != wb->selected) place++;
    // The double modulo wraps both ways, since C++ % keeps the dividend's sign: tracks [4, 5, 7]
    // with 4 selected and step -1 give place 0, ((0 - 1) % 3 + 3) % 3 = 2, track 7.
    Editor_Select(wb, tracks[((place + step) % n + n) % n]);
}

static void _Editor_StepGroup(Workbench* wb, int step) {
    const int n = kTrackViewGroupCount;
    // Wraps like the track step: with 5 groups, group 0 and step -1 give group 4; the new group's
    // first track is selected.
    const int group = ((TrackView_GroupOf(wb->selected) + step) % n + n) % n;
    Editor_Select(wb, TrackView_TracksOf(group)[0]);
}

void Editor_PreviousTrack(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepTrack(wb, -1);
}

void Editor_NextTrack(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepTrack(wb, 1);
}

void Editor_PreviousGroup(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepGroup(wb, -1);
}

void Editor_NextGroup(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepGroup(wb, 1);
}

// The selected track's previous or next key from the current row.
static void _Editor_StepKey(Workbench* wb, int step) {
    const sync_track* t = Editor_Track(wb->selected);
    const int row = Workbench_Row();
    int target = -1;
    // The scan takes the keys in stored order: forward it stops at the first row past the current
    // one, backward it keeps the last row before it. With keys at 0, 16 and 32 and row 20, next
    // gives 32 and previous gives 16.
    for (int i = 0; i < t->num_keys; i++) {
        const int r = t->keys[i].row;
        if (step > 0 && r > row) {
            target = r;
            break;
        }
        if (step < 0 && r < row) target = r;
    }
    // No key in that direction leaves the row where it is.
    if (target >= 0) Workbench_MoveTo(wb, target);
}

void Editor_PreviousKey(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepKey(wb, -1);
}

void Editor_NextKey(Workbench* wb, const WorkbenchKey&) {
    _Editor_StepKey(wb, 1);
}

std::string Workbench_TracksBase(const std::string& tracksDir) {
    return tracksDir + "/sync";
}

bool Workbench_WriteTracks(const std::string& tracksDir, std::string* message) {
    const std::string base = Workbench_TracksBase(tracksDir);
    std::vector<const sync_track*> tracks;
    // Every track's name is checked before any is written, so a folder path that is too long
    // writes no file at all.
    for (int i = 0; i < kTrackTableSize; i++) {
        const sync_track* track = *kTrackTable[i].track;
        // The device cuts a file name at 259 characters: a cut one would be
        // another track's, or none.
        if (base.size() + 1 + strlen(path_encode(track->name)) + strlen(".track") > 259) {
            *message = "tracks not written: the folder's path is too long: " + tracksDir;
            return false;
        }
        tracks.push_back(track);
    }
    char failure[512];
    if (sync_save_track_list(base.c_str(), tracks.data(), tracks.size(), failure, sizeof failure) !=
        0) {
        *message = std::string("tracks not written: ") + failure;
        return false;
    }
    *message = std::to_string(tracks.size()) + " tracks written to " + tracksDir;
    return true;
}

void Editor_WriteTracks(Workbench* wb, const WorkbenchKey&) {
    std::string message;
    // Writes into the folder the workbench was given, logging and showing the same message.
    const bool written = Workbench_WriteTracks(wb->tracksDir, &message);
    Workbench_Note(wb, message, written ? kStatusDoneColor : kStatusErrorColor);
    Log_InfoF("workbench: %s\n", message.c_str());
}

// Outside git (or before a commit): the reason, and nothing done.
static bool _Editor_HistoryReady(Workbench* wb) {
    if (History_Ready(&wb->history)) return true;
    Workbench_Refuse(wb, wb->history.reason);
    return false;
}

void Editor_NextChange(Workbench* wb, const WorkbenchKey&) {
    if (!_Editor_HistoryReady(wb)) return;
    // A null track searches every track's marks for the first change after the current row.
    int row = History_NextChange(&wb->history, nullptr, Workbench_Row());
    // Searching from -1 lets a change at row 0 be found: with changes at rows 3 and 40 and the row
    // at 40, the first search finds nothing and the second finds 3.
    if (row < 0) row = History_NextChange(&wb->history, nullptr, -1); // from the start again
    if (row < 0) {
        Workbench_Note(wb, "no key differs from the last commit", kStatusDoneColor);
        return;
    }
    Workbench_MoveTo(wb, row);
}

void Editor_Revert(Workbench* wb, const WorkbenchKey& k) {
    if (!_Editor_HistoryReady(wb)) return;
    // The block gives the tracks and the rows to put back as committed; History_Revert builds the
    // edits, and Editor_Edit writes them with "as committed" before its message.
    const WorkbenchBlock block = Workbench_Block(wb);
    std::vector<std::string> names;
    for (int track : block.tracks) names.push_back(kTrackTable[track].name);
    std::vector<ScoreTrackKeys> edits;
    std::string message;
    if (!History_Revert(&wb->history, names, block.rows, &edits, &message)) {
        Workbench_Refuse(wb, message);
        return;
    }
    Editor_Edit(wb, edits, k.at, "as committed");
}

void Editor_SwapCommitted(Workbench* wb, const WorkbenchKey& k) {
    if (!_Editor_HistoryReady(wb)) return;
    std::string message;
    const bool done = History_ToggleSwap(&wb->history, &message);
    // Rules are forgotten even when the swap is refused.
    Rules_Forget(&wb->rules, k.at);
    Workbench_Note(wb, message, done ? kStatusDoneColor : kStatusErrorColor);
}

void Editor_CountChanges(Workbench* wb, const WorkbenchKey&) {
    // A commit made since the start counts from then on.
    if (!ScoreReload_Swapped()) {
        // Reopening reads the commit again, so the counts are against the newest commit; while the
        // committed score plays this is skipped and the last comparison's counts are shown.
        History_Open(&wb->history, wb->scoreDir, ScoreReload_FileNames());
        History_CompareInForce(&wb->history);
    }
    if (!_Editor_HistoryReady(wb)) return;
    Workbench_Note(wb, History_CountsLine(&wb->history), kStatusDoneColor);
}
