// track_view: the track view's layout (see track_view.h).
#include "track_view.h"

#include "history.h"
#include "rules.h"

#include "show_time.h"

#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const kTrackViewGroups[] = {"scene", "cube", "racer", "car", "target", "wire", "fog"};
const int kTrackViewGroupCount = (int)(sizeof kTrackViewGroups / sizeof kTrackViewGroups[0]);

int TrackView_GroupOf(int track) {
    const char* name = kTrackTable[track].name;
    const char* colon = strchr(name, ':');
    const size_t length = colon ? (size_t)(colon - name) : strlen(name);
    for (int g = 0; g < kTrackViewGroupCount; g++)
        if (strlen(kTrackViewGroups[g]) == length &&
            strncmp(kTrackViewGroups[g], name, length) == 0)
            return g;
    return 0;
}

std::vector<int> TrackView_TracksOf(int group) {
    std::vector<int> tracks;
    for (int i = 0; i < kTrackTableSize; i++)
        if (TrackView_GroupOf(i) == group) tracks.push_back(i);
    return tracks;
}

const char* TrackView_ShortName(int track) {
    const char* name = kTrackTable[track].name;
    const char* colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

void TrackView_ColumnName(int track, char* text, size_t size) {
    const std::string name = TrackView_ShortName(track);
    std::string shown = name;
    if (shown.size() > kTrackViewNameChars) {
        // Every word but the last cut to three letters: camera_pitch is
        // cam_pitch, icon_color_e ico_col_e.
        shown.clear();
        size_t start = 0;
        for (size_t end; (end = name.find('_', start)) != std::string::npos; start = end + 1)
            shown += name.substr(start, std::min<size_t>(end - start, 3)) + "_";
        shown += name.substr(start);
    }
    snprintf(text, size, "%.*s", (int)kTrackViewNameChars, shown.c_str());
}

void TrackView_ValueText(double value, char* text, size_t size) {
    for (int digits = 6; digits >= 1; digits--) {
        snprintf(text, size, "%.*g", digits, value);
        if (strlen(text) <= 6) return;
    }
    // Past what six characters hold in plain digits: the exponent, shortened.
    snprintf(text, size, "%.0e", value);
    if (strlen(text) > 6) {
        char* plus = strchr(text, '+');
        if (plus) memmove(plus, plus + 1, strlen(plus));
    }
}

// The show's own letterbox of its logical screen, as the host sets it for a
// frame of this size (Host_ResizeOffscreen), so that the workbench's picture
// and the capture's are the same pixels.
TrackViewBox TrackView_Letterbox(int width, int height) {
    const PlatformViewport v =
        Platform_Letterbox(width, height, ruvo_GetScreenWidth(), ruvo_GetScreenHeight());
    return {v.x, v.y, v.width, v.height};
}

static TrackViewCell _TrackView_Cell(const sync_track* track, int row) {
    TrackViewCell cell = {TrackViewEmpty, KEY_STEP, "", false, 0};
    // The key at or before the row, found without looking at the others.
    int at = track->num_keys > 0 ? sync_find_key(track, row) : -1;
    if (at < 0) at = -at - 2;
    if (at < 0) return cell;
    const track_key& key = track->keys[at];
    cell.type = key.type;
    if (key.row == row) {
        cell.kind = TrackViewKey;
        char value[12];
        TrackView_ValueText(key.value, value, sizeof value);
        snprintf(cell.text, sizeof cell.text, "%-6s %c", value,
                 key_type_names_of(key.type)->letter);
    } else {
        cell.kind = at + 1 < track->num_keys ? TrackViewRun : TrackViewHold;
    }
    return cell;
}

// Columns a panel of `width` pixels holds at a text scale.
static int _TrackView_Fit(int width, int scale) {
    const int cell = 8 * scale;
    return (width - (kTrackViewRowChars + kTrackViewStripChars + 1) * cell) /
           (kTrackViewCellChars * cell);
}

TrackViewLayout TrackView_Layout(int width, int height, int selected, int row, int firstColumn,
                                 bool grid) {
    TrackViewLayout layout;
    layout.scale = height >= 1000 ? 2 : 1;
    // The grid across the window: the larger text only where the columns
    // wanted still fit.
    if (grid && _TrackView_Fit(width, layout.scale) < kTrackViewGridColumns) layout.scale = 1;
    const int cell = 8 * layout.scale, lineHeight = 10 * layout.scale;
    const int columnWidth = kTrackViewCellChars * cell;
    const int rowWidth = (kTrackViewRowChars + kTrackViewStripChars + 1) * cell;
    const int leastWidth = rowWidth + kTrackViewLeastColumns * columnWidth + cell;

    // Beside the picture where the room is, over it where it is not; with
    // the grid across the window, the picture in its lower right corner.
    const TrackViewBox letterbox = TrackView_Letterbox(width, height);
    layout.picture = letterbox;
    layout.grid = grid;
    if (grid) {
        layout.overlay = false;
        const int pictureWidth = width / 4, pictureHeight = pictureWidth * 3 / 4;
        layout.picture = {width - pictureWidth, 0, pictureWidth, pictureHeight};
        // Under the status lines (at most four of 12 units each), over the
        // picture.
        const int top = std::max(0, height - 48 * layout.scale);
        layout.panel = {0, pictureHeight, width, std::max(0, top - pictureHeight)};
    } else if (width - letterbox.width >= leastWidth) {
        layout.overlay = false;
        layout.picture.x = 0;
        layout.panel = {letterbox.width, 0, width - letterbox.width, height};
    } else {
        layout.overlay = true;
        const int panelWidth = std::min(width, std::max(leastWidth, width / 2));
        // Below the picture's status lines (36 of its 480 units).
        const int status =
            letterbox.y + letterbox.height - (letterbox.y + letterbox.height * (480 - 36) / 480);
        layout.panel = {width - panelWidth, 0, panelWidth, std::max(0, height - status)};
    }
    const TrackViewBox& panel = layout.panel;

    // Columns: the group's tracks, as many as fit, the selection in view.
    const std::vector<int> tracks = TrackView_TracksOf(TrackView_GroupOf(selected));
    const int fit = std::max(1, (panel.width - rowWidth) / columnWidth);
    const int count = (int)tracks.size();
    const int place = (int)(std::find(tracks.begin(), tracks.end(), selected) - tracks.begin());
    int first = std::max(0, std::min(firstColumn, count - 1));
    if (place < first) first = place;
    if (place >= first + fit) first = place - fit + 1;
    first = std::max(0, std::min(first, count - fit));
    layout.firstColumn = first;
    for (int c = first; c < count && c < first + fit; c++) {
        TrackViewColumn column;
        column.track = tracks[c];
        column.x = rowWidth + (c - first) * columnWidth;
        TrackView_ColumnName(tracks[c], column.name, sizeof column.name);
        TrackView_ValueText(sync_get_val(*kTrackTable[tracks[c]].track, row), column.value,
                            sizeof column.value);
        column.selected = tracks[c] == selected;
        column.fixed = TrackTable_IsFixed(kTrackTable[tracks[c]]);
        layout.columns.push_back(column);
    }

    // Two header lines, then the rows, then the curve on a quarter of the
    // panel; an odd number of lines keeps the current row in the middle.
    const int curveHeight = panel.height / 4;
    int lines = (panel.height - 3 * lineHeight - curveHeight - cell) / lineHeight;
    if (lines < 1) lines = 1;
    if (lines % 2 == 0) lines--;
    layout.firstRow = row - lines / 2;
    layout.lastRow = layout.firstRow + lines - 1;
    for (int r = layout.firstRow; r <= layout.lastRow; r++) {
        TrackViewLine line;
        line.row = r;
        line.current = r == row;
        line.bar = r % kShowRowsPerBar == 0;
        line.beat = r % kShowRowsPerBeat == 0;
        line.markers = 0;
        line.failing = false;
        line.loud = false;
        line.low = line.high = line.lowHit = line.highHit = 0.0f;
        for (const TrackViewColumn& column : layout.columns)
            line.cells.push_back(_TrackView_Cell(*kTrackTable[column.track].track, r));
        layout.lines.push_back(line);
    }
    layout.curve = {cell / 2, cell / 2, panel.width - cell, curveHeight - cell / 2};
    return layout;
}

void TrackView_Mark(TrackViewLayout* layout, const TrackViewMarks& marks) {
    layout->committed = marks.committed;
    for (TrackViewLine& line : layout->lines) {
        line.failing = marks.rules && Rules_At(marks.rules, line.row) > 0;
        if (marks.history)
            for (size_t c = 0; c < line.cells.size(); c++)
                line.cells[c].change = (unsigned char)History_MarkAt(
                    marks.history, kTrackTable[layout->columns[c].track].name, line.row);
        for (const auto& m : marks.markers)
            if (m.first == line.row) line.markers |= m.second;
        if (marks.loudness)
            line.loud =
                marks.loudness(line.row, &line.low, &line.high, &line.lowHit, &line.highHit);
        if (!marks.selecting || line.row < marks.firstRow || line.row > marks.lastRow) continue;
        for (size_t c = 0; c < line.cells.size(); c++)
            line.cells[c].selected = std::find(marks.tracks.begin(), marks.tracks.end(),
                                               layout->columns[c].track) != marks.tracks.end();
    }
}

TrackViewHit TrackView_HitTest(const TrackViewLayout& layout, int x, int y) {
    TrackViewHit hit = {TrackViewHitNone, 0, -1};
    const TrackViewBox& p = layout.panel;
    x -= p.x;
    y -= p.y;
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return hit;
    const int cell = 8 * layout.scale, lineHeight = 10 * layout.scale;
    const int columnWidth = kTrackViewCellChars * cell;
    for (size_t c = 0; c < layout.columns.size(); c++) {
        const int left = layout.columns[c].x - cell / 2;
        if (x >= left && x < left + columnWidth) hit.column = (int)c;
    }
    // The heads' two lines under the panel's top, then the rows.
    const int heads = p.height - cell / 2;
    const int rows = heads - 2 * lineHeight;
    if (y <= heads && y > rows) {
        hit.kind = hit.column >= 0 ? TrackViewHitHead : TrackViewHitNone;
        return hit;
    }
    const int line = (rows - y) / lineHeight;
    if (y <= rows && line < (int)layout.lines.size()) {
        hit.kind = TrackViewHitRow;
        hit.row = layout.lines[line].row;
        return hit;
    }
    const TrackViewBox& c = layout.curve;
    if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) {
        hit.kind = TrackViewHitCurve;
        const double rows = layout.lastRow + 1 - layout.firstRow;
        hit.row = layout.firstRow + (int)((x - c.x) * rows / c.width);
    }
    return hit;
}
