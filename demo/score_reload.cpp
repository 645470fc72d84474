// score_reload: watching the score folder, reading the score, repointing the
// show's tracks (see score_reload.h).
#include "score_reload.h"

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

// Keeps the show's tracks playing a score read from a folder. The file names come from the build;
// ScoreWatch stats those files and reports a change at most once a period; ScoreInForce points
// each track's keys at parsed keys or back at the keys it was compiled with. ScoreReload_Start
// records the compiled keys, stamps the files and reads the score. ScoreReload_Update rereads only
// when a stamp changed, and ScoreReload_Stop puts every track back on its compiled keys. A read
// that fails on any file changes no track and leaves the previous score in force, with its reason
// kept for ScoreReload_Error.
const std::vector<std::string>& ScoreReload_FileNames() {
    // The list is filled on the first call and kept. If it comes out empty, the text is scanned
    // again on each call.
    static std::vector<std::string> names;
    if (names.empty()) {
        const std::string list = HALCYRA_SCORE_FILES;
        size_t start = 0;
        // The text is split on single blanks and empty pieces are skipped, so "a  b" with two
        // blanks gives two names and a trailing blank adds none.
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
    // Starts as absent: a file that cannot be stat'ed, whether missing or unreadable, gets present
    // false and zeros.
    ScoreFileStamp stamp = {false, 0, 0, 0};
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.present = true;
    // Seconds and nanoseconds of the modification time are joined into one count, so two writes
    // within the same second still differ.
    stamp.modifiedNs = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp.size = (int64_t)st.st_size;
    // The inode catches a file replaced by another one, even when time and size are equal.
    stamp.inode = (uint64_t)st.st_ino;
    return stamp;
}

bool ScoreReload_SameStamp(const ScoreFileStamp& a, const ScoreFileStamp& b) {
    // Two absent stamps count as the same, while a file appearing or vanishing counts as a change.
    // Only two present stamps compare their fields.
    if (a.present != b.present) return false;
    return !a.present || (a.modifiedNs == b.modifiedNs && a.size == b.size && a.inode == b.inode);
}

// Stamps are taken now, so the first look reports only changes made after this call.
void ScoreWatch_Init(ScoreWatch* watch, const std::vector<std::string>& paths, double now) {
    watch->paths = paths;
    watch->stamps.clear();
    for (const std::string& path : paths) watch->stamps.push_back(ScoreReload_StampOf(path));
    watch->lastLook = now;
}

bool ScoreWatch_Changed(ScoreWatch* watch, double now) {
    // Between looks nothing is stat'ed and false is returned.
    if (now - watch->lastLook < kScoreWatchPeriod) return false;
    watch->lastLook = now;
    bool changed = false;
    // Every stamp is refreshed even after a change is seen, so one save is reported once and not
    // on each later look. Paths and stamps line up because Init filled both from the same list.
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
    // Init must come before any Take. compiled keeps each track's record as it is now, and Take
    // and Restore put its keys pointer and count back from it.
    keys->table = table;
    keys->count = count;
    keys->compiled.clear();
    for (int i = 0; i < count; i++) keys->compiled.push_back(**table[i].track);
    keys->score.clear();
}

// Searches the table by name in order, so a name the table held twice would find its first entry.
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
    // Unknown names are kept apart so that their warnings come after the table's.
    std::vector<std::string> unknown;
    // If two parsed tracks share a name, the later one overwrites source, so the last one wins.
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
        // A track whose keys depart from its figures still takes the parsed keys; the departure
        // only adds a warning.
        if (!TrackTable_Keeps(figures, track.keys.data(), (int)track.keys.size(), &departure))
            warnings->push_back(std::string(figures.name) + ": " + departure);
    }
    warnings->insert(warnings->end(), unknown.begin(), unknown.end());

    // The parsed keys stay where they are: swapping the lists moves no track.
    keys->score.swap(*parsed);
    // Tracks missing from this score go back to their compiled keys, so none keeps pointing into
    // the previous score, which is freed below.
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
    // Records are repointed before the score is cleared, so no track is left pointing into freed
    // keys.
    for (int i = 0; i < keys->count; i++) _ScoreInForce_Compiled(keys, i);
    keys->score.clear();
}

// ---------------------------------------------------------------------------
// The live reload

static bool started_ = false;
// The folder that every file name is joined to, both for watching and for reading.
static std::string dir_;
static ScoreWatch watch_;
static ScoreInForce inForce_;
// The reason for the last failed read, as "NAME:LINE: message", or "NAME: message" when the parser
// gave no line. It is empty after a read that worked.
static std::string error_;
// The warnings of the last read that worked; a failed read leaves them as they were.
static std::vector<std::string> warnings_;

static ScoreReloadResult _ScoreReload_Read() {
    std::vector<ScoreTrack> parsed;
    for (const std::string& name : ScoreReload_FileNames()) {
        ScoreError error;
        // Files are read in compiling order into one list. The first failing file ends the read
        // before anything is taken.
        if (Score_ReadFile((dir_ + "/" + name).c_str(), &parsed, &error)) continue;
        error_ = name + ":" + (error.line > 0 ? std::to_string(error.line) + ":" : "") + " " +
                 error.message;
        Log_InfoF("workbench: %s (in %s; the score in force stays)\n", error_.c_str(),
                  dir_.c_str());
        return ScoreReloadFailed;
    }
    // Counted before Take, which empties parsed.
    const size_t count = parsed.size();
    ScoreInForce_Take(&inForce_, &parsed, &warnings_);
    error_.clear();
    Log_InfoF("workbench: score read, %zu tracks from %s\n", count, dir_.c_str());
    for (const std::string& warning : warnings_)
        Log_InfoF("workbench: warning: %s\n", warning.c_str());
    return ScoreReloadRead;
}

ScoreReloadResult ScoreReload_Start(const std::string& dir, double now) {
    // Stopping first puts the compiled keys back, so Init below records those keys and not a
    // previous score's.
    if (started_) ScoreReload_Stop();
    started_ = true;
    dir_ = dir;
    error_.clear();
    warnings_.clear();
    ScoreInForce_Init(&inForce_, kTrackTable, kTrackTableSize);
    std::vector<std::string> paths;
    for (const std::string& name : ScoreReload_FileNames()) paths.push_back(dir_ + "/" + name);
    // Stamps are taken before the read, so a save made during the read differs from them and is
    // read at the next look.
    ScoreWatch_Init(&watch_, paths, now);
    return _ScoreReload_Read();
}

ScoreReloadResult ScoreReload_Update(double now) {
    // A failed read has also refreshed the stamps, so a broken file is not read again until it
    // changes again.
    if (!started_ || !ScoreWatch_Changed(&watch_, now)) return ScoreReloadNothing;
    return _ScoreReload_Read();
}

const std::string& ScoreReload_Error() {
    return error_;
}

const std::vector<std::string>& ScoreReload_Warnings() {
    return warnings_;
}

void ScoreReload_Stop() {
    // Stopping twice, or before any start, does nothing.
    if (!started_) return;
    started_ = false;
    ScoreInForce_Restore(&inForce_);
    error_.clear();
    warnings_.clear();
}
