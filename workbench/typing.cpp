// typing: text entry on the workbench (see typing.h).
#include "typing.h"

#include "block.h"
#include "editor.h"
#include "markers.h"
#include "track_table.h"
#include "track_view.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// The most characters a name or a value takes.
static const size_t kMostTyped = 40;

bool Workbench_NumberCharacter(int key) {
    return (key >= '0' && key <= '9') || key == '-' || key == '+' || key == '.' || key == 'e' ||
           key == 'E';
}

bool Workbench_ParseValue(const std::string& text, float* value) {
    // An empty text is refused here because strtof on "" stops at the terminating NUL and would
    // otherwise pass as a successful 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = strtof(text.c_str(), &end);
    // The parse succeeds only when strtof consumed every character (end rests on the NUL), set no
    // errno, and gave a finite value: "12.5" gives 12.5, "12.5x" stops at 'x' and fails, and
    // "1e50" overflows a float and fails.
    if (*end || errno || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The label for each prompt. The rows prompt words it by the scope it was opened with, and any
// value outside the enum falls through to "".
static const char* _Typing_Label(WorkbenchPrompt prompt, int scope) {
    switch (prompt) {
        case WorkbenchPromptTrack: return "track: /";
        case WorkbenchPromptValue: return "value: ";
        case WorkbenchPromptRows:
            return scope == BlockScopeScore   ? "rows in the score (- removes): "
                   : scope == BlockScopeGroup ? "rows in the group (- removes): "
                                              : "rows in the tracks (- removes): ";
        case WorkbenchPromptStretch: return "stretch over rows: ";
        case WorkbenchPromptScale: return "scale by, about: ";
        case WorkbenchPromptBookmark: return "bookmark: ";
    }
    return "";
}

// The typed text gets a trailing "_" as its cursor, and only while something is being typed.
std::string Workbench_EditText(const Workbench* wb) {
    std::string text = std::string("[") + kTrackTable[wb->selected].name + "]";
    if (wb->typing != WorkbenchTypingNone)
        text += std::string("  ") + _Typing_Label(wb->prompt, wb->promptScope) + wb->typed + "_";
    if (wb->camera.flying) text += "  free camera";
    if (wb->slowdown > 1) text += "  1/" + std::to_string(wb->slowdown) + " speed";
    return text;
}

// An exact full name wins first. A short name counts only when a single track has it, so the loop
// returns -1 as soon as a second track matches.
int Workbench_TrackNamed(const std::string& name) {
    const TrackFigures* found = TrackTable_Find(name.c_str());
    if (found) return (int)(found - kTrackTable);
    int match = -1;
    for (int i = 0; i < kTrackTableSize; i++) {
        if (name != TrackView_ShortName(i)) continue;
        if (match >= 0) return -1;
        match = i;
    }
    return match;
}

std::string Workbench_Complete(const std::string& typed) {
    std::string common;
    bool any = false;
    for (int i = 0; i < kTrackTableSize; i++) {
        const std::string name = kTrackTable[i].name;
        // Names shorter than typed, or starting differently, compare unequal and are skipped.
        if (name.compare(0, typed.size(), typed) != 0) continue;
        if (!any) {
            common = name;
            any = true;
        } else {
            // This shrinks the common start to the part this name shares. For example,
            // "cube:camera_x" and "cube:camera_y" with "cu" typed give "cube:camera_".
            size_t n = 0;
            while (n < common.size() && n < name.size() && common[n] == name[n]) n++;
            common.resize(n);
        }
    }
    return any ? common : typed;
}

// This sets the mode, the prompt and the starting text together, and it always replaces any text
// typed before.
static void _Typing_Start(Workbench* wb, WorkbenchTyping typing, WorkbenchPrompt prompt,
                          const std::string& typed) {
    wb->typing = typing;
    wb->prompt = prompt;
    wb->typed = typed;
}

void Typing_StartName(Workbench* wb, const WorkbenchKey&) {
    _Typing_Start(wb, WorkbenchTypingName, WorkbenchPromptTrack, "");
}

void Typing_StartNumber(Workbench* wb, const WorkbenchKey& k) {
    // The key that began the value is its first character, so "-" starts the text as "-".
    _Typing_Start(wb, WorkbenchTypingNumber, WorkbenchPromptValue, std::string(1, (char)k.key));
}

void Typing_StartBookmark(Workbench* wb, const WorkbenchKey&) {
    _Typing_Start(wb, WorkbenchTypingName, WorkbenchPromptBookmark, "");
}

void Typing_Character(Workbench* wb, const WorkbenchKey& k) {
    // At 40 characters, further keys are dropped without a note.
    if (wb->typed.size() >= kMostTyped) return;
    // A name has no blanks, but for a bookmark's; a value only a number's
    // characters, and the scale's two values a blank between them.
    bool taken =
        wb->typing == WorkbenchTypingNumber ? Workbench_NumberCharacter(k.key) : k.key > ' ';
    if (k.key == ' ')
        taken = wb->prompt == WorkbenchPromptBookmark || wb->prompt == WorkbenchPromptScale;
    if (taken) wb->typed += (char)k.key;
}

void Typing_Erase(Workbench* wb, const WorkbenchKey&) {
    if (!wb->typed.empty()) wb->typed.pop_back();
}

void Typing_CompleteName(Workbench* wb, const WorkbenchKey&) {
    // Tab does nothing at the other prompts.
    if (wb->prompt == WorkbenchPromptTrack) wb->typed = Workbench_Complete(wb->typed);
}

void Typing_Cancel(Workbench* wb, const WorkbenchKey&) {
    _Typing_Start(wb, WorkbenchTypingNone, WorkbenchPromptTrack, "");
}

// A whole number of the whole text, within +-kPassageLastRow.
static bool _Typing_Rows(const std::string& text, int* rows) {
    float value;
    // This refuses fractions and sizes beyond kPassageLastRow: "12" gives 12, while "2.5" fails
    // the whole-number test.
    if (!Workbench_ParseValue(text, &value) || value != (float)(long)value ||
        std::fabs(value) > kPassageLastRow)
        return false;
    *rows = (int)value;
    return true;
}

void Typing_Enter(Workbench* wb, const WorkbenchKey& k) {
    const WorkbenchPrompt prompt = wb->prompt;
    // The prompt and text are copied before the cancel clears them, so the typing ends even when
    // the entry is then refused.
    const std::string typed = wb->typed;
    Typing_Cancel(wb, k);
    switch (prompt) {
        case WorkbenchPromptTrack: {
            const int index = Workbench_TrackNamed(typed);
            if (index < 0)
                Workbench_Refuse(wb, "no track named \"" + typed + "\"");
            else
                Editor_Select(wb, index);
            return;
        }
        // The bookmark goes on the current whole row, and its name may be empty.
        case WorkbenchPromptBookmark: Markers_SetBookmark(wb, Workbench_Row(), typed); return;
        case WorkbenchPromptRows:
        case WorkbenchPromptStretch: {
            int rows;
            if (!_Typing_Rows(typed, &rows)) {
                Workbench_Refuse(wb, "not a whole number of rows: \"" + typed + "\"");
            } else if (prompt == WorkbenchPromptRows) {
                // The scope stored when the prompt opened is cast back to a BlockScope. A negative
                // count removes rows.
                Block_InsertRows(wb, (BlockScope)wb->promptScope, rows, k.at);
            } else {
                Block_Stretch(wb, rows, k.at);
            }
            return;
        }
        case WorkbenchPromptScale: {
            // "factor" or "factor about".
            const size_t blank = typed.find(' ');
            float factor, about = 0.0f;
            const bool read = Workbench_ParseValue(typed.substr(0, blank), &factor) &&
                              (blank == std::string::npos ||
                               Workbench_ParseValue(typed.substr(blank + 1), &about));
            if (!read)
                Workbench_Refuse(wb, "not a factor and a value: \"" + typed + "\"");
            else
                Block_Scale(wb, factor, about, k.at);
            return;
        }
        // A value is read after the switch, below.
        case WorkbenchPromptValue: break;
    }
    float value;
    if (!Workbench_ParseValue(typed, &value)) {
        Workbench_Refuse(wb, "not a number: \"" + typed + "\"");
        return;
    }
    // The key's time goes with the edit, as it does for the block commands.
    Editor_PutValue(wb, value, k.at);
}
