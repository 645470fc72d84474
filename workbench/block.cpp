// block: the selection and the commands on passages (see block.h).
#include "block.h"

#include "editor.h"
#include "score_edit.h"
#include "score_reload.h"
#include "show_time.h"
#include "track_table.h"
#include "track_view.h"

#include "ruvo/pc-input.h"

#include <algorithm>
#include <cstdio>

// A track's place among its group's tracks.
static int _Block_Place(const std::vector<int>& group, int track) {
    // Linear search of the group's list, giving the track's index or -1 when the track is not in
    // it: with group {4, 7, 9}, track 9 gives 2 and track 5 gives -1.
    const auto at = std::find(group.begin(), group.end(), track);
    return at == group.end() ? -1 : (int)(at - group.begin());
}

// Without a selection the block is the single cell at the other corner. With one, the rows run
// between the anchor row and that corner in either order, and the tracks are the run of the
// selected track's group between the two places, inclusive. Anchor row 12, row 8, group {4, 7, 9,
// 11}, anchor track 9 and selected track 4 give rows 8 to 12 and tracks {4, 7, 9}.
WorkbenchBlock Workbench_Block(const Workbench* wb) {
    // The other corner: the current row and track, or a drag's cell.
    const int row = wb->dragging ? wb->dragEndRow : Workbench_Row();
    const int selected = wb->dragging ? wb->dragEndTrack : wb->selected;
    WorkbenchBlock block = {{row, row}, {selected}};
    if (!wb->selecting) return block;
    block.rows = {std::min(wb->anchorRow, row), std::max(wb->anchorRow, row)};
    const std::vector<int> group = TrackView_TracksOf(TrackView_GroupOf(selected));
    const int a = _Block_Place(group, wb->anchorTrack), b = _Block_Place(group, selected);
    // The rows are already spread by now, so a stale anchor still yields the full row span, but
    // over the selected track alone.
    if (a < 0) return block; // the corner's group is no longer the selected one's
    block.tracks.assign(group.begin() + std::min(a, b), group.begin() + std::max(a, b) + 1);
    return block;
}

// False whenever there is no selection, even for the single cell Workbench_Block would act on. The
// block is rebuilt on every call.
bool Workbench_Selected(const Workbench* wb, int row, int track) {
    if (!wb->selecting) return false;
    const WorkbenchBlock block = Workbench_Block(wb);
    return row >= block.rows.first && row <= block.rows.last &&
           std::find(block.tracks.begin(), block.tracks.end(), track) != block.tracks.end();
}

// The other corner is not stored: it is the selected track and the current row. So after the
// anchor is set, the track and the row are moved there to close the block.
void Workbench_Select(Workbench* wb, int anchorRow, int anchorTrack, int row, int track) {
    wb->selecting = true;
    wb->anchorRow = anchorRow;
    wb->anchorTrack = anchorTrack;
    Editor_Select(wb, track);
    Workbench_MoveTo(wb, row);
}

// Only the flag goes. The anchor fields keep their values, but Workbench_Block and the commands
// here read them only while selecting is set.
void Workbench_ClearSelection(Workbench* wb) {
    wb->selecting = false;
}

// Works as a toggle. With a selection it clears it. Without one it anchors at the current row and
// the selected track, so the block starts as that one cell and grows as the row or track moves.
void Block_Mark(Workbench* wb, const WorkbenchKey&) {
    if (wb->selecting) {
        Workbench_ClearSelection(wb);
        return;
    }
    wb->selecting = true;
    wb->anchorRow = Workbench_Row();
    wb->anchorTrack = wb->selected;
}

// Every track of the block through an operation on its keys, one edit; the
// first refusal stops it with nothing changed.
template <typename F>
static bool _Block_Edit(Workbench* wb, const std::vector<int>& tracks, F operation, double keyAt) {
    // Every track's result is computed before any is applied. A refusal names the track and
    // returns before Editor_Edit. On success, all tracks go to Editor_Edit as one edit keyed by
    // their kTrackTable names, and its result is returned.
    std::vector<ScoreTrackKeys> edits;
    for (int track : tracks) {
        PassageKeys keys;
        std::string reason;
        if (!operation(Editor_KeysOf(track), &keys, &reason)) {
            Workbench_Refuse(wb, std::string(kTrackTable[track].name) + ": " + reason);
            return false;
        }
        edits.push_back({kTrackTable[track].name, keys});
    }
    return Editor_Edit(wb, edits, keyAt);
}

static std::vector<PassageKeys> _Block_Keys(const WorkbenchBlock& block) {
    std::vector<PassageKeys> keys;
    for (int track : block.tracks) keys.push_back(Editor_KeysOf(track));
    return keys;
}

static void _Block_CopyInto(Workbench* wb, const WorkbenchBlock& block) {
    // The clip holds one key list per block track, in block order, and Block_Paste maps them onto
    // tracks by position. clipFull tells Paste that a copy has happened.
    wb->clip = Passage_CopyTracks(_Block_Keys(block), block.rows);
    wb->clipFull = true;
}

void Block_Copy(Workbench* wb, const WorkbenchKey&) {
    const WorkbenchBlock block = Workbench_Block(wb);
    _Block_CopyInto(wb, block);
    // Sums the keys over the copied tracks for the note: 2 tracks holding 3 and 4 keys in the span
    // report 7.
    size_t keys = 0;
    for (const PassageKeys& t : wb->clip.tracks) keys += t.size();
    Workbench_Note(wb,
                   "copied " + std::to_string(keys) +
                       " keys: " + std::to_string(block.tracks.size()) + " tracks x " +
                       std::to_string(wb->clip.length) + " rows",
                   kStatusDoneColor);
}

void Block_Cut(Workbench* wb, const WorkbenchKey& k) {
    const WorkbenchBlock block = Workbench_Block(wb);
    // The clip is filled before the clearing edit, so it holds the keys even if Editor_Edit does
    // not take the edit. The clearing operation itself never refuses.
    _Block_CopyInto(wb, block);
    _Block_Edit(
        wb, block.tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string*) {
            *out = Passage_Clear(keys, block.rows);
            return true;
        },
        k.at);
}

void Block_Paste(Workbench* wb, const WorkbenchKey& k) {
    if (!wb->clipFull) {
        Workbench_Refuse(wb, "nothing to paste: copy first (Ctrl+C)");
        return;
    }
    // Into the selected track and the ones to its right.
    const std::vector<int> group = TrackView_TracksOf(TrackView_GroupOf(wb->selected));
    const int from = _Block_Place(group, wb->selected);
    const int count = (int)wb->clip.tracks.size();
    // With a group of 4 tracks, the selected one at place 2 and a clip of 3 tracks, 2 + 3 > 4, so
    // the paste is refused, reporting 2 tracks from here.
    if (from + count > (int)group.size()) {
        Workbench_Refuse(wb, "paste refused: " + std::to_string(count) + " tracks, " +
                                 std::to_string(group.size() - from) + " from here in the group");
        return;
    }
    // The targets run from the selected track rightward. The paste lands at the current row, not
    // at the selection's first row.
    const std::vector<int> tracks(group.begin() + from, group.begin() + from + count);
    const int at = Workbench_Row();
    // i walks the clip's tracks in step with _Block_Edit, which calls the operation once per
    // target track in order, so target k receives clip track k.
    int i = 0;
    _Block_Edit(
        wb, tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
            return Passage_Paste(keys, wb->clip.tracks[i++], wb->clip.length, at, out, reason);
        },
        k.at);
}

// The block's keys moved; the selection and the row follow them.
static void _Block_Move(Workbench* wb, int by, double keyAt) {
    const WorkbenchBlock block = Workbench_Block(wb);
    const bool done = _Block_Edit(
        wb, block.tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
            return Passage_Move(keys, block.rows, by, out, reason);
        },
        keyAt);
    // Only after the edit is taken do the anchor and the current row shift, both by the same
    // amount. Rows 8 to 11 moved by 4 become 12 to 15, so the selection still covers the keys; a
    // refusal leaves both where they were.
    if (!done) return;
    if (wb->selecting) wb->anchorRow += by;
    Workbench_MoveTo(wb, (long)Workbench_Row() + by);
}

// The six moves differ only in distance: one row, kShowRowsPerBeat rows or kShowRowsPerBar rows,
// negative for earlier.
void Block_MoveRowEarlier(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, -1, k.at);
}
void Block_MoveRowLater(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, 1, k.at);
}
void Block_MoveBeatEarlier(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, -kShowRowsPerBeat, k.at);
}
void Block_MoveBeatLater(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, kShowRowsPerBeat, k.at);
}
void Block_MoveBarEarlier(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, -kShowRowsPerBar, k.at);
}
void Block_MoveBarLater(Workbench* wb, const WorkbenchKey& k) {
    _Block_Move(wb, kShowRowsPerBar, k.at);
}

float Block_BiasStep(int modifiers) {
    // Ctrl is checked before Shift, so Ctrl+Shift gives 0.1.
    if (modifiers & InputCtrl) return 0.1f;
    if (modifiers & InputShift) return 10.0f;
    return 1.0f;
}

void Block_Bias(Workbench* wb, float step, double keyAt) {
    const WorkbenchBlock block = Workbench_Block(wb);
    _Block_Edit(
        wb, block.tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
            return Passage_Bias(keys, block.rows, step, out, reason);
        },
        keyAt);
}

// The command fixes the sign of the step, and the modifiers held with the key or wheel fix its
// size.
void Block_BiasUp(Workbench* wb, const WorkbenchKey& k) {
    Block_Bias(wb, Block_BiasStep(k.modifiers), k.at);
}

void Block_BiasDown(Workbench* wb, const WorkbenchKey& k) {
    Block_Bias(wb, -Block_BiasStep(k.modifiers), k.at);
}

void Block_InsertRows(Workbench* wb, BlockScope scope, int count, double keyAt) {
    // A count of zero returns before any edit is made.
    if (count == 0) return;
    std::vector<int> tracks;
    // The scope picks the tracks: the block's tracks, every track of the selected track's group,
    // or every index of kTrackTable. A refusal on any one of them stops all of them.
    if (scope == BlockScopeTracks) {
        tracks = Workbench_Block(wb).tracks;
    } else if (scope == BlockScopeGroup) {
        tracks = TrackView_TracksOf(TrackView_GroupOf(wb->selected));
    } else {
        for (int i = 0; i < kTrackTableSize; i++) tracks.push_back(i);
    }
    // Rows go in at the current row in every scope, whatever rows the selection spans.
    const int at = Workbench_Row();
    _Block_Edit(
        wb, tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
            return Passage_InsertRows(keys, at, count, out, reason);
        },
        keyAt);
}

void Block_Stretch(Workbench* wb, int length, double keyAt) {
    const WorkbenchBlock block = Workbench_Block(wb);
    if (_Block_Edit(
            wb, block.tracks,
            [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
                return Passage_Stretch(keys, block.rows, length, out, reason);
            },
            keyAt) &&
        wb->selecting) {
        // The selection covers the stretched passage.
        const int last = block.rows.first + length - 1;
        // With the passage at rows 8 to 11 stretched to 8 rows, last is 15. The corner at row 11
        // moves to 15, whether that corner is the anchor or the current row.
        if (wb->anchorRow == block.rows.last)
            wb->anchorRow = last;
        else
            Workbench_MoveTo(wb, last);
    }
}

void Block_Scale(Workbench* wb, float factor, float about, double keyAt) {
    const WorkbenchBlock block = Workbench_Block(wb);
    _Block_Edit(
        wb, block.tracks,
        [&](const PassageKeys& keys, PassageKeys* out, std::string* reason) {
            return Passage_Scale(keys, block.rows, factor, about, out, reason);
        },
        keyAt);
}

static void _Block_Ask(Workbench* wb, WorkbenchPrompt prompt, const std::string& typed) {
    // Switches the workbench into number typing for the given prompt, with the typed text starting
    // as the suggested value.
    wb->typing = WorkbenchTypingNumber;
    wb->prompt = prompt;
    wb->typed = typed;
}

void Block_AskInsertRows(Workbench* wb, const WorkbenchKey& k) {
    // As many rows as the selection has, a beat without one.
    const int rows = wb->selecting ? Passage_Length(Workbench_Block(wb).rows) : kShowRowsPerBeat;
    // Ctrl is checked first, so Ctrl+Shift+Insert takes the whole score. The scope is stored in
    // promptScope beside the prompt.
    wb->promptScope = (k.modifiers & InputCtrl)    ? BlockScopeScore
                      : (k.modifiers & InputShift) ? BlockScopeGroup
                                                   : BlockScopeTracks;
    _Block_Ask(wb, WorkbenchPromptRows, std::to_string(rows));
}

void Block_AskStretch(Workbench* wb, const WorkbenchKey&) {
    // The suggested length is the block's current length.
    _Block_Ask(wb, WorkbenchPromptStretch,
               std::to_string(Passage_Length(Workbench_Block(wb).rows)));
}

void Block_AskScale(Workbench* wb, const WorkbenchKey&) {
    // No value is suggested for the factor.
    _Block_Ask(wb, WorkbenchPromptScale, "");
}
