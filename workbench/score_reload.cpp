// score_reload: watching the score folder, reading the score, repointing the
// show's tracks (see score_reload.h).
#include "score_reload.h"

#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"

#include <sys/stat.h>

// The build gives the score's folder and its files in compiling order
// (demo/CMakeLists.txt).
#ifndef HALCYRA_SCORE_DIR
#error "HALCYRA_SCORE_DIR: the source tree's score folder"
#endif
#ifndef HALCYRA_SCORE_FILES
#error "HALCYRA_SCORE_FILES: the score's file names, blank-separated, in compiling order"
#endif

const std::vector<std::string>& ScoreReload_FileNames() {
    static std::vector<std::string> names;
    if (names.empty()) {
        const std::string list = HALCYRA_SCORE_FILES;
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    return names;
}

const char* ScoreReload_DefaultDir() {
    return HALCYRA_SCORE_DIR;
}

// ---------------------------------------------------------------------------
// Change detection

ScoreFileStamp ScoreReload_StampOf(const std::string& path) {
    ScoreFileStamp stamp = {false, 0, 0, 0};
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.present = true;
    stamp.modifiedNs = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp.size = (int64_t)st.st_size;
    stamp.inode = (uint64_t)st.st_ino;
    return stamp;
}

bool ScoreReload_SameStamp(const ScoreFileStamp& a, const ScoreFileStamp& b) {
    if (a.present != b.present) return false;
    return !a.present || (a.modifiedNs == b.modifiedNs && a.size == b.size && a.inode == b.inode);
}

void ScoreWatch_Init(ScoreWatch* watch, const std::vector<std::string>& paths, double now) {
    watch->paths = paths;
    watch->stamps.clear();
    for (const std::string& path : paths) watch->stamps.push_back(ScoreReload_StampOf(path));
    watch->lastLook = now;
}

bool ScoreWatch_Changed(ScoreWatch* watch, double now) {
    if (now - watch->lastLook < kScoreWatchPeriod) return false;
    watch->lastLook = now;
    bool changed = false;
    for (size_t i = 0; i < watch->paths.size(); i++) {
        const ScoreFileStamp stamp = ScoreReload_StampOf(watch->paths[i]);
        if (!ScoreReload_SameStamp(stamp, watch->stamps[i])) changed = true;
        watch->stamps[i] = stamp;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// The keys in force

void ScoreInForce_Init(ScoreInForce* keys, const TrackFigures* table, int count) {
    keys->table = table;
    keys->count = count;
    keys->compiled.clear();
    for (int i = 0; i < count; i++) keys->compiled.push_back(**table[i].track);
    keys->score.clear();
}

static int _ScoreInForce_Index(const ScoreInForce* keys, const std::string& name) {
    for (int i = 0; i < keys->count; i++)
        if (name == keys->table[i].name) return i;
    return -1;
}

// Track i of the table back on the keys it was compiled with.
static void _ScoreInForce_Compiled(ScoreInForce* keys, int i) {
    sync_track* record = *keys->table[i].track;
    record->keys = keys->compiled[i].keys;
    record->num_keys = keys->compiled[i].num_keys;
}

void ScoreInForce_Take(ScoreInForce* keys, std::vector<ScoreTrack>* parsed,
                       std::vector<std::string>* warnings) {
    // Where each track of the table finds its keys: a parsed track, or -1.
    std::vector<int> source(keys->count, -1);
    std::vector<std::string> unknown;
    for (size_t p = 0; p < parsed->size(); p++) {
        const std::string& name = (*parsed)[p].name;
        const int i = _ScoreInForce_Index(keys, name);
        if (i < 0)
            unknown.push_back(name + ": no such track in the show, left out");
        else
            source[i] = (int)p;
    }

    warnings->clear();
    for (int i = 0; i < keys->count; i++) {
        const TrackFigures& figures = keys->table[i];
        if (source[i] < 0) {
            warnings->push_back(std::string(figures.name) +
                                ": not in the score, plays its compiled keys");
            continue;
        }
        const ScoreTrack& track = (*parsed)[source[i]];
        std::string departure;
        if (!TrackTable_Keeps(figures, track.keys.data(), (int)track.keys.size(), &departure))
            warnings->push_back(std::string(figures.name) + ": " + departure);
    }
    warnings->insert(warnings->end(), unknown.begin(), unknown.end());

    // The parsed keys stay where they are: swapping the lists moves no track.
    keys->score.swap(*parsed);
    for (int i = 0; i < keys->count; i++) {
        if (source[i] < 0) {
            _ScoreInForce_Compiled(keys, i);
            continue;
        }
        sync_track* record = *keys->table[i].track;
        std::vector<track_key>& parsedKeys = keys->score[source[i]].keys;
        record->keys = parsedKeys.data();
        record->num_keys = (int32_t)parsedKeys.size();
    }
    // Nothing points into the score of before any more.
    parsed->clear();
}

void ScoreInForce_Restore(ScoreInForce* keys) {
    for (int i = 0; i < keys->count; i++) _ScoreInForce_Compiled(keys, i);
    keys->score.clear();
}

// ---------------------------------------------------------------------------
// The live reload

static bool started_ = false;
static std::string dir_;
static ScoreWatch watch_;
static ScoreInForce inForce_;
// The state the status line shows: the error of the last read of the score
// ("" when it parsed) and the file it is in (-1 then), and the warnings of
// the score in force. Only a read of the score (_ScoreReload_Read) sets them.
static std::string error_;
static int errorFile_ = -1;
static std::vector<std::string> warnings_;

// The score's files as last read in full: the bytes of the score in force.
static std::vector<std::string> texts_;
static ScoreEditHistory history_;
static bool historyCleared_ = false;
// Another score in force in place of the working one (ScoreReload_Swap).
static bool swapped_ = false;
static bool swapEnded_ = false;

static std::string _ScoreReload_Path(size_t file) {
    return dir_ + "/" + ScoreReload_FileNames()[file];
}

// Why a read of the score failed: "file:line: message" (no line when the
// file cannot be read) and the file's index.
struct _ScoreReloadFault {
    std::string message;
    int file;
};

static _ScoreReloadFault _ScoreReload_Fault(size_t file, const ScoreError& error) {
    const std::string& name = ScoreReload_FileNames()[file];
    return {name + ":" + (error.line > 0 ? std::to_string(error.line) + ":" : "") + " " +
                error.message,
            (int)file};
}

// Every score file's bytes, in order; false with *fault.
static bool _ScoreReload_ReadTexts(std::vector<std::string>* texts, _ScoreReloadFault* fault) {
    texts->assign(ScoreReload_FileNames().size(), std::string());
    for (size_t i = 0; i < texts->size(); i++) {
        ScoreError error;
        if (Score_ReadText(_ScoreReload_Path(i).c_str(), &(*texts)[i], &error)) continue;
        *fault = _ScoreReload_Fault(i, error);
        return false;
    }
    return true;
}

// Parses texts, file by file in order; false with *fault.
static bool _ScoreReload_Parse(const std::vector<std::string>& texts,
                               std::vector<ScoreTrack>* parsed, _ScoreReloadFault* fault) {
    for (size_t i = 0; i < texts.size(); i++) {
        ScoreError error;
        if (Score_Parse(texts[i].data(), texts[i].size(), parsed, &error)) continue;
        *fault = _ScoreReload_Fault(i, error);
        return false;
    }
    return true;
}

static void _ScoreReload_PutInForce(std::vector<ScoreTrack>* parsed,
                                    const std::vector<std::string>& texts) {
    ScoreInForce_Take(&inForce_, parsed, &warnings_);
    texts_ = texts;
}

// Reads the whole score and puts it in force, or keeps the one in force and
// holds the fault as the error shown.
static ScoreReloadResult _ScoreReload_Read() {
    std::vector<std::string> texts;
    std::vector<ScoreTrack> parsed;
    _ScoreReloadFault fault;
    if (!_ScoreReload_ReadTexts(&texts, &fault) || !_ScoreReload_Parse(texts, &parsed, &fault)) {
        error_ = fault.message;
        errorFile_ = fault.file;
        Log_InfoF("workbench: %s (in %s; the score in force stays)\n", error_.c_str(),
                  dir_.c_str());
        return ScoreReloadFailed;
    }
    const size_t count = parsed.size();
    _ScoreReload_PutInForce(&parsed, texts);
    error_.clear();
    errorFile_ = -1;
    if (!history_.undo.empty() || !history_.redo.empty()) historyCleared_ = true;
    ScoreEditHistory_Clear(&history_);
    Log_InfoF("workbench: score read, %zu tracks from %s\n", count, dir_.c_str());
    for (const std::string& warning : warnings_)
        Log_InfoF("workbench: warning: %s\n", warning.c_str());
    return ScoreReloadRead;
}

ScoreReloadResult ScoreReload_Start(const std::string& dir, double now) {
    if (started_) ScoreReload_Stop();
    started_ = true;
    swapEnded_ = false;
    dir_ = dir;
    error_.clear();
    warnings_.clear();
    ScoreInForce_Init(&inForce_, kTrackTable, kTrackTableSize);
    std::vector<std::string> paths;
    for (const std::string& name : ScoreReload_FileNames()) paths.push_back(dir_ + "/" + name);
    ScoreWatch_Init(&watch_, paths, now);
    return _ScoreReload_Read();
}

ScoreReloadResult ScoreReload_Update(double now) {
    if (!started_ || !ScoreWatch_Changed(&watch_, now)) return ScoreReloadNothing;
    if (swapped_) {
        ScoreReload_SwapBack();
        swapEnded_ = true;
    }
    return _ScoreReload_Read();
}

const std::string& ScoreReload_Error() {
    return error_;
}

const std::vector<std::string>& ScoreReload_Warnings() {
    return warnings_;
}

void ScoreReload_Stop() {
    if (!started_) return;
    started_ = false;
    swapped_ = false;
    ScoreInForce_Restore(&inForce_);
    error_.clear();
    errorFile_ = -1;
    warnings_.clear();
    texts_.clear();
    ScoreEditHistory_Clear(&history_);
    historyCleared_ = false;
}

// ---------------------------------------------------------------------------
// Edits

static int _ScoreReload_FileIndex(const std::string& file) {
    const std::vector<std::string>& names = ScoreReload_FileNames();
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == file) return (int)i;
    return -1;
}

// Puts text in the file and in force, or refuses (see ScoreReload_Edit).
// The error shown stays: another file's error stands until that file is
// mended, and no edit is made to a file that does not parse.
static bool _ScoreReload_Write(int file, const std::string& text, std::string* message) {
    const std::string& name = ScoreReload_FileNames()[file];
    if (swapped_) {
        *message = "edit refused: the working score is swapped out; swap back first";
        return false;
    }
    if (errorFile_ == file) {
        *message = "edit refused: fix " + error_;
        return false;
    }
    std::string onDisk;
    ScoreError unread;
    if (!Score_ReadText(_ScoreReload_Path(file).c_str(), &onDisk, &unread) ||
        onDisk != texts_[file]) {
        *message = "edit refused: " + name + " was changed outside the workbench; read again";
        // The outside change is taken in now; the watcher need not see it again.
        _ScoreReload_Read();
        ScoreWatch_Init(&watch_, watch_.paths, watch_.lastLook);
        return false;
    }
    std::vector<std::string> texts = texts_;
    texts[file] = text;
    std::vector<ScoreTrack> parsed;
    _ScoreReloadFault fault;
    if (!_ScoreReload_Parse(texts, &parsed, &fault)) {
        *message = "edit refused: " + fault.message;
        return false;
    }
    char failure[512];
    if (!File_WriteWhole(_ScoreReload_Path(file).c_str(), text.data(), text.size(), failure,
                         sizeof failure)) {
        *message = std::string("edit not written: ") + failure;
        return false;
    }
    _ScoreReload_PutInForce(&parsed, texts);
    // Our own rename is no change from outside.
    watch_.stamps[file] = ScoreReload_StampOf(_ScoreReload_Path(file));
    for (const std::string& warning : warnings_)
        Log_InfoF("workbench: warning: %s\n", warning.c_str());
    return true;
}

bool ScoreReload_Edit(const std::vector<ScoreTrackKeys>& tracks, int row, std::string* message) {
    if (tracks.empty()) {
        *message = "nothing to edit";
        return false;
    }
    const std::string name = ScoreEdit_FileOf(tracks[0].track);
    const int file = _ScoreReload_FileIndex(name);
    if (!started_ || file < 0) {
        *message = "edit refused: no score file " + name;
        return false;
    }
    std::string text = texts_[file], what;
    for (const ScoreTrackKeys& edit : tracks) {
        if (ScoreEdit_FileOf(edit.track) != name) {
            *message = "edit refused: " + edit.track + " is not in " + name;
            return false;
        }
        ScoreError error;
        std::string next;
        if (!ScoreEdit_SetKeys(text, edit.track, edit.keys, &next, &error)) {
            *message = "edit refused: " + _ScoreReload_Fault(file, error).message;
            return false;
        }
        text.swap(next);
        what += (what.empty() ? "" : ", ") + edit.track;
    }
    const std::string before = texts_[file];
    if (text == before) {
        *message = "no change: " + what + " at row " + std::to_string(row) + " as it is";
        return false;
    }
    if (!_ScoreReload_Write(file, text, message)) return false;
    ScoreEditHistory_Push(&history_, {name, before, text, what, row});
    *message = name + ": " + what + " at row " + std::to_string(row);
    return true;
}

// Undo (the step's bytes before) or redo (its bytes after), as an edit.
static bool _ScoreReload_Step(bool undo, std::string* message) {
    const ScoreEditStep* step =
        undo ? ScoreEditHistory_ToUndo(&history_) : ScoreEditHistory_ToRedo(&history_);
    if (!step) {
        *message = undo ? "nothing to undo" : "nothing to redo";
        return false;
    }
    const std::string what =
        step->file + ": " + step->track + " at row " + std::to_string(step->row);
    const std::string& text = undo ? step->before : step->after;
    if (!_ScoreReload_Write(_ScoreReload_FileIndex(step->file), text, message)) return false;
    if (undo)
        ScoreEditHistory_Undone(&history_);
    else
        ScoreEditHistory_Redone(&history_);
    *message = (undo ? "undone: " : "redone: ") + what;
    return true;
}

bool ScoreReload_Undo(std::string* message) {
    return _ScoreReload_Step(true, message);
}

bool ScoreReload_Redo(std::string* message) {
    return _ScoreReload_Step(false, message);
}

bool ScoreReload_HistoryCleared() {
    const bool cleared = historyCleared_;
    historyCleared_ = false;
    return cleared;
}

const std::string& ScoreReload_Text(const std::string& file) {
    static const std::string none;
    const int i = _ScoreReload_FileIndex(file);
    return i >= 0 && (size_t)i < texts_.size() ? texts_[i] : none;
}

// ---------------------------------------------------------------------------
// Another score in force for a while

bool ScoreReload_Swap(std::vector<ScoreTrack>* parsed) {
    if (!started_) return false;
    ScoreInForce_Take(&inForce_, parsed, &warnings_);
    swapped_ = true;
    return true;
}

void ScoreReload_SwapBack() {
    if (!swapped_) return;
    swapped_ = false;
    // The texts are those of the last score put in force: they parse.
    std::vector<ScoreTrack> parsed;
    _ScoreReloadFault fault;
    if (_ScoreReload_Parse(texts_, &parsed, &fault))
        ScoreInForce_Take(&inForce_, &parsed, &warnings_);
}

bool ScoreReload_Swapped() {
    return swapped_;
}

bool ScoreReload_SwapEnded() {
    const bool ended = swapEnded_;
    swapEnded_ = false;
    return ended;
}
