// workbench: the show as a demo-maker works on it (halcyra --edit). Keys
// pause and resume the show with its music, move it by beats, bars and
// four-bar phrases, loop the phrase that holds the position, and a status
// line over the picture says where the show stands.
//
// Keys: Space pauses (on the whole row the show stands on) and resumes; Left and Right move one
// beat, Down and Up one bar, Page Up and Page Down four bars (back and on); Home goes to the start;
// "l" loops the four-bar phrase that holds the position (bars 1-4, 5-8, ...) until pressed again;
// "2" writes every track as a .track file (Workbench_WriteTracks). A move while looping loops the
// phrase moved to. Moves go through the sync controller (Rocket_SetRow), so the music and the clock
// follow at once, paused or not. Escape quits (main asks Workbench_WantsQuit), or cancels what is
// being typed.
//
// The track editor: Tab shows the track view (track_view) beside or over the
// picture; Shift+Up/Down move one row; "/" and a track's name with Enter
// select it (Tab completes), "[" "]" step through the group's tracks, "{" "}"
// through the groups, "<" ">" to the selected track's keys. At the current
// row of the selected track: a number typed and Enter sets a key (with the
// view open a digit starts the number, so "2" writes tracks only while it is
// closed), Enter alone pins the value in force, Delete removes the key, "i"
// cycles the type of the key at or before the row; Ctrl+Z and Ctrl+Y undo and
// redo. In the city, "c" keys the camera tracks the camera's mode reads, and
// "f" (paused) flies a free camera from the current view (w a s d, r v up and
// down, dragging with the left button turns it) that "c" then keys. While a
// name or a number is typed every key goes to the typing. Edits go through
// the live score (ScoreReload_Edit): the file is written first, then the
// show plays the new keys from the next frame.
//
// The free camera draws through the camera tracks' records, each pointed at
// one key of the free camera's values for the drawing of a frame
// (Workbench_BeforeDraw to Workbench_Draw), the show's code untouched.
//
// The live workbench (Workbench_StartLive) also follows the score as it is
// saved (score_reload): a line under the status line shows a score that does
// not parse ("file:line: message") or the warnings of the score in force,
// and another, for a few seconds, what the last reload, edit or "2" did.
// While paused the traffic and the map's blips hold too, so the picture
// stands still.
//
// The show does not end on the workbench: it stops on the row before its
// end (the "scene" track's first 99), paused, and moves never go past it.
//
// Keys arrive from the window (Input_SetKeyHook) between two ticks and are
// applied, in the order typed, by the next Workbench_Update.
#pragma once

#include <cstddef>
#include <string>

enum WorkbenchAction {
    WorkbenchNone,
    WorkbenchPause, // pause or resume
    WorkbenchBeatBack,
    WorkbenchBeatOn,
    WorkbenchBarBack,
    WorkbenchBarOn,
    WorkbenchPhraseBack,
    WorkbenchPhraseOn,
    WorkbenchHome,
    WorkbenchLoop, // loop the phrase, or stop looping
    WorkbenchWriteTracks,
};

// The action of a key as the window's key hook reports it.
WorkbenchAction Workbench_ActionOfKey(int key, bool special);
// Where a move from `row` goes: between 0 and lastRow. Other actions stay.
int Workbench_MoveRow(WorkbenchAction action, int row, int lastRow);
// The last row the show plays on the workbench: the whole row before the
// one where the show ends (Demo_EndRow), or INT_MAX when it never does.
int Workbench_LastRow();

// What the status line shows.
struct WorkbenchStatus {
    double seconds;
    double row;
    int scene;
    int caption; // -1: none
    double framesPerSecond;
    bool paused;
    bool looping;
};
// The status line: "T 30.00s  row 280  bar 18:3  scene 1  caption 4  60 fps"
// and "  paused", "  loop" when they hold.
void Workbench_FormatStatus(const WorkbenchStatus& status, char* text, size_t size);

// What is being typed: nothing, a track's name after "/", or a value.
enum WorkbenchTyping {
    WorkbenchTypingNone,
    WorkbenchTypingName,
    WorkbenchTypingNumber,
};
// Characters of a typed value: digits, "-", "+", ".", "e", "E".
bool Workbench_NumberCharacter(int key);
// A typed value: the whole text a finite float; false otherwise.
bool Workbench_ParseValue(const std::string& text, float* value);
// What the status line adds: "[cube:camera_y]", then "  track: /cu_" or
// "  value: 12.5_" while typing, and "  free camera" while it flies.
std::string Workbench_EditText(const char* track, WorkbenchTyping typing, const std::string& typed,
                               bool freeCamera);

// Takes the window's keys from now on; after the show's start-up.
void Workbench_Start();
// Workbench_Start, then: the traffic's time from Workbench_DeltaTime, the
// score in scoreDir read at once and watched, "2" writing into tracksDir.
// With HALCYRA_GL_CHECK=1 in the environment the GL state is checked after
// every draw of the show and of the workbench (Demo_SetGLStateCheck), and the
// first problem goes to stderr once: "workbench: GL state: after the racer:
// GL_NORMAL_ARRAY enabled". Long runs (bench/workbench_soak.sh) use it.
void Workbench_StartLive(const std::string& scoreDir, const std::string& tracksDir);
// The time since the last update for the traffic and the blips: the
// platform's, or 0 while paused.
float Workbench_DeltaTime();

// The folder's track files: "sync" and the track name, as the track-file
// device names them (tracksDir/sync_cube-3Acamera_x.track).
std::string Workbench_TracksBase(const std::string& tracksDir);
// Writes every track of the show, with the keys it plays now, into tracksDir
// (made when missing). *message: "83 tracks written to DIR", or why not.
bool Workbench_WriteTracks(const std::string& tracksDir, std::string* message);
// A key as the key hook gives it (modifiers: InputShift, InputCtrl bits);
// applied by the next Workbench_Update.
void Workbench_Key(int key, bool special, int modifiers);
// Applies the keys typed since the last update, then keeps the loop and the
// end; before the show's update of the tick.
void Workbench_Update();
// Before the show draws: the picture's viewport (beside the open view), and
// the free camera in the camera tracks for the frame.
void Workbench_BeforeDraw();
// The status line over the frame just drawn, the camera tracks back on the
// score, and the track view in its own viewport.
void Workbench_Draw();
// The track view alone, for a window of width x height pixels: its own
// viewport and projection, left as it found the GL state at rest (the
// caller puts its viewport back).
void Workbench_DrawTrackView(int width, int height);
// Escape, when nothing is being typed.
bool Workbench_WantsQuit();
bool Workbench_ViewOpen();
// The selected track's name.
const char* Workbench_Selected();
// What is being typed, and the text so far.
WorkbenchTyping Workbench_Typing(std::string* typed);
bool Workbench_Paused();
bool Workbench_Looping();
