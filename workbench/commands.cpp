// commands: the table of the workbench's keys (see commands.h).
#include "commands.h"

#include "block.h"
#include "editor.h"
#include "markers.h"
#include "mouse.h"
#include "rules.h"
#include "free_camera.h"
#include "show_time.h"
#include "typing.h"
#include "workbench.h"

#include "ruvo/pc-input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- the transport's commands

static void _Pause(Workbench* wb, const WorkbenchKey&) {
    // Flips the paused state through Workbench_SetPaused rather than setting the field directly.
    Workbench_SetPaused(wb, !wb->paused);
}

// The distance is a template argument, so each table row gets its own function, measured from the
// current row: _Move<-kBeat> goes back one beat and _Move<1> goes on one row.
template <long kRows> static void _Move(Workbench* wb, const WorkbenchKey&) {
    Workbench_MoveTo(wb, (long)Workbench_Row() + kRows);
}

static void _Home(Workbench* wb, const WorkbenchKey&) {
    Workbench_MoveTo(wb, 0);
}

static void _Loop(Workbench* wb, const WorkbenchKey&) {
    Workbench_ToggleLoop(wb);
}

static void _Slower(Workbench* wb, const WorkbenchKey&) {
    // Starting from 1, the cycle is 1, 2, 4, then back to 1. Any slowdown of 4 or more resets to
    // full speed.
    Workbench_SetSlowdown(wb, wb->slowdown >= 4 ? 1 : wb->slowdown * 2);
}

static void _ToggleView(Workbench* wb, const WorkbenchKey&) {
    wb->viewOpen = !wb->viewOpen;
}

static void _ToggleGrid(Workbench* wb, const WorkbenchKey&) {
    // Turning the grid on also opens the view; turning it off leaves the view open.
    wb->grid = !wb->grid;
    if (wb->grid) wb->viewOpen = true;
}

static void _ToggleKeyList(Workbench* wb, const WorkbenchKey&) {
    wb->keyListShown = !wb->keyListShown;
}

static void _Quit(Workbench* wb, const WorkbenchKey&) {
    // Escape is layered: a selection takes the first press, and only a press without one sets
    // quit.
    if (wb->selecting)
        Workbench_ClearSelection(wb);
    else
        wb->quit = true;
}

// Short aliases for the show's row counts, used as template arguments in the table.
enum {
    kBeat = kShowRowsPerBeat,
    kBar = kShowRowsPerBar,
    kPhrase = kShowRowsPerPhrase,
};

// Rows that fly the free camera come first: while it flies they take the
// letters before any other row could.
const WorkbenchCommand kWorkbenchCommands[] = {
    // The transport.
    {' ', false, 0, kWhenView, _Pause, "Space",
     "pause on a whole row, or resume (the music follows)"},
    {InputKeyLeft, true, 0, kWhenView, _Move<-kBeat>, "Left", "one beat back"},
    {InputKeyRight, true, 0, kWhenView, _Move<kBeat>, "Right", "one beat on"},
    {InputKeyUp, true, 0, kWhenView, _Move<-kBar>, "Up", "one bar back"},
    {InputKeyDown, true, 0, kWhenView, _Move<kBar>, "Down", "one bar on"},
    {InputKeyUp, true, InputShift, kWhenView, _Move<-1>, "Shift+Up", "one row back"},
    {InputKeyDown, true, InputShift, kWhenView, _Move<1>, "Shift+Down", "one row on"},
    {InputKeyPageUp, true, 0, kWhenView, _Move<-kPhrase>, "Page Up", "four bars back"},
    {InputKeyPageDown, true, 0, kWhenView, _Move<kPhrase>, "Page Down", "four bars on"},
    {InputKeyHome, true, 0, kWhenView, _Home, "Home", "the start"},
    {'l', false, 0, kWhenView, _Loop, "l", "loop the selection or the four-bar phrase, or stop"},
    {InputKeyF2, true, 0, kWhenView, _Slower, "F2",
     "half, quarter, then full speed (the pitch follows)"},
    {'2', false, 0, kWhenViewClosed, Editor_WriteTracks, "2",
     "write every track as it plays into tracks/"},
    {InputKeyF1, true, 0, kWhenView, _ToggleKeyList, "F1 ?", "show or hide this list of keys"},
    {'?', false, 0, kWhenView, _ToggleKeyList, nullptr, nullptr},
    {InputKeyEscape, false, 0, kWhenView, _Quit, "Escape", "clear the selection, or quit"},

    // The track view and the selection.
    {InputKeyTab, false, 0, kWhenView, _ToggleView, "Tab", "show or hide the track view"},
    {'g', false, 0, kWhenView, _ToggleGrid, "g",
     "the track view across the window, the picture a corner"},
    {kMouseLeft, true, 0, kWhenViewOpen, Mouse_Press, "Left button",
     "a row: the show there; a head: its track; drag: select"},
    {kMouseWheelUp, true, 0, kWhenViewOpen, Mouse_WheelEarlier, "Wheel", "a row earlier or later"},
    {kMouseWheelDown, true, 0, kWhenViewOpen, Mouse_WheelLater, nullptr, nullptr},
    {kMouseWheelUp, true, InputAlt, kWhenViewOpen, Block_BiasUp, "Alt+Wheel",
     "values up or down (Shift: 10, Ctrl: 0.1)"},
    {kMouseWheelUp, true, InputAlt | InputShift, kWhenViewOpen, Block_BiasUp, nullptr, nullptr},
    {kMouseWheelUp, true, InputAlt | InputCtrl, kWhenViewOpen, Block_BiasUp, nullptr, nullptr},
    {kMouseWheelDown, true, InputAlt, kWhenViewOpen, Block_BiasDown, nullptr, nullptr},
    {kMouseWheelDown, true, InputAlt | InputShift, kWhenViewOpen, Block_BiasDown, nullptr, nullptr},
    {kMouseWheelDown, true, InputAlt | InputCtrl, kWhenViewOpen, Block_BiasDown, nullptr, nullptr},
    {'/', false, 0, kWhenView, Typing_StartName, "/ name Enter",
     "select a track (Tab completes; a short name will do)"},
    {'[', false, 0, kWhenView, Editor_PreviousTrack, "[", "previous track of the group"},
    {']', false, 0, kWhenView, Editor_NextTrack, "]", "next track of the group"},
    {'{', false, 0, kWhenView, Editor_PreviousGroup, "{", "previous group"},
    {'}', false, 0, kWhenView, Editor_NextGroup, "}", "next group"},
    {'<', false, 0, kWhenView, Editor_PreviousKey, "<", "the selected track's previous key"},
    {'>', false, 0, kWhenView, Editor_NextKey, ">", "the selected track's next key"},

    // Markers: scene changes, caption starts and bookmarks.
    {'n', false, 0, kWhenView, Markers_Next, "n", "the next marker (scene, caption, bookmark)"},
    {'p', false, 0, kWhenView, Markers_Previous, "p", "the previous marker"},
    {'b', false, 0, kWhenView, Markers_ToggleBookmark, "b", "set or clear a bookmark at the row"},
    {'B', false, 0, kWhenView, Typing_StartBookmark, "B name Enter", "a named bookmark at the row"},

    // Against the last commit (the score folder in git).
    {'j', false, 0, kWhenView, Rules_NextFailure, "j",
     "the next row where a choreography check fails"},
    {'h', false, 0, kWhenView, Editor_NextChange, "h",
     "the next key changed since the last commit"},
    {'R', false, 0, kWhenView, Editor_Revert, "R",
     "the selection (or the key at the row) as committed"},
    {'x', false, 0, kWhenView, Editor_SwapCommitted, "x",
     "play the committed score, again the working one"},
    {'H', false, 0, kWhenView, Editor_CountChanges, "H", "count the keys changed, file by file"},

    // Passages: the selection, or the selected track at the row without one.
    {'m', false, 0, kWhenView, Block_Mark, "m",
     "a selection from here: moves extend it (again: none)"},
    {'c', false, InputCtrl, kWhenView, Block_Copy, "Ctrl+C", "copy the selection"},
    {'x', false, InputCtrl, kWhenView, Block_Cut, "Ctrl+X", "cut the selection"},
    {'v', false, InputCtrl, kWhenView, Block_Paste, "Ctrl+V",
     "paste at the row into the track and those right of it"},
    {InputKeyUp, true, InputCtrl, kWhenView, Block_MoveRowEarlier, "Ctrl+Up", "keys a row earlier"},
    {InputKeyDown, true, InputCtrl, kWhenView, Block_MoveRowLater, "Ctrl+Down", "keys a row later"},
    {InputKeyLeft, true, InputCtrl, kWhenView, Block_MoveBeatEarlier, "Ctrl+Left",
     "keys a beat earlier"},
    {InputKeyRight, true, InputCtrl, kWhenView, Block_MoveBeatLater, "Ctrl+Right",
     "keys a beat later"},
    {InputKeyPageUp, true, InputCtrl, kWhenView, Block_MoveBarEarlier, "Ctrl+Page Up",
     "keys a bar earlier"},
    {InputKeyPageDown, true, InputCtrl, kWhenView, Block_MoveBarLater, "Ctrl+Page Down",
     "keys a bar later"},
    {InputKeyUp, true, InputAlt, kWhenView, Block_BiasUp, "Alt+Up",
     "values +1 (Shift: 10, Ctrl: 0.1)"},
    {InputKeyUp, true, InputAlt | InputShift, kWhenView, Block_BiasUp, nullptr, nullptr},
    {InputKeyUp, true, InputAlt | InputCtrl, kWhenView, Block_BiasUp, nullptr, nullptr},
    {InputKeyDown, true, InputAlt, kWhenView, Block_BiasDown, "Alt+Down",
     "values -1 (Shift: 10, Ctrl: 0.1)"},
    {InputKeyDown, true, InputAlt | InputShift, kWhenView, Block_BiasDown, nullptr, nullptr},
    {InputKeyDown, true, InputAlt | InputCtrl, kWhenView, Block_BiasDown, nullptr, nullptr},
    {'*', false, 0, kWhenView, Block_AskScale, "* F [V] Enter", "values scaled by F about V (0)"},
    {'=', false, 0, kWhenView, Block_AskStretch, "= N Enter", "keys stretched over N rows"},
    {InputKeyInsert, true, 0, kWhenView, Block_AskInsertRows, "Insert N Enter",
     "N rows in the tracks at the row (-N removes)"},
    {InputKeyInsert, true, InputShift, kWhenView, Block_AskInsertRows, "Shift+Insert",
     "the same in the whole group"},
    {InputKeyInsert, true, InputCtrl, kWhenView, Block_AskInsertRows, "Ctrl+Insert",
     "the same in the whole score (every file)"},

    // Edits at the current row of the selected track.
    {kKeyNumberStart, false, 0, kWhenViewOpen, Typing_StartNumber, "0-9 - . Enter",
     "key the value typed at the row"},
    {InputKeyEnter, false, 0, kWhenView, Editor_PinValue, "Enter",
     "pin the track's value at the row as a key"},
    {InputKeyDelete, false, 0, kWhenView, Editor_RemoveKey, "Delete", "remove the key at the row"},
    {'i', false, 0, kWhenView, Editor_CycleType, "i",
     "cycle the type of the key at or before the row"},
    {'c', false, 0, kWhenView, Editor_CameraKeys, "c",
     "in the city: key the camera tracks its mode reads"},
    {'z', false, InputCtrl, kWhenView, Editor_Undo, "Ctrl+Z", "undo (the file's bytes exactly)"},
    {'y', false, InputCtrl, kWhenView, Editor_Redo, "Ctrl+Y", "redo"},

    // The free camera.
    {'f', false, 0, kWhenView, FreeCamera_Toggle, "f",
     "paused in the city: fly a free camera; again: the score's"},
    {'w', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, "w s", "free camera: forward, back"},
    {'s', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, nullptr, nullptr},
    {'a', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, "a d",
     "free camera: left, right (drag the left button to look)"},
    {'d', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, nullptr, nullptr},
    {'r', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, "r v", "free camera: up, down"},
    {'v', false, 0, kWhenView | kWhenFlying, FreeCamera_Move, nullptr, nullptr},

    // While a name or a value is typed, every key goes to the typing.
    {InputKeyEnter, false, 0, kWhenTyping, Typing_Enter, "Enter",
     "(typing) select the track, or key the value"},
    {InputKeyEscape, false, 0, kWhenTyping, Typing_Cancel, "Escape", "(typing) cancel"},
    {InputKeyBackspace, false, 0, kWhenTyping, Typing_Erase, "Backspace",
     "(typing) erase a character"},
    {InputKeyDelete, false, 0, kWhenTyping, Typing_Erase, nullptr, nullptr},
    {InputKeyTab, false, 0, kWhenTypingName, Typing_CompleteName, "Tab",
     "(typing a name) complete it"},
    {kKeyCharacter, false, 0, kWhenTyping, Typing_Character, nullptr, nullptr},
};
// Derived from the array's size, so rows added to the table are counted and reached by the
// lookups.
const int kWorkbenchCommandCount = (int)(sizeof kWorkbenchCommands / sizeof kWorkbenchCommands[0]);

unsigned Workbench_When(const Workbench* wb) {
    // While typing, the state is only the typing kind, with no view or flying bits, so no ordinary
    // row can match. Otherwise it is the view's open or closed bit plus the flying bit.
    if (wb->typing == WorkbenchTypingName) return kWhenTypingName;
    if (wb->typing == WorkbenchTypingNumber) return kWhenTypingNumber;
    return (wb->viewOpen ? kWhenViewOpen : kWhenViewClosed) |
           (wb->camera.flying ? kWhenFlying : 0u);
}

static bool _Commands_KeyMatches(const WorkbenchCommand& c, int key, bool special, int modifiers) {
    // A row is either a special key or a character, never both, so a character code can't match a
    // special key with the same value.
    if (c.special != special) return false;
    // A character carries its Shift; Alt is not the workbench's.
    const int counted = special ? (InputShift | InputCtrl | InputAlt) : InputCtrl;
    if ((modifiers & counted) != c.modifiers) return false;
    if (special) return key == c.key;
    // Two wildcard codes stand for classes of characters. The number start takes digits, '-' and
    // '.', and the character catch-all takes printable ASCII, 32 to 126.
    switch (c.key) {
        case kKeyNumberStart: return (key >= '0' && key <= '9') || key == '-' || key == '.';
        case kKeyCharacter: return key >= ' ' && key < 127;
        default: return key == c.key;
    }
}

bool WorkbenchCommand_Takes(const WorkbenchCommand& c, int key, bool special, int modifiers,
                            unsigned when) {
    if (!_Commands_KeyMatches(c, key, special, modifiers)) return false;
    // Typing rows need a typing bit shared with the state, so a kWhenTyping row serves both kinds
    // while the Tab row serves only name typing. Other rows never act while typing.
    if (c.when & kWhenTyping) return (c.when & when & kWhenTyping) != 0;
    if (when & kWhenTyping) return false;
    // The row's view bits must overlap the state's: kWhenView rows act with the view open or
    // closed, the others in only one of those states. Rows marked flying need the free camera
    // flying, while unmarked rows act in either case.
    if (!(c.when & when & kWhenView)) return false;
    return !(c.when & kWhenFlying) || (when & kWhenFlying);
}

const WorkbenchCommand* Workbench_CommandFor(int key, bool special, int modifiers, unsigned when) {
    // The first row that takes the key wins, so table order settles overlaps. 'x' and Ctrl+X
    // differ by their modifiers, and the two Enter and Escape rows by the typing state. Returns
    // null when no row takes the key.
    for (int i = 0; i < kWorkbenchCommandCount; i++)
        if (WorkbenchCommand_Takes(kWorkbenchCommands[i], key, special, modifiers, when))
            return &kWorkbenchCommands[i];
    return nullptr;
}

std::string WorkbenchCommand_Line(const WorkbenchCommand& c, size_t keyWidth) {
    // Only rows with keys text may be passed; Workbench_KeysHelp skips the rest.
    std::string line = c.keys;
    // Pads the keys to keyWidth, leaving at least two spaces after them: "F1 ?" at width 16 pads
    // to 16 characters, and a 20-character key text pads to 22.
    line.resize(std::max(line.size() + 2, keyWidth), ' ');
    line += c.help;
    // A row limited to one view state says which one; for example, the number-typing row gains "
    // (view open)". Rows for both states add nothing.
    if ((c.when & kWhenView) == kWhenViewOpen) line += " (view open)";
    if ((c.when & kWhenView) == kWhenViewClosed) line += " (view closed)";
    return line;
}

std::string Workbench_KeysHelp() {
    std::string text = "Keys on the workbench (--edit; F1 lists them in the window):\n";
    // Rows without keys text are extra bindings of a listed row, such as '?' under "F1 ?" or the
    // Shift and Ctrl wheel rows under "Alt+Wheel". They are left out of the list, and each listed
    // line is indented two spaces and aligned at 16 columns.
    for (int i = 0; i < kWorkbenchCommandCount; i++) {
        const WorkbenchCommand& c = kWorkbenchCommands[i];
        if (c.keys) text += "  " + WorkbenchCommand_Line(c, 16) + "\n";
    }
    return text;
}
