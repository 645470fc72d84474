// typing: what the workbench takes as typed text. "/" starts a track's name
// (Tab completes it), and with the track view open a digit, "-" or "."
// starts a value; while either is typed every key goes to the typing, Enter
// selects the track or keys the value at the current row, Escape cancels.
#pragma once

#include "workbench.h"

#include <string>

// Characters of a typed value: digits, "-", "+", ".", "e", "E".
bool Workbench_NumberCharacter(int key);
// A typed value: the whole text a finite float; false otherwise.
bool Workbench_ParseValue(const std::string& text, float* value);
// What the status line adds: "[cube:camera_y]", then what is asked and
// typed ("  track: /cu_", "  value: 12.5_"), "  free camera" while it flies
// and "  1/2 speed" while the show plays slower.
std::string Workbench_EditText(const Workbench* wb);
// The track a name selects: a whole name, or a short name that only one
// track has (index in kTrackTable); -1 when none.
int Workbench_TrackNamed(const std::string& name);
// The longest start that every track name beginning with `typed` shares;
// `typed` when no name begins with it.
std::string Workbench_Complete(const std::string& typed);

// The commands.
void Typing_StartName(Workbench* wb, const WorkbenchKey& key);
void Typing_StartNumber(Workbench* wb, const WorkbenchKey& key);
void Typing_StartBookmark(Workbench* wb, const WorkbenchKey& key);
void Typing_Character(Workbench* wb, const WorkbenchKey& key);
void Typing_Erase(Workbench* wb, const WorkbenchKey& key);
void Typing_CompleteName(Workbench* wb, const WorkbenchKey& key);
void Typing_Cancel(Workbench* wb, const WorkbenchKey& key);
void Typing_Enter(Workbench* wb, const WorkbenchKey& key);
