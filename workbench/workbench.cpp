// workbench: the record, the transport and the dispatch of keys.
#include "workbench.h"

#include "block.h"
#include "commands.h"
#include "loudness.h"
#include "markers.h"
#include "mouse.h"
#include "demo.h"
#include "score_reload.h"
#include "show_time.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-input.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-system.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

// The started workbench: the one the window's keys and the show's delta time
// reach through plain function pointers.
static Workbench* started_ = nullptr;

void Workbench_Init(Workbench* wb) {
    *wb = Workbench();
    const TrackFigures* first = TrackTable_Find("scene");
    wb->selected = first ? (int)(first - kTrackTable) : 0;
    wb->editKeyAt = -1.0;
    wb->tracksDir = "tracks";
    wb->loopLength = kShowRowsPerPhrase;
    wb->slowdown = 1;
    StatusLine_Init(&wb->status, Platform_GetClockSeconds());
}

static void _Workbench_KeyHook(int key, bool special, int modifiers) {
    if (started_) Workbench_Key(started_, key, special, modifiers);
}

static void _Workbench_MouseHook(int button, bool down, int x, int y, int modifiers) {
    if (started_) Workbench_Mouse(started_, button, down, x, y, modifiers);
}

void Workbench_Start(Workbench* wb) {
    Workbench_Init(wb);
    started_ = wb;
    Input_SetKeyHook(_Workbench_KeyHook);
    Input_SetMouseHook(_Workbench_MouseHook);
}

void Workbench_StartLive(Workbench* wb, const std::string& scoreDir, const std::string& tracksDir) {
    Workbench_Start(wb);
    wb->live = true;
    // The engine's error lines too: the workbench is where they are wanted.
    Log_SetLevel(3);
    wb->tracksDir = tracksDir;
    wb->scoreDir = scoreDir;
    Markers_Read(wb);
    // The music once more, off the frame loop, for the track view's strip.
    Loudness_Start(kDemoMusicPath);
    Demo_SetDeltaTimeSource(Workbench_DeltaTime);
    // The GL driver takes and gives back blocks of a megabyte or more every
    // frame (its buffers for the track view's and the status lines' vertices).
    // glibc's sliding threshold would soon carve such blocks from the heap,
    // whose top then creeps up over hours of editing; a fixed threshold gives
    // each back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ScoreReload_Start(scoreDir, Platform_GetClockSeconds());
    History_Open(&wb->history, scoreDir, ScoreReload_FileNames());
    History_CompareInForce(&wb->history);
    if (!History_Ready(&wb->history)) Log_InfoF("workbench: %s\n", wb->history.reason.c_str());
    const char* check = getenv("HALCYRA_GL_CHECK");
    wb->glCheck = check && strcmp(check, "1") == 0;
    if (wb->glCheck) {
        Demo_SetGLStateCheck(true);
        fprintf(stderr, "workbench: the GL state is checked after every draw\n");
    }
}

float Workbench_DeltaTime() {
    const float delta = ruvo_GetDeltaTime();
    return started_ && started_->paused ? 0.0f : delta;
}

void Workbench_Key(Workbench* wb, int key, bool special, int modifiers) {
    if (wb->keyCount < kWorkbenchMostKeys) {
        const int character = special ? key : Input_CharacterOf(key, modifiers);
        wb->keys[wb->keyCount++] = {character, special, modifiers, Platform_GetClockSeconds(),
                                    0,         0};
    }
}

void Workbench_Mouse(Workbench* wb, int button, bool down, int x, int y, int modifiers) {
    int key;
    if (button < 0) {
        // Motion: only a drag's, and only its latest in a tick.
        if (!wb->dragging) return;
        if (wb->keyCount > 0 && wb->keys[wb->keyCount - 1].key == kMouseMotion) wb->keyCount--;
        key = kMouseMotion;
    } else if (button == 0) {
        key = down ? kMouseLeft : kMouseRelease;
    } else if (button == 3 || button == 4) {
        if (!down) return;
        key = button == 3 ? kMouseWheelUp : kMouseWheelDown;
    } else {
        return;
    }
    if (wb->keyCount < kWorkbenchMostKeys)
        wb->keys[wb->keyCount++] = {key, true, modifiers, Platform_GetClockSeconds(), x, y};
}

TrackViewLayout Workbench_Layout(const Workbench* wb) {
    return TrackView_Layout(wb->windowWidth, wb->windowHeight, wb->selected, Workbench_Row(),
                            wb->firstColumn, wb->grid);
}

// ---------------------------------------------------------------------------
// The transport

int Workbench_Row() {
    return ShowTime_WholeRow(Rocket_GetRow());
}

int Workbench_LastRow() {
    const double end = Demo_EndRow();
    if (end == HUGE_VAL) return INT_MAX;
    return std::max(0, (int)ceil(end) - 1);
}

int Workbench_Clamp(long row, int lastRow) {
    return (int)std::max(0L, std::min(row, (long)lastRow));
}

void Workbench_MoveTo(Workbench* wb, long row) {
    const int to = Workbench_Clamp(row, Workbench_LastRow());
    Rocket_SetRow(to);
    if (!wb->loopingBlock) wb->loopStart = ShowTime_PhraseStart(to);
}

void Workbench_SetPaused(Workbench* wb, bool paused) {
    if (paused == wb->paused) return;
    wb->paused = paused;
    Rocket_Pause(paused);
    if (paused) Rocket_SetRow(Workbench_Row());
}

void Workbench_ToggleLoop(Workbench* wb) {
    wb->looping = !wb->looping;
    wb->loopingBlock = wb->looping && wb->selecting;
    if (wb->loopingBlock) {
        const PassageRows rows = Workbench_Block(wb).rows;
        wb->loopStart = rows.first;
        wb->loopLength = Passage_Length(rows);
    } else {
        wb->loopStart = ShowTime_PhraseStart(Workbench_Row());
        wb->loopLength = kShowRowsPerPhrase;
    }
}

void Workbench_SetSlowdown(Workbench* wb, int slowdown) {
    wb->slowdown = slowdown;
    Rocket_SetPlaybackRate(1.0f / (float)slowdown);
}

void Workbench_Note(Workbench* wb, const std::string& text, uint32_t color) {
    StatusLine_Note(&wb->status, text, color, Platform_GetClockSeconds());
}

void Workbench_Refuse(Workbench* wb, const std::string& text) {
    Workbench_Note(wb, text, kStatusErrorColor);
    Log_InfoF("workbench: %s\n", text.c_str());
}

// ---------------------------------------------------------------------------
// The update

void Workbench_Update(Workbench* wb) {
    if (wb->live) {
        const ScoreReloadResult read = ScoreReload_Update(Platform_GetClockSeconds());
        if (read == ScoreReloadRead) History_CompareInForce(&wb->history);
        if (read == ScoreReloadRead || ScoreReload_SwapEnded())
            Rules_Forget(&wb->rules, Platform_GetClockSeconds());
        if (ScoreReload_SwapEnded())
            Workbench_Note(wb, "the working score plays again: a file changed", kStatusDoneColor);
        else if (read == ScoreReloadRead)
            Workbench_Note(wb,
                           ScoreReload_HistoryCleared()
                               ? "score reloaded: changed outside, the undo history is cleared"
                               : "score reloaded",
                           kStatusDoneColor);
    }
    // The music's strip, once measured: its file is closed again by then.
    const LoudnessState loudness = Loudness_State();
    if (wb->live && !wb->loudnessTold &&
        (loudness == LoudnessReady || loudness == LoudnessFailed)) {
        wb->loudnessTold = true;
        double decode = 0.0, measure = 0.0;
        Loudness_Seconds(&decode, &measure);
        if (loudness == LoudnessReady)
            Log_InfoF("workbench: the music's loudness measured (%.2f s)\n", decode + measure);
        else
            Workbench_Refuse(wb, std::string("no loudness strip: ") + Loudness_Reason());
    }
    for (int i = 0; i < wb->keyCount; i++) {
        const WorkbenchKey& k = wb->keys[i];
        // A drag's motion and end belong to the press that started it.
        if (k.special && k.key == kMouseMotion) {
            Mouse_Drag(wb, k);
            continue;
        }
        if (k.special && k.key == kMouseRelease) {
            Mouse_Release(wb, k);
            continue;
        }
        const WorkbenchCommand* command =
            Workbench_CommandFor(k.key, k.special, k.modifiers, Workbench_When(wb));
        if (command) command->run(wb, k);
    }
    wb->keyCount = 0;
    FreeCamera_Update(wb);
    const int lastRow = Workbench_LastRow();
    const double row = Rocket_GetRow();
    const long loopEnd = std::min((long)wb->loopStart + kShowRowsPerPhrase, (long)lastRow + 1);
    if (wb->looping && (row >= (double)loopEnd || row < wb->loopStart)) {
        Rocket_SetRow(wb->loopStart);
    } else if (!wb->looping && row > (double)lastRow) {
        // The end: held on the last row, paused.
        Workbench_SetPaused(wb, true);
        Rocket_SetRow(lastRow);
    }
}

// ---------------------------------------------------------------------------
// Drawing

// The window's size, or false outside a window (tests draw on their own).
static bool _Workbench_WindowSize(int* width, int* height) {
    if (!glutGet(GLUT_INIT_STATE) || glutGetWindow() == 0) return false;
    *width = glutGet(GLUT_WINDOW_WIDTH);
    *height = glutGet(GLUT_WINDOW_HEIGHT);
    return *width > 0 && *height > 0;
}

void Workbench_BeforeDraw(Workbench* wb) {
    int width, height;
    if (!_Workbench_WindowSize(&width, &height)) return;
    wb->windowWidth = width;
    wb->windowHeight = height;
    // The picture: centred, at the left edge beside the open view, or in the
    // grid's corner.
    const TrackViewBox box =
        wb->viewOpen ? Workbench_Layout(wb).picture : TrackView_Letterbox(width, height);
    glViewport(box.x, box.y, box.width, box.height);
}

static bool _Workbench_Loudness(int row, float* low, float* high, float* lowHit, float* highHit) {
    return Loudness_At(row, low, high) && Loudness_HitAt(row, lowHit, highHit);
}

TrackViewMarks Workbench_Marks(const Workbench* wb) {
    TrackViewMarks marks;
    const WorkbenchBlock block = Workbench_Block(wb);
    marks.selecting = wb->selecting;
    marks.firstRow = block.rows.first;
    marks.lastRow = block.rows.last;
    marks.tracks = block.tracks;
    static const unsigned kBits[] = {TrackViewMarkScene, TrackViewMarkCaption,
                                     TrackViewMarkBookmark};
    for (const Marker& m : Markers_All(wb)) marks.markers.push_back({m.row, kBits[m.kind]});
    marks.loudness = _Workbench_Loudness;
    marks.rules = &wb->rules;
    marks.history = History_Ready(&wb->history) ? &wb->history : nullptr;
    marks.committed = History_CommittedKeys(&wb->history, kTrackTable[wb->selected].name);
    return marks;
}

// The choreography checks of rows first..last, then of the loop's; once they
// are all known after a change, the output says what they came to.
static void _Workbench_CheckRules(Workbench* wb, int first, int last) {
    const int left = Rules_Check(&wb->rules, first, last);
    if (wb->looping)
        Rules_Check(&wb->rules, wb->loopStart, wb->loopStart + wb->loopLength - 1, left);
    const std::string settled = Rules_Settled(&wb->rules, first, last, Platform_GetClockSeconds());
    if (!settled.empty()) Log_InfoF("workbench: %s\n", settled.c_str());
}

void Workbench_DrawTrackView(Workbench* wb, int width, int height) {
    wb->windowWidth = width;
    wb->windowHeight = height;
    TrackViewLayout layout = Workbench_Layout(wb);
    wb->firstColumn = layout.firstColumn;
    _Workbench_CheckRules(wb, layout.firstRow, layout.lastRow);
    TrackView_Mark(&layout, Workbench_Marks(wb));
    TrackView_Draw(layout, *kTrackTable[wb->selected].track, Workbench_Row());
}

void Workbench_Draw(Workbench* wb) {
    const double now = Platform_GetClockSeconds();
    StatusLine_CountFrame(&wb->status, now);
    // With the view closed, the checks of the phrase the show stands in, for
    // the status line.
    if (!wb->viewOpen) {
        const int phrase = ShowTime_PhraseStart(Workbench_Row());
        _Workbench_CheckRules(wb, phrase, phrase + kShowRowsPerPhrase - 1);
    }
    glDisable(GL_DEPTH_TEST);
    int width, height;
    if (wb->viewOpen && wb->grid && _Workbench_WindowSize(&width, &height)) {
        // Over the grid: the lines along the window's top, at the grid's
        // text size, not over the picture in its corner.
        const int scale = TrackView_Layout(width, height, wb->selected, 0, 0, true).scale;
        GLint picture[4];
        glGetIntegerv(GL_VIEWPORT, picture);
        glViewport(0, height - 480 * scale, 640 * scale, 480 * scale);
        ruvo_InitOrthoProjection();
        StatusLine_Draw(wb, now);
        glViewport(picture[0], picture[1], picture[2], picture[3]);
    } else {
        ruvo_InitOrthoProjection();
        StatusLine_Draw(wb, now);
    }

    if ((wb->viewOpen || wb->keyListShown) && _Workbench_WindowSize(&width, &height)) {
        GLint picture[4];
        glGetIntegerv(GL_VIEWPORT, picture);
        if (wb->viewOpen) Workbench_DrawTrackView(wb, width, height);
        if (wb->keyListShown) {
            glViewport(0, 0, width, height);
            StatusLine_DrawKeyList(wb);
        }
        glViewport(picture[0], picture[1], picture[2], picture[3]);
        ruvo_InitOrthoProjection();
    }
    if (wb->editKeyAt >= 0.0) {
        Log_InfoF("workbench: drawn %.1f ms after the key\n",
                  (Platform_GetClockSeconds() - wb->editKeyAt) * 1000.0);
        wb->editKeyAt = -1.0;
    }
    Demo_CheckGLState("after the workbench");
    if (wb->glCheck && !wb->glProblemTold && Demo_GLStateProblem()[0]) {
        fprintf(stderr, "workbench: GL state: %s\n", Demo_GLStateProblem());
        wb->glProblemTold = true;
    }
}
