// mouse: the grid under the mouse (see mouse.h).
#include "mouse.h"

#include "block.h"
#include "editor.h"
#include "track_view.h"

// What lies under a mouse position given in window pixels from the upper left.
static TrackViewHit _Mouse_Hit(const Workbench* wb, const TrackViewLayout& layout,
                               const WorkbenchKey& k) {
    if (!wb->viewOpen || wb->windowHeight <= 0) return {TrackViewHitNone, 0, -1};
    return TrackView_HitTest(layout, k.x, wb->windowHeight - 1 - k.y);
}

void Mouse_Press(Workbench* wb, const WorkbenchKey& k) {
    const TrackViewLayout layout = Workbench_Layout(wb);
    const TrackViewHit hit = _Mouse_Hit(wb, layout, k);
    if (hit.kind == TrackViewHitNone) return;
    const int track = hit.column >= 0 ? layout.columns[hit.column].track : wb->selected;
    if (hit.kind == TrackViewHitHead) {
        Editor_Select(wb, track);
        return;
    }
    if (hit.kind == TrackViewHitCurve) {
        Workbench_MoveTo(wb, hit.row);
        return;
    }
    // A row: the show goes there on the release; a drag before it selects.
    // Until then the grid stands still under the pointer.
    Workbench_ClearSelection(wb);
    wb->dragging = true;
    wb->dragRow = wb->dragEndRow = hit.row;
    wb->dragTrack = wb->dragEndTrack = track;
}

void Mouse_Drag(Workbench* wb, const WorkbenchKey& k) {
    if (!wb->dragging) return;
    const TrackViewLayout layout = Workbench_Layout(wb);
    const TrackViewHit hit = _Mouse_Hit(wb, layout, k);
    if (hit.kind != TrackViewHitRow || hit.column < 0) return;
    wb->dragEndRow = hit.row;
    wb->dragEndTrack = layout.columns[hit.column].track;
    if (wb->dragEndRow != wb->dragRow || wb->dragEndTrack != wb->dragTrack) {
        wb->selecting = true;
        wb->anchorRow = wb->dragRow;
        wb->anchorTrack = wb->dragTrack;
    }
}

void Mouse_Release(Workbench* wb, const WorkbenchKey& k) {
    if (!wb->dragging) return;
    Mouse_Drag(wb, k);
    wb->dragging = false;
    // A drag: the selection to the cell let go on; a click: the show there.
    Editor_Select(wb, wb->dragEndTrack);
    Workbench_MoveTo(wb, wb->dragEndRow);
}

void Mouse_WheelEarlier(Workbench* wb, const WorkbenchKey&) {
    Workbench_MoveTo(wb, (long)Workbench_Row() - 1);
}

void Mouse_WheelLater(Workbench* wb, const WorkbenchKey&) {
    Workbench_MoveTo(wb, (long)Workbench_Row() + 1);
}
