// workbench: the show as a demo-maker works on it (halcyra --edit), and the
// track editor on its score.
//
// All of the workbench's state is one record, Workbench, as an immediate-mode
// UI keeps its context: the keys typed since the last update, the transport
// (paused, looping), the editor (the track view, the selected track, what is
// being typed), the free camera and the status line. A test builds one,
// presses keys into it, steps it with the show and looks at its fields; the
// program has one, which the window's keys and the show's clocks reach.
//
// The modules, each with its part of the record:
//   workbench      the record, the transport (pause, moves, loop, the end),
//                  the key queue and its dispatch through the command table
//   commands       the table of commands: key, modifiers, when it applies,
//                  what it does, its help; --help and the on-screen list
//   typing         text entry: a track's name after "/", a value
//   editor         the edit commands on the score (score_reload)
//   free_camera    the free camera that flies through the city
//   status_line    the status lines, the frame rate and the key list
//   track_view     the track view's layout; track_view_draw its drawing
//
// The show does not end on the workbench: it stops on the row before its
// end, paused, and moves never go past it. Keys arrive from the window
// (Input_SetKeyHook) between two ticks and are applied, in the order typed,
// by the next Workbench_Update. Moves go through the sync controller
// (Rocket_SetRow), so the music and the clock follow at once, paused or not.
#pragma once

#include "free_camera.h"
#include "history.h"
#include "passage.h"
#include "rules.h"
#include "status_line.h"

#include <string>
#include <vector>

// What is being typed: nothing, a track's name after "/", or a value.
enum WorkbenchTyping {
    WorkbenchTypingNone,
    WorkbenchTypingName,
    WorkbenchTypingNumber,
};

// What Enter does with what is typed.
enum WorkbenchPrompt {
    WorkbenchPromptTrack,    // select the track named
    WorkbenchPromptValue,    // key the value at the row
    WorkbenchPromptRows,     // insert rows (a negative count removes them)
    WorkbenchPromptStretch,  // stretch the block over the rows typed
    WorkbenchPromptScale,    // scale the block's values: "factor [about]"
    WorkbenchPromptBookmark, // a bookmark's name at the row
};

// A key as the window gave it (modifiers: InputShift, InputCtrl bits), a
// letter typed with Ctrl as the letter, and when (platform clock).
struct WorkbenchKey {
    int key;
    bool special;
    int modifiers;
    double at;
    int x, y; // a mouse button's: window pixels from the upper left
};

enum { kWorkbenchMostKeys = 32 };

// A row the demo-maker marked, with a name or "".
struct WorkbenchBookmark {
    int row;
    std::string name;
};

struct Workbench {
    // Keys typed since the last update, in order; more than fit between two
    // ticks are dropped.
    WorkbenchKey keys[kWorkbenchMostKeys];
    int keyCount;

    // The transport.
    bool paused;
    bool looping;
    int loopStart;     // the row the loop starts on
    int loopLength;    // and the rows it plays: a phrase, or the selection's
    bool loopingBlock; // the selection's rows, which moves leave as they are
    int slowdown;      // 1 full speed, 2 half, 4 quarter
    bool quit;         // Escape with nothing typed

    // The editor.
    bool viewOpen;
    bool grid;       // the track view takes the window, the picture a corner
    int selected;    // the selected track: its index in kTrackTable
    int firstColumn; // the track view's scroll
    WorkbenchTyping typing;
    WorkbenchPrompt prompt;
    int promptScope; // where rows go in or out (BlockScope)
    std::string typed;
    // The selection: from its corner to the current row and the selected
    // track (block.h), and the keys last copied.
    bool selecting;
    int anchorRow, anchorTrack;
    PassageClip clip;
    bool clipFull;
    std::vector<WorkbenchBookmark> bookmarks; // in rows' order
    double editKeyAt;                         // an edit's key, until the first frame drawn after it
    bool keyListShown;
    // The window's size at the last frame drawn (the mouse's grid), and a
    // drag from a cell of the grid.
    int windowWidth, windowHeight;
    bool dragging;
    int dragRow, dragTrack;       // the cell the button went down on
    int dragEndRow, dragEndTrack; // the cell under the pointer

    FreeCamera camera;
    StatusLine status;
    // The score against its last commit (when its folder is in git).
    History history;
    // The choreography checks of the rows looked at.
    Rules rules;

    // The live workbench: the score watched, "2" writing into tracksDir; the
    // GL state checked after every draw (HALCYRA_GL_CHECK=1).
    bool live;
    bool loudnessTold; // the music's strip ready or failed, said once
    std::string scoreDir;
    std::string tracksDir;
    bool glCheck;
    bool glProblemTold;
};

// A workbench at rest: playing, the view closed, the "scene" track selected.
void Workbench_Init(Workbench* wb);
// Workbench_Init, then the window's keys go to wb; after the show's start-up.
void Workbench_Start(Workbench* wb);
// Workbench_Start, then: the traffic's time from Workbench_DeltaTime, the
// score in scoreDir read at once and watched, "2" writing into tracksDir.
// With HALCYRA_GL_CHECK=1 in the environment the GL state is checked after
// every draw of the show and of the workbench (Demo_SetGLStateCheck), and the
// first problem goes to stderr once: "workbench: GL state: after the racer:
// GL_NORMAL_ARRAY enabled". Long runs (bench/workbench_soak.sh) use it.
void Workbench_StartLive(Workbench* wb, const std::string& scoreDir, const std::string& tracksDir);
// The time since the last update for the traffic and the blips: the
// platform's, or 0 while the started workbench is paused.
float Workbench_DeltaTime();

// A key for the next update (the key hook calls it for the started one).
void Workbench_Key(Workbench* wb, int key, bool special, int modifiers);
// A mouse button down or up (GLUT's numbering, 3 and 4 the wheel) or a
// motion (button -1), in window pixels from the upper left, for the next
// update (the mouse hook calls it for the started one).
void Workbench_Mouse(Workbench* wb, int button, bool down, int x, int y, int modifiers);
// The track view's layout for the window as last drawn.
struct TrackViewLayout;
TrackViewLayout Workbench_Layout(const Workbench* wb);
// What the track view marks for the workbench: the selection, the markers,
// the music's loudness.
struct TrackViewMarks;
TrackViewMarks Workbench_Marks(const Workbench* wb);
// Applies the keys typed since the last update, each through the command
// table, then keeps the loop and the end; before the show's update of the tick.
void Workbench_Update(Workbench* wb);
// Before the show draws: the picture's viewport (beside the open view).
void Workbench_BeforeDraw(Workbench* wb);
// Over the frame just drawn: the status lines, the track view in its own
// viewport, the key list.
void Workbench_Draw(Workbench* wb);
// The track view alone, for a window of width x height pixels (the caller
// puts its viewport back).
void Workbench_DrawTrackView(Workbench* wb, int width, int height);

// ---- the transport, for the commands

// The whole row the show stands on.
int Workbench_Row();
// The last row the show plays on the workbench: the whole row before the
// one where the show ends (Demo_EndRow), or INT_MAX when it never does.
int Workbench_LastRow();
// Where a move from `row` by `rows` goes: between 0 and lastRow.
int Workbench_Clamp(long row, int lastRow);
// The show to a row (clamped), the loop following it.
void Workbench_MoveTo(Workbench* wb, long row);
// Paused, the show stands on a whole row, the one the track view's cursor
// is on and the edits key.
void Workbench_SetPaused(Workbench* wb, bool paused);
// Loops the selection's rows, or else the four-bar phrase that holds the
// position, or stops looping.
void Workbench_ToggleLoop(Workbench* wb);
// Plays at 1/slowdown of the speed (1, 2 or 4), the music's pitch following.
void Workbench_SetSlowdown(Workbench* wb, int slowdown);
// What a key did, or why it did nothing: on the screen and in the log.
void Workbench_Note(Workbench* wb, const std::string& text, uint32_t color);
void Workbench_Refuse(Workbench* wb, const std::string& text);
