// workbench: keys that move the show, the loop, the status line.
#include "workbench.h"

#include "demo.h"
#include "options.h"
#include "rocket_tracks.h"
#include "score_reload.h"
#include "track_table.h"

#include "rocket/device.h"
#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-input.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-system.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// A phrase is four bars; phrase moves and the loop's length both use it.
static const int kRowsPerPhrase = 4 * kDemoRowsPerBar;

// Keys typed since the last update, in order; more than fit between two
// ticks are dropped.
enum { kMostKeys = 32 };
// Filled by Workbench_Key from the input hook and drained by Workbench_Update, which applies the
// actions in the order they were typed.
static WorkbenchAction keys_[kMostKeys];
static int keyCount_ = 0;

// Kept in step with the pause given to Rocket_Pause; only _Workbench_SetPaused changes it.
static bool paused_ = false;
static bool looping_ = false;
// The first row of the phrase the loop repeats. It is set when the loop is toggled and after every
// move, so a move made while looping carries the loop to the phrase moved to.
static int loopStart_ = 0;

// The live workbench: the score is watched, "2" writes into tracksDir_.
static bool live_ = false;
// Stays "tracks" unless Workbench_StartLive sets another folder.
static std::string tracksDir_ = "tracks";

// What the last reload or "2" did, shown until noteUntil_ (platform clock).
static const double kNoteSeconds = 5.0;
static std::string note_;
static uint32_t noteColor_ = 0;
// Compared with the platform clock in Workbench_Draw; a new note restarts it.
static double noteUntil_ = 0.0;

static const uint32_t kTextColor = 0xFFFFFFFF;
static const uint32_t kErrorColor = 0xFF6060FF;
static const uint32_t kWarningColor = 0xFFD050FF;
static const uint32_t kDoneColor = 0x80FF80FF;

// Frames drawn in the current second of the platform clock, and the rate of
// the second before.
static int framesCounted_ = 0;
// Set in Workbench_Start, so the first second is counted from the start.
static double framesSince_ = 0.0;
static double framesPerSecond_ = 0.0;

// The whole row the show stands on. A row set by a move comes back from the
// music a fraction of a sample short (33.5357 s is 1478924.9 samples), so a
// row that close to the next whole one counts as that one.
static int _Workbench_WholeRow(double row) {
    // For example, 127.9995 counts as 128, while 127.998 stays 127.
    return (int)floor(row + 1e-3);
}

// With special set, the key is a GLUT special key (arrows, page up and down, home); otherwise it
// is a character. Only lower-case 'l' toggles the loop.
WorkbenchAction Workbench_ActionOfKey(int key, bool special) {
    if (special) {
        switch (key) {
            case GLUT_KEY_LEFT: return WorkbenchBeatBack;
            case GLUT_KEY_RIGHT: return WorkbenchBeatOn;
            case GLUT_KEY_DOWN: return WorkbenchBarBack;
            case GLUT_KEY_UP: return WorkbenchBarOn;
            case GLUT_KEY_PAGE_UP: return WorkbenchPhraseBack;
            case GLUT_KEY_PAGE_DOWN: return WorkbenchPhraseOn;
            case GLUT_KEY_HOME: return WorkbenchHome;
            default: return WorkbenchNone;
        }
    }
    switch (key) {
        case ' ': return WorkbenchPause;
        case 'l': return WorkbenchLoop;
        case '2': return WorkbenchWriteTracks;
        default: return WorkbenchNone;
    }
}

// Clamps the result to 0..lastRow. The upper bound is applied first, so a negative lastRow gives
// 0. Home always gives 0, and an action that is not a move keeps the row but still clamps it.
int Workbench_MoveRow(WorkbenchAction action, int row, int lastRow) {
    long target = row;
    switch (action) {
        case WorkbenchBeatBack: target -= kDemoRowsPerBeat; break;
        case WorkbenchBeatOn: target += kDemoRowsPerBeat; break;
        case WorkbenchBarBack: target -= kDemoRowsPerBar; break;
        case WorkbenchBarOn: target += kDemoRowsPerBar; break;
        case WorkbenchPhraseBack: target -= kRowsPerPhrase; break;
        case WorkbenchPhraseOn: target += kRowsPerPhrase; break;
        case WorkbenchHome: target = 0; break;
        default: break;
    }
    if (target > lastRow) target = lastRow;
    if (target < 0) target = 0;
    return (int)target;
}

// Rounds down to a multiple of kRowsPerPhrase: row 2*kRowsPerPhrase+3 gives 2*kRowsPerPhrase.
// Negative rows give 0.
int Workbench_PhraseStart(int row) {
    return row < 0 ? 0 : row / kRowsPerPhrase * kRowsPerPhrase;
}

// The first key of the scene track with value 99 marks the end; the last row is the one before it,
// or 0 if the marker stands on row 0. With no marker the result is INT_MAX, so the show never
// stops and moves clamp only at 0.
int Workbench_LastRow() {
    for (int i = 0; i < scene->num_keys; i++)
        if (scene->keys[i].value == 99.0f)
            return scene->keys[i].row > 0 ? scene->keys[i].row - 1 : 0;
    return INT_MAX;
}

// A negative caption shows as "-"; 24 characters hold any int. The row shown is the whole row, the
// same one that moves start from.
void Workbench_FormatStatus(const WorkbenchStatus& s, char* text, size_t size) {
    const int row = _Workbench_WholeRow(s.row);
    int bar, beat;
    Options_BarBeat(row, &bar, &beat);
    char caption[24] = "-";
    if (s.caption >= 0) snprintf(caption, sizeof caption, "%d", s.caption);
    snprintf(text, size, "T %.2fs  row %d  bar %d:%d  scene %d  caption %s  %.0f fps%s%s",
             s.seconds, row, bar, beat, s.scene, caption, s.framesPerSecond,
             s.paused ? "  paused" : "", s.looping ? "  loop" : "");
}

// Actions beyond kMostKeys in one tick, and keys with no action, are dropped. The third argument
// is not used.
void Workbench_Key(int key, bool special, int) {
    const WorkbenchAction action = Workbench_ActionOfKey(key, special);
    if (action != WorkbenchNone && keyCount_ < kMostKeys) keys_[keyCount_++] = action;
}

// Hooks the keys; without this call no action reaches Workbench_Update.
void Workbench_Start() {
    framesSince_ = Platform_GetClockSeconds();
    Input_SetKeyHook(Workbench_Key);
}

// Routes the show's time step through Workbench_DeltaTime, so pausing freezes the show's time.
void Workbench_StartLive(const std::string& scoreDir, const std::string& tracksDir) {
    Workbench_Start();
    live_ = true;
    tracksDir_ = tracksDir;
    Demo_SetDeltaTimeSource(Workbench_DeltaTime);
    ScoreReload_Start(scoreDir, Platform_GetClockSeconds());
}

// The delta is read on every call, paused or not, and discarded while paused.
float Workbench_DeltaTime() {
    const float delta = ruvo_GetDeltaTime();
    return paused_ ? 0.0f : delta;
}

std::string Workbench_TracksBase(const std::string& tracksDir) {
    return tracksDir + "/sync";
}

// All names are checked before anything is saved, so a path that is too long writes no file at
// all. On success the message counts every track in the table.
bool Workbench_WriteTracks(const std::string& tracksDir, std::string* message) {
    const std::string base = Workbench_TracksBase(tracksDir);
    std::vector<const sync_track*> tracks;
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
    // Filled by sync_save_track_list with its reason when it returns nonzero.
    char failure[512];
    if (sync_save_track_list(base.c_str(), tracks.data(), tracks.size(), failure, sizeof failure) !=
        0) {
        *message = std::string("tracks not written: ") + failure;
        return false;
    }
    *message = std::to_string(tracks.size()) + " tracks written to " + tracksDir;
    return true;
}

// A new note replaces the one shown and restarts its kNoteSeconds.
static void _Workbench_Note(const std::string& text, uint32_t color) {
    note_ = text;
    noteColor_ = color;
    noteUntil_ = Platform_GetClockSeconds() + kNoteSeconds;
}

// Returns early when nothing changes, so Rocket_Pause is called only on a real change.
static void _Workbench_SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Rocket_Pause(paused);
}

// Every action not named here is a move: the row is moved and the loop follows it to its new
// phrase.
static void _Workbench_Apply(WorkbenchAction action, int lastRow) {
    switch (action) {
        case WorkbenchNone: break;
        case WorkbenchPause: _Workbench_SetPaused(!paused_); break;
        case WorkbenchLoop:
            looping_ = !looping_;
            // Recorded even when the loop is switched off, and taken from the phrase holding the
            // current row.
            loopStart_ = Workbench_PhraseStart(_Workbench_WholeRow(Rocket_GetRow()));
            break;
        case WorkbenchWriteTracks: {
            std::string message;
            const bool written = Workbench_WriteTracks(tracksDir_, &message);
            _Workbench_Note(message, written ? kDoneColor : kErrorColor);
            Log_InfoF("workbench: %s\n", message.c_str());
            break;
        }
        default: {
            const int row =
                Workbench_MoveRow(action, _Workbench_WholeRow(Rocket_GetRow()), lastRow);
            Rocket_SetRow(row);
            loopStart_ = Workbench_PhraseStart(row);
            break;
        }
    }
}

// The reload runs first, so the last row and the keys applied see the reloaded score. Only then is
// the loop or the end checked.
void Workbench_Update() {
    if (live_ && ScoreReload_Update(Platform_GetClockSeconds()) == ScoreReloadRead)
        _Workbench_Note("score reloaded", kDoneColor);
    const int lastRow = Workbench_LastRow();
    for (int i = 0; i < keyCount_; i++) _Workbench_Apply(keys_[i], lastRow);
    keyCount_ = 0;
    const double row = Rocket_GetRow();
    // The loop ends at the phrase's end, or after the last row if that comes sooner, so a loop in
    // the last, short phrase wraps at the show's end.
    const long loopEnd = std::min((long)loopStart_ + kRowsPerPhrase, (long)lastRow + 1);
    // Any row outside [loopStart_, loopEnd) jumps back to loopStart_.
    if (looping_ && (row >= (double)loopEnd || row < loopStart_)) {
        Rocket_SetRow(loopStart_);
    } else if (!looping_ && row > (double)lastRow) {
        // The end: held on the last row, paused.
        _Workbench_SetPaused(true);
        Rocket_SetRow(lastRow);
    }
}

// One line of text on a dark band below *top (logical y grows upwards), cut
// to the screen's width; *top moves below it.
static void _Workbench_DrawLine(const std::string& text, uint32_t color, int* top) {
    // Longer text is cut to 76 characters plus "...", 79 in all; each band is 12 units high.
    static const int kHeight = 12, kColumns = 79;
    std::string shown = text;
    if (shown.size() > (size_t)kColumns) shown = shown.substr(0, kColumns - 3) + "...";
    Draw2D_Rect(0, (int16_t)(*top - kHeight), 640, (int16_t)*top, 0x000000FF);
    // The text's corner is its upper left.
    Font_Print(demo.font, color, 2, (float)(*top - 2), 8, shown.c_str());
    *top -= kHeight;
}

void Workbench_Draw() {
    const double now = Platform_GetClockSeconds();
    framesCounted_++;
    // The rate is frames over the time that actually passed: 61 frames in 1.02 s gives 59.8 fps.
    // It shows 0 until the first second has passed.
    if (now - framesSince_ >= 1.0) {
        framesPerSecond_ = framesCounted_ / (now - framesSince_);
        framesCounted_ = 0;
        framesSince_ = now;
    }
    WorkbenchStatus s;
    s.seconds = Rocket_GetShowTime();
    s.row = Rocket_GetRow();
    s.scene = Rocket_Int(scene);
    s.caption = Rocket_Int(target_text_index);
    s.framesPerSecond = framesPerSecond_;
    s.paused = paused_;
    s.looping = looping_;
    char text[160];
    Workbench_FormatStatus(s, text, sizeof text);

    // Orthographic projection with depth testing off, so the bands draw over the scene; top starts
    // at the logical height of 480.
    ruvo_InitOrthoProjection();
    glDisable(GL_DEPTH_TEST);
    // Along the top edge, on dark bands, one line under the other.
    int top = 480;
    _Workbench_DrawLine(text, kTextColor, &top);
    const std::string& error = ScoreReload_Error();
    const std::vector<std::string>& warnings = ScoreReload_Warnings();
    // A reload error hides the warnings. Only the first warning is shown and the rest are counted:
    // three give "warning: first (+2 more)".
    if (!error.empty()) {
        _Workbench_DrawLine(error, kErrorColor, &top);
    } else if (!warnings.empty()) {
        std::string line = "warning: " + warnings[0];
        if (warnings.size() > 1) line += " (+" + std::to_string(warnings.size() - 1) + " more)";
        _Workbench_DrawLine(line, kWarningColor, &top);
    }
    // The note keeps showing until it expires, whatever line stands above it.
    if (!note_.empty() && now < noteUntil_) _Workbench_DrawLine(note_, noteColor_, &top);
}

bool Workbench_Paused() {
    return paused_;
}

bool Workbench_Looping() {
    return looping_;
}
