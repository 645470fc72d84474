// score_reload: watching the score folder, reading the score, repointing the
// show's tracks (see score_reload.h).
#include "score_reload.h"

#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"

#include <cerrno>
#include <cstring>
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

// The score's files as last read or written: the bytes of the score in force,
// and where each file's lines stand (its layout as it parses alone; its
// tracks are the next layouts_[i].tracks.size() of inForce_.score). Before
// the first read, every file is empty and holds no track.
static std::vector<std::string> texts_;
static std::vector<ScoreLayout> layouts_;
// A score has been read since the start (until then the compiled keys play
// and there are no bytes to edit).
static bool scoreRead_ = false;
// The bytes a step replaced, kept for the next step to write into: a large
// file's new bytes then take memory the process holds already, which costs
// far less than memory new to it.
static std::string spare_;
static ScoreEditHistory history_;
static bool historyCleared_ = false;
// Another score in force in place of the working one (ScoreReload_Swap), and
// the working score's tracks, kept aside meanwhile.
static bool swapped_ = false;
static bool swapEnded_ = false;
static std::vector<ScoreTrack> aside_;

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

// Parses texts, file by file in order, each file's layout into *layouts;
// false with *fault.
static bool _ScoreReload_Parse(const std::vector<std::string>& texts,
                               std::vector<ScoreTrack>* parsed, std::vector<ScoreLayout>* layouts,
                               _ScoreReloadFault* fault) {
    layouts->assign(texts.size(), ScoreLayout());
    for (size_t i = 0; i < texts.size(); i++) {
        ScoreError error;
        if (Score_Parse(texts[i].data(), texts[i].size(), parsed, &error, &(*layouts)[i])) continue;
        *fault = _ScoreReload_Fault(i, error);
        return false;
    }
    return true;
}

// The index in inForce_.score of a file's first track.
static size_t _ScoreReload_FirstTrack(size_t file) {
    size_t first = 0;
    for (size_t i = 0; i < file; i++) first += layouts_[i].tracks.size();
    return first;
}

// A file that changed (read again, or written by a step): its new bytes,
// where they differ from the bytes in force, and, once parsed from that
// change, what it makes of the file's parse.
struct _ScoreReloadWrite {
    int file;
    std::string text;
    ScoreChange change;
    ScoreReparse reparse;
};

// Parses changed files, each from its change where the parser can (the other
// files keep their tracks), or else the whole score with the new bytes into
// *whole and *layouts (*parsedWhole then true). False with *fault when it
// does not parse.
static bool _ScoreReload_ParseWrites(std::vector<_ScoreReloadWrite>* writes, bool* parsedWhole,
                                     std::vector<ScoreTrack>* whole,
                                     std::vector<ScoreLayout>* layouts, _ScoreReloadFault* fault) {
    *parsedWhole = false;
    for (_ScoreReloadWrite& write : *writes) {
        const ScoreTrack* tracks = inForce_.score.data() + _ScoreReload_FirstTrack(write.file);
        if (!Score_ParseChange(write.text.data(), write.text.size(), write.change, tracks,
                               layouts_[write.file], &write.reparse)) {
            *parsedWhole = true;
            break;
        }
    }
    if (!*parsedWhole) return true;
    std::vector<std::string> texts = texts_;
    for (const _ScoreReloadWrite& write : *writes) texts[write.file] = write.text;
    return _ScoreReload_Parse(texts, whole, layouts, fault);
}

// Puts changed files in force: their bytes, and their parse taken from their
// changes into the score in force (in place), or the score parsed whole.
static void _ScoreReload_TakeWrites(std::vector<_ScoreReloadWrite>* writes, bool parsedWhole,
                                    std::vector<ScoreTrack>* whole,
                                    std::vector<ScoreLayout>* layouts) {
    if (parsedWhole) {
        layouts_.swap(*layouts);
    } else {
        // The score in force changed where it lies: a track's keys may move
        // in memory, and the records are pointed at them again below.
        whole->swap(inForce_.score);
        for (const _ScoreReloadWrite& write : *writes)
            Score_TakeChange(write.reparse, whole->data() + _ScoreReload_FirstTrack(write.file),
                             &layouts_[write.file]);
    }
    ScoreInForce_Take(&inForce_, whole, &warnings_);
    for (_ScoreReloadWrite& write : *writes) {
        texts_[write.file].swap(write.text);
        if (write.text.capacity() > spare_.capacity()) spare_.swap(write.text);
    }
}

// Reads the whole score and puts it in force, or keeps the one in force and
// holds the fault as the error shown. The files that differ from the bytes in
// force are parsed from their changes where the parser can, so that a change
// of a few lines in a large file costs its reading and not a parse.
static ScoreReloadResult _ScoreReload_Read() {
    std::vector<std::string> texts;
    std::vector<_ScoreReloadWrite> changed;
    bool parsedWhole = false;
    std::vector<ScoreTrack> whole;
    std::vector<ScoreLayout> layouts;
    _ScoreReloadFault fault;
    bool ok = _ScoreReload_ReadTexts(&texts, &fault);
    if (ok) {
        for (size_t i = 0; i < texts.size(); i++) {
            if (texts[i] == texts_[i]) continue;
            const ScoreChange change = ScoreEdit_SpanOf(texts_[i], texts[i]);
            changed.push_back({(int)i, std::move(texts[i]), change, {}});
        }
        ok = _ScoreReload_ParseWrites(&changed, &parsedWhole, &whole, &layouts, &fault);
    }
    if (!ok) {
        error_ = fault.message;
        errorFile_ = fault.file;
        Log_InfoF("workbench: %s (in %s; the score in force stays)\n", error_.c_str(),
                  dir_.c_str());
        return ScoreReloadFailed;
    }
    _ScoreReload_TakeWrites(&changed, parsedWhole, &whole, &layouts);
    scoreRead_ = true;
    error_.clear();
    errorFile_ = -1;
    if (!history_.undo.empty() || !history_.redo.empty()) historyCleared_ = true;
    ScoreEditHistory_Clear(&history_);
    Log_InfoF("workbench: score read, %zu tracks from %s\n", inForce_.score.size(), dir_.c_str());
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
    const size_t files = ScoreReload_FileNames().size();
    texts_.assign(files, std::string());
    layouts_.assign(files, ScoreLayout{{}, "\n"});
    scoreRead_ = false;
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
    aside_.clear();
    ScoreInForce_Restore(&inForce_);
    error_.clear();
    errorFile_ = -1;
    warnings_.clear();
    texts_.clear();
    layouts_.clear();
    std::string().swap(spare_);
    scoreRead_ = false;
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

// The file holds text's bytes, compared a piece at a time as they are read:
// nothing the size of the file is allocated. False also when it cannot be
// read.
static bool _ScoreReload_OnDiskIs(int file, const std::string& text) {
    FILE* f = fopen(_ScoreReload_Path(file).c_str(), "rb");
    if (!f) return false;
    std::vector<char> piece(1 << 16);
    size_t at = 0;
    bool same = true;
    for (size_t got; same && (got = fread(piece.data(), 1, piece.size(), f)) > 0; at += got)
        same = got <= text.size() - at && memcmp(piece.data(), text.data() + at, got) == 0;
    same = same && !ferror(f) && at == text.size();
    fclose(f);
    return same;
}

// The refusal of a step that would write a file changed since it was read
// (a text editor saved it): the change is taken in now (the history is then
// cleared), and the watcher need not see it again. False when every file is
// as read.
static bool _ScoreReload_ChangedOutside(const std::vector<_ScoreReloadWrite>& writes,
                                        std::string* message) {
    for (const _ScoreReloadWrite& write : writes) {
        if (_ScoreReload_OnDiskIs(write.file, texts_[write.file])) continue;
        *message = "edit refused: " + ScoreReload_FileNames()[write.file] +
                   " was changed outside the workbench; read again";
        _ScoreReload_Read();
        ScoreWatch_Init(&watch_, watch_.paths, watch_.lastLook);
        return true;
    }
    return false;
}

// Writes every file of the step as one (File_CommitAll): all or none.
// False with *message naming the file and the system's reason.
static bool _ScoreReload_Commit(const std::vector<_ScoreReloadWrite>& writes,
                                std::string* message) {
    std::vector<FileWrite> files(writes.size());
    char reason[512] = "";
    size_t opened = 0;
    bool ok = true;
    for (; ok && opened < writes.size(); opened++) {
        const std::string path = _ScoreReload_Path(writes[opened].file);
        const std::string& text = writes[opened].text;
        if (!File_Open(&files[opened], path.c_str(), reason, sizeof reason)) {
            ok = false;
            break;
        }
        // A write refused at once (a size limit met mid-file) says why now,
        // before another call can change errno; the rest surface when the
        // files are closed.
        if (!text.empty() &&
            fwrite(text.data(), 1, text.size(), files[opened].file) != text.size()) {
            snprintf(reason, sizeof reason, "cannot write %s: %s", path.c_str(),
                     strerror(errno ? errno : EIO));
            ok = false;
        }
    }
    if (ok) ok = File_CommitAll(files.data(), files.size(), reason, sizeof reason);
    if (!ok) {
        for (size_t i = 0; i < opened; i++) File_Discard(&files[i]);
        *message = std::string("edit not written: ") + reason;
    }
    return ok;
}

// Writes the files of a step and puts them in force, or refuses (see
// ScoreReload_Edit). The error shown stays: another file's error stands
// until that file is mended; no file in error is among the writes.
static bool _ScoreReload_WriteStep(std::vector<_ScoreReloadWrite>* writes, std::string* message) {
    if (_ScoreReload_ChangedOutside(*writes, message)) return false;
    bool parsedWhole;
    std::vector<ScoreTrack> whole;
    std::vector<ScoreLayout> layouts;
    _ScoreReloadFault fault;
    if (!_ScoreReload_ParseWrites(writes, &parsedWhole, &whole, &layouts, &fault)) {
        *message = "edit refused: " + fault.message;
        return false;
    }
    if (!_ScoreReload_Commit(*writes, message)) return false;
    _ScoreReload_TakeWrites(writes, parsedWhole, &whole, &layouts);
    // Our own renames are no change from outside.
    for (const _ScoreReloadWrite& write : *writes)
        watch_.stamps[write.file] = ScoreReload_StampOf(_ScoreReload_Path(write.file));
    // The warnings of the whole score were told when it was read; an edit's
    // own (its tracks' departures from the table) the editor tells.
    return true;
}

// The refusal of an edit while another score plays: the keys in force are
// not the files'.
static bool _ScoreReload_SwappedOut(std::string* message) {
    if (!swapped_) return false;
    *message = "edit refused: the working score is swapped out; swap back first";
    return true;
}

// The refusal of an edit of a file that does not parse: its error line.
static bool _ScoreReload_InError(int file, std::string* message) {
    if (errorFile_ != file) return false;
    *message = "edit refused: fix " + error_;
    return true;
}

// The files of a step, for the status line: "cube.txt, fog.txt".
static std::string _ScoreReload_FilesOf(const ScoreEditStep& step) {
    std::string files;
    for (const ScoreEditChange& change : step.files)
        files += (files.empty() ? "" : ", ") + change.file;
    return files;
}

bool ScoreReload_Edit(const std::vector<ScoreTrackKeys>& tracks, int row, std::string* message) {
    if (tracks.empty()) {
        *message = "nothing to edit";
        return false;
    }
    if (_ScoreReload_SwappedOut(message)) return false;
    // The tracks of each file, in the score's order.
    std::vector<std::vector<const ScoreTrackKeys*>> byFile(ScoreReload_FileNames().size());
    for (const ScoreTrackKeys& edit : tracks) {
        const std::string name = ScoreEdit_FileOf(edit.track);
        const int file = _ScoreReload_FileIndex(name);
        if (!started_ || file < 0) {
            *message = "edit refused: no score file " + name;
            return false;
        }
        if (!scoreRead_) {
            *message = "edit refused: fix " + error_;
            return false;
        }
        byFile[file].push_back(&edit);
    }
    std::string what;
    if (tracks.size() > 3)
        what = std::to_string(tracks.size()) + " tracks";
    else
        for (const ScoreTrackKeys& edit : tracks) what += (what.empty() ? "" : ", ") + edit.track;

    std::vector<_ScoreReloadWrite> writes;
    ScoreEditStep step = {{}, what, row};
    for (size_t file = 0; file < byFile.size(); file++) {
        if (byFile[file].empty()) continue;
        if (_ScoreReload_InError((int)file, message)) return false;
        const std::string& before = texts_[file];
        std::string after;
        after.swap(spare_);
        ScoreError error;
        if (!ScoreEdit_SetTracks(before, inForce_.score.data() + _ScoreReload_FirstTrack(file),
                                 layouts_[file], byFile[file], &after, &error)) {
            *message = "edit refused: " + _ScoreReload_Fault(file, error).message;
            return false;
        }
        if (after == before) {
            spare_.swap(after);
            continue;
        }
        step.files.push_back(ScoreEdit_Change(ScoreReload_FileNames()[file], before, after));
        writes.push_back(
            {(int)file, std::move(after), ScoreEdit_Span(step.files.back(), false), {}});
    }
    if (writes.empty()) {
        *message = "no change: " + what + " at row " + std::to_string(row) + " as it is";
        return false;
    }
    if (!_ScoreReload_WriteStep(&writes, message)) return false;
    *message = _ScoreReload_FilesOf(step) + ": " + what + " at row " + std::to_string(row);
    ScoreEditHistory_Push(&history_, std::move(step));
    return true;
}

// Undo (each file's bytes before the step) or redo (its bytes after), as an
// edit.
static bool _ScoreReload_Step(bool undo, std::string* message) {
    const ScoreEditStep* step =
        undo ? ScoreEditHistory_ToUndo(&history_) : ScoreEditHistory_ToRedo(&history_);
    if (!step) {
        *message = undo ? "nothing to undo" : "nothing to redo";
        return false;
    }
    if (_ScoreReload_SwappedOut(message)) return false;
    const std::string what =
        _ScoreReload_FilesOf(*step) + ": " + step->what + " at row " + std::to_string(step->row);
    std::vector<_ScoreReloadWrite> writes;
    for (const ScoreEditChange& change : step->files) {
        const int file = _ScoreReload_FileIndex(change.file);
        if (_ScoreReload_InError(file, message)) return false;
        std::string text;
        text.swap(spare_);
        if (!ScoreEdit_Apply(texts_[file], change, undo, &text)) {
            // Every read of a change from outside clears the history: a
            // step that does not fit is a fault of ours, told, not written.
            *message = std::string(undo ? "nothing to undo: " : "nothing to redo: ") + change.file +
                       " is not as the history has it";
            ScoreEditHistory_Clear(&history_);
            return false;
        }
        writes.push_back({file, std::move(text), ScoreEdit_Span(change, undo), {}});
    }
    if (!_ScoreReload_WriteStep(&writes, message)) return false;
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

size_t ScoreReload_HistoryBytes() {
    return ScoreEditHistory_Bytes(&history_);
}

// ---------------------------------------------------------------------------
// Another score in force for a while

bool ScoreReload_Swap(std::vector<ScoreTrack>* parsed) {
    if (!started_) return false;
    // The working tracks move aside whole: their keys stay where the records
    // point until the swapped score is put in force over them.
    if (!swapped_) aside_.swap(inForce_.score);
    ScoreInForce_Take(&inForce_, parsed, &warnings_);
    swapped_ = true;
    return true;
}

void ScoreReload_SwapBack() {
    if (!swapped_) return;
    swapped_ = false;
    ScoreInForce_Take(&inForce_, &aside_, &warnings_);
}

bool ScoreReload_Swapped() {
    return swapped_;
}

bool ScoreReload_SwapEnded() {
    const bool ended = swapEnded_;
    swapEnded_ = false;
    return ended;
}
