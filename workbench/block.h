// block: the selection and the editor's commands on passages. The selection
// is a block of rows x tracks of one group: from its corner, set with "m",
// to the current row and the selected track, so that every move extends it;
// Escape clears it. The commands act on the selection, or on the selected
// track at the current row when there is none; each is one edit of the
// score (passage.h does the work on the keys), one step of the history.
#pragma once

#include "passage.h"
#include "workbench.h"

#include <vector>

// The block the commands act on: its rows and its tracks (indices in
// kTrackTable, left to right).
struct WorkbenchBlock {
    PassageRows rows;
    std::vector<int> tracks;
};
WorkbenchBlock Workbench_Block(const Workbench* wb);
// Whether a row and a track (index in kTrackTable) are in the selection.
bool Workbench_Selected(const Workbench* wb, int row, int track);
// The selection from a corner to another (rows, tracks of one group).
void Workbench_Select(Workbench* wb, int anchorRow, int anchorTrack, int row, int track);
void Workbench_ClearSelection(Workbench* wb);

// Where rows go in and out (the typed count's scope).
enum BlockScope { BlockScopeTracks, BlockScopeGroup, BlockScopeScore };

// The commands.
void Block_Mark(Workbench* wb, const WorkbenchKey& key);
void Block_Copy(Workbench* wb, const WorkbenchKey& key);
void Block_Cut(Workbench* wb, const WorkbenchKey& key);
void Block_Paste(Workbench* wb, const WorkbenchKey& key);
void Block_MoveRowEarlier(Workbench* wb, const WorkbenchKey& key);
void Block_MoveRowLater(Workbench* wb, const WorkbenchKey& key);
void Block_MoveBeatEarlier(Workbench* wb, const WorkbenchKey& key);
void Block_MoveBeatLater(Workbench* wb, const WorkbenchKey& key);
void Block_MoveBarEarlier(Workbench* wb, const WorkbenchKey& key);
void Block_MoveBarLater(Workbench* wb, const WorkbenchKey& key);
void Block_BiasUp(Workbench* wb, const WorkbenchKey& key);
void Block_BiasDown(Workbench* wb, const WorkbenchKey& key);
// The prompts: rows to insert (a negative count removes), the new length,
// the factor and the value scaled about.
void Block_AskInsertRows(Workbench* wb, const WorkbenchKey& key);
void Block_AskStretch(Workbench* wb, const WorkbenchKey& key);
void Block_AskScale(Workbench* wb, const WorkbenchKey& key);

// What the prompts do with what was typed.
void Block_InsertRows(Workbench* wb, BlockScope scope, int count, double keyAt);
void Block_Stretch(Workbench* wb, int length, double keyAt);
void Block_Scale(Workbench* wb, float factor, float about, double keyAt);
// The bias of a step (the wheel's and the keys'), one edit.
void Block_Bias(Workbench* wb, float step, double keyAt);
// The bias step for the modifiers held: 1, with Shift 10, with Ctrl 0.1.
float Block_BiasStep(int modifiers);
