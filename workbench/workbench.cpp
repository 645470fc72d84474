// workbench: keys that move the show, the loop, the status line.
#include "workbench.h"

#include "demo.h"
#include "options.h"
#include "rocket_tracks.h"
#include "score_edit.h"
#include "score_reload.h"
#include "show_time.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/device.h"
#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-input.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-controller.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-system.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

// Keys typed since the last update, in order, as the key hook gave them;
// more than fit between two ticks are dropped.
struct WorkbenchKey {
    int key;
    bool special;
    int modifiers;
    double at; // platform clock
};
enum { kMostKeys = 32 };
static WorkbenchKey keys_[kMostKeys];
static int keyCount_ = 0;

// The track view and the editor's state.
static bool viewOpen_ = false;
static int selected_ = 0;    // index in kTrackTable
static int firstColumn_ = 0; // the view's scroll
static WorkbenchTyping typing_ = WorkbenchTypingNone;
static std::string typed_;
static bool quit_ = false;
// An edit's key, until the first frame drawn after it.
static double editKeyAt_ = -1.0;

// The free camera: where it stands and looks (degrees, as the camera tracks
// have them), and the target's distance for the look-at mode.
static bool freeCamera_ = false;
static float freeEye_[3], freeYaw_, freePitch_, freeFov_, freeDistance_;
static vec2 freeCursor_;
static bool freeDragging_ = false;

// HALCYRA_GL_CHECK=1 on the live workbench: the show's GL state check
// (Demo_SetGLStateCheck) after every draw, the first problem to stderr.
static bool glCheck_ = false;
static bool glProblemTold_ = false;

static bool paused_ = false;
static bool looping_ = false;
static int loopStart_ = 0;

// The live workbench: the score is watched, "2" writes into tracksDir_.
static bool live_ = false;
static std::string tracksDir_ = "tracks";

// What the last reload or "2" did, shown until noteUntil_ (platform clock).
static const double kNoteSeconds = 5.0;
static std::string note_;
static uint32_t noteColor_ = 0;
static double noteUntil_ = 0.0;

static const uint32_t kTextColor = 0xFFFFFFFF;
static const uint32_t kErrorColor = 0xFF6060FF;
static const uint32_t kWarningColor = 0xFFD050FF;
static const uint32_t kDoneColor = 0x80FF80FF;

// Frames drawn in the current second of the platform clock, and the rate of
// the second before.
static int framesCounted_ = 0;
static double framesSince_ = 0.0;
static double framesPerSecond_ = 0.0;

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

int Workbench_MoveRow(WorkbenchAction action, int row, int lastRow) {
    long target = row;
    switch (action) {
        case WorkbenchBeatBack: target -= kShowRowsPerBeat; break;
        case WorkbenchBeatOn: target += kShowRowsPerBeat; break;
        case WorkbenchBarBack: target -= kShowRowsPerBar; break;
        case WorkbenchBarOn: target += kShowRowsPerBar; break;
        case WorkbenchPhraseBack: target -= kShowRowsPerPhrase; break;
        case WorkbenchPhraseOn: target += kShowRowsPerPhrase; break;
        case WorkbenchHome: target = 0; break;
        default: break;
    }
    if (target > lastRow) target = lastRow;
    if (target < 0) target = 0;
    return (int)target;
}

int Workbench_LastRow() {
    const double end = Demo_EndRow();
    if (end == HUGE_VAL) return INT_MAX;
    return std::max(0, (int)ceil(end) - 1);
}

void Workbench_FormatStatus(const WorkbenchStatus& s, char* text, size_t size) {
    const int row = ShowTime_WholeRow(s.row);
    int bar, beat;
    ShowTime_BarBeat(row, &bar, &beat);
    char caption[24] = "-";
    if (s.caption >= 0) snprintf(caption, sizeof caption, "%d", s.caption);
    snprintf(text, size, "T %.2fs  row %d  bar %d:%d  scene %d  caption %s  %.0f fps%s%s",
             s.seconds, row, bar, beat, s.scene, caption, s.framesPerSecond,
             s.paused ? "  paused" : "", s.looping ? "  loop" : "");
}

void Workbench_Key(int key, bool special, int modifiers) {
    if (keyCount_ < kMostKeys)
        keys_[keyCount_++] = {key, special, modifiers, Platform_GetClockSeconds()};
}

void Workbench_Start() {
    framesSince_ = Platform_GetClockSeconds();
    const TrackFigures* first = TrackTable_Find("scene");
    selected_ = first ? (int)(first - kTrackTable) : 0;
    quit_ = false;
    viewOpen_ = false;
    freeCamera_ = false;
    typing_ = WorkbenchTypingNone;
    typed_.clear();
    Input_SetKeyHook(Workbench_Key);
}

void Workbench_StartLive(const std::string& scoreDir, const std::string& tracksDir) {
    Workbench_Start();
    live_ = true;
    // The engine's error lines too: the workbench is where they are wanted.
    Log_SetLevel(3);
    tracksDir_ = tracksDir;
    Demo_SetDeltaTimeSource(Workbench_DeltaTime);
    // The GL driver takes and gives back blocks of a megabyte or more every
    // frame (its buffers for the track view's and the status lines' vertices).
    // glibc's sliding threshold would soon carve such blocks from the heap,
    // whose top then creeps up over hours of editing; a fixed threshold gives
    // each back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ScoreReload_Start(scoreDir, Platform_GetClockSeconds());
    const char* check = getenv("HALCYRA_GL_CHECK");
    glCheck_ = check && strcmp(check, "1") == 0;
    glProblemTold_ = false;
    if (glCheck_) {
        Demo_SetGLStateCheck(true);
        fprintf(stderr, "workbench: the GL state is checked after every draw\n");
    }
}

float Workbench_DeltaTime() {
    const float delta = ruvo_GetDeltaTime();
    return paused_ ? 0.0f : delta;
}

std::string Workbench_TracksBase(const std::string& tracksDir) {
    return tracksDir + "/sync";
}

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
    char failure[512];
    if (sync_save_track_list(base.c_str(), tracks.data(), tracks.size(), failure, sizeof failure) !=
        0) {
        *message = std::string("tracks not written: ") + failure;
        return false;
    }
    *message = std::to_string(tracks.size()) + " tracks written to " + tracksDir;
    return true;
}

static void _Workbench_Note(const std::string& text, uint32_t color) {
    note_ = text;
    noteColor_ = color;
    noteUntil_ = Platform_GetClockSeconds() + kNoteSeconds;
}

// A key that did nothing, and why: on the screen and in the log.
static void _Workbench_Refuse(const std::string& text) {
    _Workbench_Note(text, kErrorColor);
    Log_InfoF("workbench: %s\n", text.c_str());
}

static void _Workbench_SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Rocket_Pause(paused);
    // Paused, the show stands on a whole row, the one the track view's
    // cursor is on and the edits key: the picture is the keys' own.
    if (paused) Rocket_SetRow(ShowTime_WholeRow(Rocket_GetRow()));
}

static void _Workbench_Apply(WorkbenchAction action, int lastRow) {
    switch (action) {
        case WorkbenchNone: break;
        case WorkbenchPause: _Workbench_SetPaused(!paused_); break;
        case WorkbenchLoop:
            looping_ = !looping_;
            loopStart_ = ShowTime_PhraseStart(ShowTime_WholeRow(Rocket_GetRow()));
            break;
        case WorkbenchWriteTracks: {
            std::string message;
            const bool written = Workbench_WriteTracks(tracksDir_, &message);
            _Workbench_Note(message, written ? kDoneColor : kErrorColor);
            Log_InfoF("workbench: %s\n", message.c_str());
            break;
        }
        default: {
            const int row = Workbench_MoveRow(action, ShowTime_WholeRow(Rocket_GetRow()), lastRow);
            Rocket_SetRow(row);
            loopStart_ = ShowTime_PhraseStart(row);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// The editor

static int _Workbench_Row() {
    return ShowTime_WholeRow(Rocket_GetRow());
}

static const sync_track* _Workbench_Track(int index) {
    return *kTrackTable[index].track;
}

static std::vector<track_key> _Workbench_KeysOf(int index) {
    const sync_track* t = _Workbench_Track(index);
    return std::vector<track_key>(t->keys, t->keys + t->num_keys);
}

// Puts the tracks' new keys in the score; the note says what came of it.
static void _Workbench_Edit(const std::vector<ScoreTrackKeys>& tracks, double keyAt) {
    std::string message;
    const bool done = ScoreReload_Edit(tracks, _Workbench_Row(), &message);
    if (done) {
        editKeyAt_ = keyAt;
        char took[48];
        snprintf(took, sizeof took, " (written %.1f ms after the key)",
                 (Platform_GetClockSeconds() - keyAt) * 1000.0);
        Log_InfoF("workbench: %s%s\n", message.c_str(), took);
    } else {
        Log_InfoF("workbench: %s\n", message.c_str());
    }
    _Workbench_Note(message, done ? kDoneColor : kErrorColor);
}

static void _Workbench_EditSelected(const std::vector<track_key>& keys, double keyAt) {
    _Workbench_Edit({{kTrackTable[selected_].name, keys}}, keyAt);
}

static void _Workbench_History(bool undo, double keyAt) {
    std::string message;
    const bool done = undo ? ScoreReload_Undo(&message) : ScoreReload_Redo(&message);
    if (done) editKeyAt_ = keyAt;
    Log_InfoF("workbench: %s\n", message.c_str());
    _Workbench_Note(message, done ? kDoneColor : kErrorColor);
}

// The tracks of the selected track's group, and its place among them.
static void _Workbench_Select(int index) {
    selected_ = index;
}

static void _Workbench_StepTrack(int step) {
    const std::vector<int> tracks = TrackView_TracksOf(TrackView_GroupOf(selected_));
    const int n = (int)tracks.size();
    int place = 0;
    while (place < n && tracks[place] != selected_) place++;
    _Workbench_Select(tracks[((place + step) % n + n) % n]);
}

static void _Workbench_StepGroup(int step) {
    const int n = kTrackViewGroupCount;
    const int group = ((TrackView_GroupOf(selected_) + step) % n + n) % n;
    _Workbench_Select(TrackView_TracksOf(group)[0]);
}

// The selected track's previous or next key from the current row.
static void _Workbench_StepKey(int step, int lastRow) {
    const sync_track* t = _Workbench_Track(selected_);
    const int row = _Workbench_Row();
    int target = -1;
    for (int i = 0; i < t->num_keys; i++) {
        const int r = t->keys[i].row;
        if (step > 0 && r > row) {
            target = r;
            break;
        }
        if (step < 0 && r < row) target = r;
    }
    if (target < 0) return;
    Rocket_SetRow(std::min(std::max(target, 0), lastRow));
    loopStart_ = ShowTime_PhraseStart(_Workbench_Row());
}

// The names that start with what is typed, and their longest common start.
static std::string _Workbench_Complete(const std::string& typed) {
    std::string common;
    bool any = false;
    for (int i = 0; i < kTrackTableSize; i++) {
        const std::string name = kTrackTable[i].name;
        if (name.compare(0, typed.size(), typed) != 0) continue;
        if (!any) {
            common = name;
            any = true;
        } else {
            size_t n = 0;
            while (n < common.size() && n < name.size() && common[n] == name[n]) n++;
            common.resize(n);
        }
    }
    return any ? common : typed;
}

static int _Workbench_TrackNamed(const std::string& name) {
    const TrackFigures* found = TrackTable_Find(name.c_str());
    if (found) return (int)(found - kTrackTable);
    // A short name that only one track has.
    int match = -1;
    for (int i = 0; i < kTrackTableSize; i++) {
        if (name != TrackView_ShortName(i)) continue;
        if (match >= 0) return -1;
        match = i;
    }
    return match;
}

// Enter on what was typed.
static void _Workbench_Enter(double keyAt) {
    const WorkbenchTyping typing = typing_;
    const std::string typed = typed_;
    typing_ = WorkbenchTypingNone;
    typed_.clear();
    if (typing == WorkbenchTypingName) {
        const int index = _Workbench_TrackNamed(typed);
        if (index < 0) {
            _Workbench_Refuse("no track named \"" + typed + "\"");
            return;
        }
        _Workbench_Select(index);
        return;
    }
    float value;
    if (!Workbench_ParseValue(typed, &value)) {
        _Workbench_Refuse("not a number: \"" + typed + "\"");
        return;
    }
    _Workbench_EditSelected(ScoreEdit_PutKey(_Workbench_KeysOf(selected_), _Workbench_Row(), value),
                            keyAt);
}

// A key while a name or a number is being typed: all keys go to the typing.
static void _Workbench_Type(const WorkbenchKey& k) {
    if (k.special) return;
    switch (k.key) {
        case 27:
            typing_ = WorkbenchTypingNone;
            typed_.clear();
            return;
        case 13: _Workbench_Enter(k.at); return;
        case 8:
        case 127:
            if (!typed_.empty()) typed_.pop_back();
            return;
        case 9:
            if (typing_ == WorkbenchTypingName) typed_ = _Workbench_Complete(typed_);
            return;
        default: break;
    }
    if (typed_.size() >= 40) return;
    if (typing_ == WorkbenchTypingNumber ? Workbench_NumberCharacter(k.key)
                                         : (k.key > ' ' && k.key < 127))
        typed_ += (char)k.key;
}

// ---- the camera keys and the free camera

static const char* const kCameraTracks[] = {
    "cube:camera_x",  "cube:camera_y",  "cube:camera_z",   "cube:camera_fov",  "cube:camera_tx",
    "cube:camera_ty", "cube:camera_tz", "cube:camera_yaw", "cube:camera_pitch"};
enum { kCameraTrackCount = 9 };

static float _Workbench_Value(const char* name, int row) {
    return (float)sync_get_val(*TrackTable_Find(name)->track, row);
}

static bool _Workbench_InTheCity() {
    return Rocket_Int(scene) == 1;
}

// The camera in force at the row: eye, yaw and pitch, fov, and the target's
// distance (mode 0 looks at a point: its angles come from the direction).
static void _Workbench_CameraInForce(int row) {
    const float eye[3] = {_Workbench_Value("cube:camera_x", row),
                          _Workbench_Value("cube:camera_y", row),
                          _Workbench_Value("cube:camera_z", row)};
    for (int i = 0; i < 3; i++) freeEye_[i] = eye[i];
    freeFov_ = _Workbench_Value("cube:camera_fov", row);
    freeYaw_ = _Workbench_Value("cube:camera_yaw", row);
    freePitch_ = _Workbench_Value("cube:camera_pitch", row);
    const float d[3] = {_Workbench_Value("cube:camera_tx", row) - eye[0],
                        _Workbench_Value("cube:camera_ty", row) - eye[1],
                        _Workbench_Value("cube:camera_tz", row) - eye[2]};
    freeDistance_ = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (Rocket_Int(cube_camera_mode) == 0 && freeDistance_ > 0.0f) {
        freeYaw_ = atan2f(d[0], d[2]) * 57.29578f;
        freePitch_ = asinf(-d[1] / freeDistance_) * 57.29578f;
    }
    if (freeDistance_ <= 0.0f) freeDistance_ = 1.0f;
}

// The free camera's looking direction, as the rotations mode derives it.
static vec3 _Workbench_FreeDirection() {
    return Camera_RotationDirection(vec3{freePitch_, freeYaw_, 0.0f});
}

// The values the camera tracks take for the free camera, in kCameraTracks order.
static void _Workbench_FreeValues(float values[kCameraTrackCount]) {
    const vec3 d = _Workbench_FreeDirection();
    const float v[kCameraTrackCount] = {freeEye_[0],
                                        freeEye_[1],
                                        freeEye_[2],
                                        freeFov_,
                                        freeEye_[0] + d.x * freeDistance_,
                                        freeEye_[1] + d.y * freeDistance_,
                                        freeEye_[2] + d.z * freeDistance_,
                                        freeYaw_,
                                        freePitch_};
    for (int i = 0; i < kCameraTrackCount; i++) values[i] = v[i];
}

// "c": keys at the current row for the tracks the camera's mode reads.
static void _Workbench_CameraKeys(double keyAt) {
    if (!_Workbench_InTheCity()) {
        _Workbench_Refuse("camera keys: only the city scene has camera tracks");
        return;
    }
    const int row = _Workbench_Row();
    if (!freeCamera_) _Workbench_CameraInForce(row);
    float values[kCameraTrackCount];
    _Workbench_FreeValues(values);
    const int mode = Rocket_Int(cube_camera_mode);
    std::vector<ScoreTrackKeys> tracks;
    for (int i = 0; i < kCameraTrackCount; i++) {
        const bool target = i >= 4 && i <= 6, angle = i >= 7;
        if ((target && mode != 0) || (angle && mode != 1)) continue;
        const int index = (int)(TrackTable_Find(kCameraTracks[i]) - kTrackTable);
        tracks.push_back(
            {kCameraTracks[i], ScoreEdit_PutKey(_Workbench_KeysOf(index), row, values[i])});
    }
    _Workbench_Edit(tracks, keyAt);
}

static void _Workbench_ToggleFreeCamera() {
    if (freeCamera_) {
        freeCamera_ = false;
        _Workbench_Note("the score's camera", kDoneColor);
        return;
    }
    if (!paused_ || !_Workbench_InTheCity()) {
        _Workbench_Refuse("free camera: pause in the city scene first");
        return;
    }
    _Workbench_CameraInForce(_Workbench_Row());
    freeCamera_ = true;
    freeDragging_ = false;
    _Workbench_Note("free camera: w a s d, r v up and down, drag to look; c keys it, f leaves",
                    kDoneColor);
}

// A letter that flies the free camera; false for other keys.
static bool _Workbench_Fly(int key) {
    static const float kStep = 2.0f;
    const vec3 d = _Workbench_FreeDirection();
    // Along the ground: forward without its height, and right of it.
    float fx = d.x, fz = d.z;
    const float flat = sqrtf(fx * fx + fz * fz);
    if (flat > 0.0f) {
        fx /= flat;
        fz /= flat;
    }
    float move[3] = {0, 0, 0};
    switch (key) {
        case 'w': move[0] = d.x, move[1] = d.y, move[2] = d.z; break;
        case 's': move[0] = -d.x, move[1] = -d.y, move[2] = -d.z; break;
        case 'a': move[0] = fz, move[2] = -fx; break;
        case 'd': move[0] = -fz, move[2] = fx; break;
        case 'r': move[1] = 1; break;
        case 'v': move[1] = -1; break;
        default: return false;
    }
    for (int i = 0; i < 3; i++) freeEye_[i] += move[i] * kStep;
    return true;
}

// Dragging with the left button turns the free camera.
static void _Workbench_Look() {
    const WiiController* pad = ruvo_GetController(0);
    const vec2 at = pad->cursorPosition;
    const bool held = WiiController_ButtonHeld(pad, ButtonA);
    if (held && freeDragging_) {
        freeYaw_ -= (at.x - freeCursor_.x) * 0.25f;
        freePitch_ += (at.y - freeCursor_.y) * 0.25f;
        freePitch_ = std::max(-89.0f, std::min(89.0f, freePitch_));
    }
    freeDragging_ = held;
    freeCursor_ = at;
}

// The camera tracks' records while the free camera draws: each on one key.
static track_key freeKeys_[kCameraTrackCount + 1];
static sync_track savedCamera_[kCameraTrackCount + 1];
static bool cameraSwapped_ = false;

static sync_track* _Workbench_CameraRecord(int i) {
    return i < kCameraTrackCount ? *TrackTable_Find(kCameraTracks[i])->track : cube_camera_mode;
}

static void _Workbench_SwapInFreeCamera() {
    if (!freeCamera_ || cameraSwapped_) return;
    float values[kCameraTrackCount];
    _Workbench_FreeValues(values);
    for (int i = 0; i <= kCameraTrackCount; i++) {
        sync_track* record = _Workbench_CameraRecord(i);
        savedCamera_[i] = *record;
        // The mode as in force; a free look in mode 0 is its target point.
        const float value = i < kCameraTrackCount ? values[i] : (float)Rocket_Int(cube_camera_mode);
        freeKeys_[i] = {0, value, KEY_STEP};
        record->keys = &freeKeys_[i];
        record->num_keys = 1;
    }
    cameraSwapped_ = true;
}

static void _Workbench_SwapOutFreeCamera() {
    if (!cameraSwapped_) return;
    for (int i = 0; i <= kCameraTrackCount; i++) {
        sync_track* record = _Workbench_CameraRecord(i);
        record->keys = savedCamera_[i].keys;
        record->num_keys = savedCamera_[i].num_keys;
    }
    cameraSwapped_ = false;
}

// ---- one key

static bool _Workbench_Ctrl(const WorkbenchKey& k, char letter, int code) {
    return k.key == code ||
           ((k.modifiers & InputCtrl) && (k.key == letter || k.key == letter - 32));
}

static void _Workbench_Press(const WorkbenchKey& k, int lastRow) {
    if (typing_ != WorkbenchTypingNone) {
        _Workbench_Type(k);
        return;
    }
    const int row = _Workbench_Row();
    if (k.special) {
        if ((k.modifiers & InputShift) && (k.key == GLUT_KEY_UP || k.key == GLUT_KEY_DOWN)) {
            const int to = std::min(std::max(row + (k.key == GLUT_KEY_UP ? 1 : -1), 0), lastRow);
            Rocket_SetRow(to);
            loopStart_ = ShowTime_PhraseStart(to);
            return;
        }
        _Workbench_Apply(Workbench_ActionOfKey(k.key, true), lastRow);
        return;
    }
    if (_Workbench_Ctrl(k, 'z', 26)) return _Workbench_History(true, k.at);
    if (_Workbench_Ctrl(k, 'y', 25)) return _Workbench_History(false, k.at);
    if (freeCamera_ && _Workbench_Fly(k.key)) return;
    switch (k.key) {
        case 27: quit_ = true; return;
        case 9: viewOpen_ = !viewOpen_; return;
        case '/':
            typing_ = WorkbenchTypingName;
            typed_.clear();
            return;
        case 13:
            _Workbench_EditSelected(
                ScoreEdit_PutKey(_Workbench_KeysOf(selected_), row,
                                 (float)sync_get_val(_Workbench_Track(selected_), row)),
                k.at);
            return;
        case 127: {
            std::vector<track_key> keys = _Workbench_KeysOf(selected_);
            if (!ScoreEdit_RemoveKey(&keys, row))
                _Workbench_Refuse("no key at row " + std::to_string(row));
            else
                _Workbench_EditSelected(keys, k.at);
            return;
        }
        case 'i': {
            std::vector<track_key> keys = _Workbench_KeysOf(selected_);
            if (!ScoreEdit_CycleType(&keys, row))
                _Workbench_Refuse("no key at or before row " + std::to_string(row));
            else
                _Workbench_EditSelected(keys, k.at);
            return;
        }
        case 'c': _Workbench_CameraKeys(k.at); return;
        case 'f': _Workbench_ToggleFreeCamera(); return;
        case '[': _Workbench_StepTrack(-1); return;
        case ']': _Workbench_StepTrack(1); return;
        case '{': _Workbench_StepGroup(-1); return;
        case '}': _Workbench_StepGroup(1); return;
        case '<': _Workbench_StepKey(-1, lastRow); return;
        case '>': _Workbench_StepKey(1, lastRow); return;
        default: break;
    }
    // With the view open a number starts with its first character ("2" too).
    if (viewOpen_ && Workbench_NumberCharacter(k.key) && k.key != 'e' && k.key != '+') {
        typing_ = WorkbenchTypingNumber;
        typed_ = std::string(1, (char)k.key);
        return;
    }
    _Workbench_Apply(Workbench_ActionOfKey(k.key, false), lastRow);
}

bool Workbench_NumberCharacter(int key) {
    return (key >= '0' && key <= '9') || key == '-' || key == '+' || key == '.' || key == 'e' ||
           key == 'E';
}

bool Workbench_ParseValue(const std::string& text, float* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = strtof(text.c_str(), &end);
    if (*end || errno || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

void Workbench_Update() {
    if (live_) {
        const ScoreReloadResult read = ScoreReload_Update(Platform_GetClockSeconds());
        if (read == ScoreReloadRead)
            _Workbench_Note(ScoreReload_HistoryCleared()
                                ? "score reloaded: changed outside, the undo history is cleared"
                                : "score reloaded",
                            kDoneColor);
    }
    const int lastRow = Workbench_LastRow();
    for (int i = 0; i < keyCount_; i++) _Workbench_Press(keys_[i], lastRow);
    keyCount_ = 0;
    if (freeCamera_) {
        if (!paused_ || !_Workbench_InTheCity()) {
            freeCamera_ = false;
            _Workbench_Note("the score's camera", kDoneColor);
        } else {
            _Workbench_Look();
        }
    }
    const double row = Rocket_GetRow();
    const long loopEnd = std::min((long)loopStart_ + kShowRowsPerPhrase, (long)lastRow + 1);
    if (looping_ && (row >= (double)loopEnd || row < loopStart_)) {
        Rocket_SetRow(loopStart_);
    } else if (!looping_ && row > (double)lastRow) {
        // The end: held on the last row, paused.
        _Workbench_SetPaused(true);
        Rocket_SetRow(lastRow);
    }
}

bool Workbench_WantsQuit() {
    return quit_;
}

bool Workbench_ViewOpen() {
    return viewOpen_;
}

const char* Workbench_Selected() {
    return kTrackTable[selected_].name;
}

WorkbenchTyping Workbench_Typing(std::string* typed) {
    if (typed) *typed = typed_;
    return typing_;
}

// One line of text on a dark band below *top (logical y grows upwards), cut
// to the screen's width; *top moves below it.
static void _Workbench_DrawLine(const std::string& text, uint32_t color, int* top) {
    static const int kHeight = 12, kColumns = 79;
    std::string shown = text;
    if (shown.size() > (size_t)kColumns) shown = shown.substr(0, kColumns - 3) + "...";
    Draw2D_Rect(0, (int16_t)(*top - kHeight), 640, (int16_t)*top, 0x000000FF);
    // The text's corner is its upper left.
    Font_Print(demo.font, color, 2, (float)(*top - 2), 8, shown.c_str());
    *top -= kHeight;
}

std::string Workbench_EditText(const char* track, WorkbenchTyping typing, const std::string& typed,
                               bool freeCamera) {
    std::string text = std::string("[") + track + "]";
    if (typing == WorkbenchTypingName) text += "  track: /" + typed + "_";
    if (typing == WorkbenchTypingNumber) text += "  value: " + typed + "_";
    if (freeCamera) text += "  free camera";
    return text;
}

// The window's size, or 0 x 0 outside a window (tests draw on their own).
static bool _Workbench_WindowSize(int* width, int* height) {
    if (!glutGet(GLUT_INIT_STATE) || glutGetWindow() == 0) return false;
    *width = glutGet(GLUT_WINDOW_WIDTH);
    *height = glutGet(GLUT_WINDOW_HEIGHT);
    return *width > 0 && *height > 0;
}

void Workbench_BeforeDraw() {
    int width, height;
    if (_Workbench_WindowSize(&width, &height)) {
        // The picture: centred, or at the left edge beside the open view.
        const TrackViewBox box =
            viewOpen_
                ? TrackView_Layout(width, height, selected_, _Workbench_Row(), firstColumn_).picture
                : TrackView_Letterbox(width, height);
        glViewport(box.x, box.y, box.width, box.height);
    }
    _Workbench_SwapInFreeCamera();
}

// The track view in its own viewport, in window pixels with y up.
void Workbench_DrawTrackView(int width, int height) {
    const TrackViewLayout layout =
        TrackView_Layout(width, height, selected_, _Workbench_Row(), firstColumn_);
    firstColumn_ = layout.firstColumn;
    TrackView_Draw(layout, _Workbench_Track(selected_), _Workbench_Row());
}

void Workbench_Draw() {
    _Workbench_SwapOutFreeCamera();
    const double now = Platform_GetClockSeconds();
    framesCounted_++;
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

    ruvo_InitOrthoProjection();
    glDisable(GL_DEPTH_TEST);
    // Along the top edge, on dark bands, one line under the other; what is
    // edited and typed on the status line, or under it where it does not fit.
    int top = 480;
    const std::string edit =
        Workbench_EditText(kTrackTable[selected_].name, typing_, typed_, freeCamera_);
    const std::string status = std::string(text) + "  " + edit;
    if (status.size() <= 79) {
        _Workbench_DrawLine(status, kTextColor, &top);
    } else {
        _Workbench_DrawLine(text, kTextColor, &top);
        _Workbench_DrawLine(edit, kTextColor, &top);
    }
    const std::string& error = ScoreReload_Error();
    const std::vector<std::string>& warnings = ScoreReload_Warnings();
    if (!error.empty()) {
        _Workbench_DrawLine(error, kErrorColor, &top);
    } else if (!warnings.empty()) {
        std::string line = "warning: " + warnings[0];
        if (warnings.size() > 1) line += " (+" + std::to_string(warnings.size() - 1) + " more)";
        _Workbench_DrawLine(line, kWarningColor, &top);
    }
    if (!note_.empty() && now < noteUntil_) _Workbench_DrawLine(note_, noteColor_, &top);

    int width, height;
    if (viewOpen_ && _Workbench_WindowSize(&width, &height)) {
        GLint picture[4];
        glGetIntegerv(GL_VIEWPORT, picture);
        Workbench_DrawTrackView(width, height);
        glViewport(picture[0], picture[1], picture[2], picture[3]);
        ruvo_InitOrthoProjection();
    }
    if (editKeyAt_ >= 0.0) {
        Log_InfoF("workbench: drawn %.1f ms after the key\n",
                  (Platform_GetClockSeconds() - editKeyAt_) * 1000.0);
        editKeyAt_ = -1.0;
    }
    Demo_CheckGLState("after the workbench");
    if (glCheck_ && !glProblemTold_ && Demo_GLStateProblem()[0]) {
        fprintf(stderr, "workbench: GL state: %s\n", Demo_GLStateProblem());
        glProblemTold_ = true;
    }
}

bool Workbench_Paused() {
    return paused_;
}

bool Workbench_Looping() {
    return looping_;
}
