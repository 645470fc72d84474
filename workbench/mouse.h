// mouse: the track view's grid under the mouse. A click on a row moves the
// show there (and selects the column's track), a click on a column's heads
// selects its track, a drag from a cell selects the block to the cell under
// the pointer (the grid holds still until the button is let go), the wheel moves a row a notch, and
// with Alt held biases the block's values (Shift 10, Ctrl 0.1, as the keys).
#pragma once

#include "workbench.h"

// The commands (mouse buttons as special keys, commands.h).
void Mouse_Press(Workbench* wb, const WorkbenchKey& key);
void Mouse_WheelEarlier(Workbench* wb, const WorkbenchKey& key);
void Mouse_WheelLater(Workbench* wb, const WorkbenchKey& key);
// A drag's motion and its end.
void Mouse_Drag(Workbench* wb, const WorkbenchKey& key);
void Mouse_Release(Workbench* wb, const WorkbenchKey& key);
