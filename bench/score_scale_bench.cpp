// score_scale_bench: what the workbench's edits cost on a large score.
//
//   build/bench/score_scale_bench [--budget SECONDS] [KEYS...]
//
// For each size (10^3, 10^4, 10^5 and 10^6 keys unless given; 10 to 10^7)
// a synthetic score in a temporary folder: every file of the show's score
// with the show's own tracks, and in cube.txt the track cube:camera_x with
// KEYS keys, one every four rows, as a demo-maker's long production would
// grow it. Then, through the functions the workbench calls on a key press,
// with the live score watching that folder:
// - edit:   a key set between two (the keys copied from the track record, the
//           key put, ScoreReload_Edit): from the key press to the file
//           renamed into place;
// - paste:  1 000 keys of the track copied and pasted elsewhere in it
//           (Passage_Paste, ScoreReload_Edit);
// - undo:   the edit taken back (ScoreReload_Undo);
// - reload: cube.txt changed outside (one key line) and read again
//           (ScoreReload_Update), the score in force replaced;
// - view:   the track view of the big track at its middle row, laid out and
//           drawn offscreen (Mesa's software renderer) as the workbench draws
//           it, with glFinish;
// - write:  cube.txt's bytes written whole beside it (File_WriteWhole: a
//           temporary file synced and renamed), the floor under an edit,
//           after each edit, and edit-write the median of each edit less
//           that write: the edit's own work, the disk's load left out;
// - history: the bytes the history holds for the edit's step and for the
//           paste's.
// Each time is the median of a few runs (more for fast steps). A step that
// takes longer than the budget (5 s unless given) at one size is not run at
// the larger ones; its cell says so. Prints one table row a size.
#include "passage.h"
#include "rocket_tracks.h"
#include "score_edit.h"
#include "score_reload.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/score.h"
#include "rocket/track.h"
#include "ruvo/pc-offscreen.h"
#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const char* const kBigTrack = "cube:camera_x";
enum { kRowsApart = 4, kPasteKeys = 1000, kViewWidth = 1280, kViewHeight = 720 };

static double _Bench_Ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static double _Bench_Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

static std::string _Bench_Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static bool _Bench_Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return (bool)out.flush();
}

// The big track's keys: a slow wave with a ripple, the types in turn.
static std::vector<track_key> _Bench_BigKeys(int count) {
    std::vector<track_key> keys;
    keys.reserve(count);
    for (int i = 0; i < count; i++) {
        const double t = i * 0.01;
        const float value = (float)std::round((200.0 * sin(t) + 7.0 * sin(t * 13.0)) * 1000) / 1000;
        keys.push_back({i * kRowsApart, value, (key_type)(i % 4)});
    }
    return keys;
}

static void _Bench_KeyLine(std::string* text, const track_key& key) {
    char line[64];
    snprintf(line, sizeof line, "%-7d %-9s %s\n", key.row, ScoreEdit_ValueText(key.value).c_str(),
             key_type_names_of(key.type)->word);
    *text += line;
}

// The show's score in dir, cube.txt written anew with the big track.
static bool _Bench_MakeScore(const fs::path& dir, int keys) {
    fs::create_directories(dir);
    for (const std::string& name : ScoreReload_FileNames()) {
        const fs::path from = fs::path(ScoreReload_DefaultDir()) / name;
        if (name != "cube.txt") {
            fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
            continue;
        }
        std::vector<ScoreTrack> tracks;
        ScoreError error;
        if (!Score_ReadFile(from.c_str(), &tracks, &error)) {
            fprintf(stderr, "score_scale_bench: %s: %s\n", from.c_str(), error.message);
            return false;
        }
        std::string text = "# cube.txt with " + std::to_string(keys) + " keys in " + kBigTrack +
                           ", made by score_scale_bench\n";
        for (const ScoreTrack& track : tracks) {
            text += "\n[" + track.name + "]\n";
            if (track.name == kBigTrack)
                for (const track_key& key : _Bench_BigKeys(keys)) _Bench_KeyLine(&text, key);
            else
                for (const track_key& key : track.keys) _Bench_KeyLine(&text, key);
        }
        if (!_Bench_Write(dir / name, text)) return false;
    }
    return true;
}

static std::vector<track_key> _Bench_KeysOf(const sync_track* t) {
    return std::vector<track_key>(t->keys, t->keys + t->num_keys);
}

// A step's figures at one size, and whether it was run.
struct BenchCell {
    bool run = false;
    double ms = 0.0;
};

// Runs prepare (untimed) and then f, each returning false on a failure it
// has printed, a few times while the total stays under a second, at least
// once: the median of f's times.
template <typename P, typename F> static bool _Bench_Time(BenchCell* cell, P prepare, F f) {
    std::vector<double> runs;
    const double start = _Bench_Ms();
    do {
        if (!prepare()) return false;
        const double at = _Bench_Ms();
        if (!f()) return false;
        runs.push_back(_Bench_Ms() - at);
    } while (runs.size() < 25 && _Bench_Ms() - start + runs.back() < 1000.0);
    cell->run = true;
    cell->ms = _Bench_Median(runs);
    return true;
}

static bool _Bench_Nothing() {
    return true;
}

// The steps of the table, in its order.
enum BenchStep {
    BenchEdit,
    BenchOwn,
    BenchWrite,
    BenchUndo,
    BenchPaste,
    BenchReload,
    BenchView,
    kBenchSteps
};
static const char* const kBenchStepNames[kBenchSteps] = {
    "edit", "edit-write", "write", "undo", "paste 1000", "reload", "view frame"};

struct BenchRow {
    int keys;
    double megabytes;
    BenchCell cells[kBenchSteps];
    size_t editBytes = 0, pasteBytes = 0;
};

static bool _Bench_Edit(const std::vector<ScoreTrackKeys>& edit, int row) {
    std::string message;
    if (ScoreReload_Edit(edit, row, &message)) return true;
    fprintf(stderr, "score_scale_bench: edit at row %d: %s\n", row, message.c_str());
    return false;
}

static bool _Bench_Undo() {
    std::string message;
    if (ScoreReload_Undo(&message)) return true;
    fprintf(stderr, "score_scale_bench: undo: %s\n", message.c_str());
    return false;
}

// The track view of the big track at row, laid out and drawn.
static void _Bench_DrawView(int track, int row) {
    const TrackViewLayout layout = TrackView_Layout(kViewWidth, kViewHeight, track, row, 0);
    TrackView_Draw(layout, *kTrackTable[track].track, row);
    glFinish();
}

static bool _Bench_Size(const fs::path& dir, int keys, bool skip[kBenchSteps], double budgetMs,
                        bool gl, BenchRow* out) {
    out->keys = keys;
    if (!_Bench_MakeScore(dir, keys)) return false;
    const fs::path cube = dir / "cube.txt";
    out->megabytes = (double)fs::file_size(cube) / 1e6;
    double now = 0.0;
    if (ScoreReload_Start(dir.string(), now) != ScoreReloadRead) {
        fprintf(stderr, "score_scale_bench: %s\n", ScoreReload_Error().c_str());
        return false;
    }
    const int track = (int)(TrackTable_Find(kBigTrack) - kTrackTable);
    const sync_track* big = *kTrackTable[track].track;
    if (big->num_keys != keys) {
        fprintf(stderr, "score_scale_bench: %s has %d keys, not %d\n", kBigTrack, big->num_keys,
                keys);
        return false;
    }
    const int middle = keys / 2 * kRowsApart;

    // An edit, the file's bytes written whole, and the edit's undo, in turn
    // (the same new key each time), so that the disk's load falls on all
    // alike: the edit's own work is the median of each turn's edit less its
    // write.
    if (!skip[BenchEdit]) {
        std::vector<double> edits, undos, writes, own;
        const std::string scratch = (dir / "scratch.txt").string();
        const double start = _Bench_Ms();
        do {
            double at = _Bench_Ms();
            const std::vector<track_key> now =
                ScoreEdit_PutKey(_Bench_KeysOf(big), middle + 1, 1.5f);
            if (!_Bench_Edit({{kBigTrack, now}}, middle + 1)) return false;
            edits.push_back(_Bench_Ms() - at);
            if (out->editBytes == 0) out->editBytes = ScoreReload_HistoryBytes();
            const std::string& bytes = ScoreReload_Text("cube.txt");
            char reason[512];
            at = _Bench_Ms();
            if (!File_WriteWhole(scratch.c_str(), bytes.data(), bytes.size(), reason,
                                 sizeof reason)) {
                fprintf(stderr, "score_scale_bench: %s\n", reason);
                return false;
            }
            writes.push_back(_Bench_Ms() - at);
            own.push_back(edits.back() - writes.back());
            at = _Bench_Ms();
            if (!_Bench_Undo()) return false;
            undos.push_back(_Bench_Ms() - at);
        } while (edits.size() < 25 && _Bench_Ms() - start < 1000.0);
        out->cells[BenchEdit] = {true, _Bench_Median(edits)};
        out->cells[BenchOwn] = {true, _Bench_Median(own)};
        out->cells[BenchUndo] = {true, _Bench_Median(undos)};
        out->cells[BenchWrite] = {true, _Bench_Median(writes)};
    }

    // A paste of the first 1000 keys at the middle, then undone.
    if (!skip[BenchPaste]) {
        const int length = kPasteKeys * kRowsApart;
        const PassageKeys clip = Passage_Copy(_Bench_KeysOf(big), {0, length - 1});
        const int at = middle + 2;
        bool pasted = false;
        const bool ok = _Bench_Time(
            &out->cells[BenchPaste], [&] { return !pasted || _Bench_Undo(); },
            [&] {
                PassageKeys keys;
                std::string reason;
                if (!Passage_Paste(_Bench_KeysOf(big), clip, length, at, &keys, &reason)) {
                    fprintf(stderr, "score_scale_bench: paste: %s\n", reason.c_str());
                    return false;
                }
                pasted = true;
                return _Bench_Edit({{kBigTrack, keys}}, at);
            });
        if (!ok) return false;
        out->pasteBytes = ScoreReload_HistoryBytes();
        if (!_Bench_Undo()) return false;
    }

    // cube.txt changed outside, a key's value, then read again.
    if (!skip[BenchReload]) {
        const std::string original = _Bench_Read(cube);
        int turn = 0;
        const bool ok = _Bench_Time(
            &out->cells[BenchReload],
            [&] {
                // A key's value changed, the file written as a text editor
                // would, at a later time.
                std::string text = original;
                const std::string row = std::to_string(middle);
                const size_t line = text.find("\n" + row + " ") + 1;
                const size_t end = text.find('\n', line);
                if (line == 0 || end == std::string::npos) return false;
                text.replace(line, end - line, row + " " + std::to_string(turn++ % 2) + ".5 step");
                if (!_Bench_Write(cube, text)) return false;
                fs::last_write_time(cube, fs::last_write_time(cube) + std::chrono::seconds(turn));
                now += kScoreWatchPeriod + 0.01;
                return true;
            },
            [&] {
                const ScoreReloadResult result = ScoreReload_Update(now);
                if (result == ScoreReloadRead) return true;
                fprintf(stderr, "score_scale_bench: reload: %s\n", ScoreReload_Error().c_str());
                return false;
            });
        if (!ok) return false;
    }

    if (gl && !skip[BenchView]) {
        // The renderer's first frames compile its state: left out.
        const double warm = _Bench_Ms();
        while (_Bench_Ms() - warm < 200.0) _Bench_DrawView(track, middle);
        if (!_Bench_Time(&out->cells[BenchView], _Bench_Nothing, [&] {
                _Bench_DrawView(track, middle);
                return true;
            }))
            return false;
    }
    ScoreReload_Stop();
    for (int s = 0; s < kBenchSteps; s++)
        if (out->cells[s].run && out->cells[s].ms > budgetMs) skip[s] = true;
    return true;
}

static void _Bench_PrintHeader() {
    printf("%9s %8s", "keys", "cube MB");
    for (int s = 0; s < kBenchSteps; s++) printf(" %12s", kBenchStepNames[s]);
    printf(" %14s %15s\n", "history/edit", "history/paste");
}

static void _Bench_PrintRow(const BenchRow& row) {
    printf("%9d %8.2f", row.keys, row.megabytes);
    for (int s = 0; s < kBenchSteps; s++) {
        if (row.cells[s].run)
            printf(" %9.3f ms", row.cells[s].ms);
        else
            printf(" %12s", "not run");
    }
    printf(" %8zu bytes %9zu bytes\n", row.editBytes, row.pasteBytes);
    fflush(stdout);
}

int main(int argc, char** argv) {
    double budget = 5.0;
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) {
        char tail = 0;
        int keys = 0;
        if (strcmp(argv[i], "--budget") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%lf%c", &budget, &tail) != 1 || !(budget > 0)) {
                fprintf(stderr, "score_scale_bench: --budget takes seconds: %s\n", argv[i]);
                return 2;
            }
        } else if (sscanf(argv[i], "%d%c", &keys, &tail) == 1 && keys >= 10 && keys <= 10000000) {
            sizes.push_back(keys);
        } else {
            fprintf(stderr,
                    "score_scale_bench: not KEYS (10 to 10000000) or --budget SECONDS: %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000, 1000000};
    Log_SetLevel(0);

    const char* problem = nullptr;
    const bool gl = Offscreen_CreateContext(&problem) &&
                    Offscreen_CreateFramebuffer(kViewWidth, kViewHeight) != 0;
    if (!gl)
        printf("no offscreen GL (%s): the view is not drawn\n", problem ? problem : "");
    else
        printf("GL renderer: %s; the view at %d x %d\n", (const char*)glGetString(GL_RENDERER),
               kViewWidth, kViewHeight);

    char folder[] = "/tmp/score_scale_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        perror("score_scale_bench: a temporary folder");
        return 1;
    }
    _Bench_PrintHeader();
    bool skip[kBenchSteps] = {};
    int status = 0;
    for (int keys : sizes) {
        BenchRow row;
        if (!_Bench_Size(fs::path(folder) / std::to_string(keys), keys, skip, budget * 1000.0, gl,
                         &row)) {
            status = 1;
            break;
        }
        _Bench_PrintRow(row);
    }
    ScoreReload_Stop();
    fs::remove_all(folder);
    return status;
}
