// commands: the workbench's keys, one table. Each row is a key (with its
// modifiers), when it applies (the track view open or closed, a name or a
// number being typed, the free camera flying), what it does and its help
// text; the dispatch, `halcyra --help` and the on-screen key list (F1) all
// come from it. Adding a key is adding a row.
//
// Matching: a character key compares as typed (Shift already made it "{" or
// "A"), so only Ctrl counts among its modifiers; a special key compares its
// Shift and Ctrl too. A row that applies while typing applies only then; the
// others only when nothing is typed, in the view's state they name, and the
// free camera's keys only while it flies. At most one row takes a key in any
// state (a test holds the table to that).
#pragma once

#include <cstddef>
#include <string>

struct Workbench;
struct WorkbenchKey;

// When a row applies, as bits.
enum WorkbenchWhen : unsigned {
    kWhenViewClosed = 1,
    kWhenViewOpen = 2,
    kWhenView = kWhenViewClosed | kWhenViewOpen, // either
    kWhenTypingName = 4,
    kWhenTypingNumber = 8,
    kWhenTyping = kWhenTypingName | kWhenTypingNumber,
    kWhenFlying = 16, // with a view bit: only while the free camera flies
};

// The mouse's buttons as special keys: a press of the left button, a notch
// of the wheel; the motion and the release a press starts go to the drag,
// not the table.
enum WorkbenchMouseKey {
    kMouseLeft = 200,
    kMouseWheelUp = 203,
    kMouseWheelDown = 204,
    kMouseMotion = 205,
    kMouseRelease = 206,
};

// Keys that stand for a class of characters.
enum WorkbenchKeyClass {
    kKeyNumberStart = -1, // a digit, "-" or ".": the first character of a value
    kKeyCharacter = -2,   // any printable character
};

struct WorkbenchCommand {
    int key; // a character, an InputKey, an InputSpecialKey or a WorkbenchKeyClass
    bool special;
    int modifiers; // InputShift, InputCtrl
    unsigned when;
    void (*run)(Workbench* wb, const WorkbenchKey& key);
    const char* keys; // the key as the help shows it: "Shift+Down"
    const char* help;
};

extern const WorkbenchCommand kWorkbenchCommands[];
extern const int kWorkbenchCommandCount;

// The workbench's state as the table's bits: one view bit (or a typing bit
// alone), and kWhenFlying while the free camera flies.
unsigned Workbench_When(const Workbench* wb);
// Whether a row takes a key in a state (Workbench_When's bits).
bool WorkbenchCommand_Takes(const WorkbenchCommand& command, int key, bool special, int modifiers,
                            unsigned when);
// The row that takes the key in that state, or null.
const WorkbenchCommand* Workbench_CommandFor(int key, bool special, int modifiers, unsigned when);
// The keys as `halcyra --help` lists them: a heading, then one line a row,
// "  Shift+Down        one row on (view open)".
std::string Workbench_KeysHelp();
// One line of the list for a row, without its line end, at most `width`
// characters for the key's column.
std::string WorkbenchCommand_Line(const WorkbenchCommand& command, size_t keyWidth);
