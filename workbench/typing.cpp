// typing: text entry on the workbench (see typing.h).
#include "typing.h"

#include "editor.h"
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
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = strtof(text.c_str(), &end);
    if (*end || errno || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

std::string Workbench_EditText(const char* track, WorkbenchTyping typing, const std::string& typed,
                               bool freeCamera) {
    std::string text = std::string("[") + track + "]";
    if (typing == WorkbenchTypingName) text += "  track: /" + typed + "_";
    if (typing == WorkbenchTypingNumber) text += "  value: " + typed + "_";
    if (freeCamera) text += "  free camera";
    return text;
}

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

static void _Typing_Start(Workbench* wb, WorkbenchTyping typing, const std::string& typed) {
    wb->typing = typing;
    wb->typed = typed;
}

void Typing_StartName(Workbench* wb, const WorkbenchKey&) {
    _Typing_Start(wb, WorkbenchTypingName, "");
}

void Typing_StartNumber(Workbench* wb, const WorkbenchKey& k) {
    _Typing_Start(wb, WorkbenchTypingNumber, std::string(1, (char)k.key));
}

void Typing_Character(Workbench* wb, const WorkbenchKey& k) {
    if (wb->typed.size() >= kMostTyped) return;
    // A name has no blanks; a value only a number's characters.
    const bool taken =
        wb->typing == WorkbenchTypingNumber ? Workbench_NumberCharacter(k.key) : k.key > ' ';
    if (taken) wb->typed += (char)k.key;
}

void Typing_Erase(Workbench* wb, const WorkbenchKey&) {
    if (!wb->typed.empty()) wb->typed.pop_back();
}

void Typing_CompleteName(Workbench* wb, const WorkbenchKey&) {
    wb->typed = Workbench_Complete(wb->typed);
}

void Typing_Cancel(Workbench* wb, const WorkbenchKey&) {
    _Typing_Start(wb, WorkbenchTypingNone, "");
}

void Typing_Enter(Workbench* wb, const WorkbenchKey& k) {
    const WorkbenchTyping typing = wb->typing;
    const std::string typed = wb->typed;
    _Typing_Start(wb, WorkbenchTypingNone, "");
    if (typing == WorkbenchTypingName) {
        const int index = Workbench_TrackNamed(typed);
        if (index < 0)
            Workbench_Refuse(wb, "no track named \"" + typed + "\"");
        else
            Editor_Select(wb, index);
        return;
    }
    float value;
    if (!Workbench_ParseValue(typed, &value)) {
        Workbench_Refuse(wb, "not a number: \"" + typed + "\"");
        return;
    }
    Editor_PutValue(wb, value, k.at);
}
