// track_view: the track view's layout (see track_view.h).
#include "track_view.h"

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
    TrackViewCell cell = {TrackViewEmpty, KEY_STEP, ""};
    int at = -1;
    for (int i = 0; i < track->num_keys && track->keys[i].row <= row; i++) at = i;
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

TrackViewLayout TrackView_Layout(int width, int height, int selected, int row, int firstColumn) {
    TrackViewLayout layout;
    layout.scale = height >= 1000 ? 2 : 1;
    const int cell = 8 * layout.scale, lineHeight = 10 * layout.scale;
    const int columnWidth = kTrackViewCellChars * cell;
    const int rowWidth = (kTrackViewRowChars + 1) * cell;
    const int leastWidth = rowWidth + kTrackViewLeastColumns * columnWidth + cell;

    // Beside the picture where the room is, over it where it is not.
    const TrackViewBox letterbox = TrackView_Letterbox(width, height);
    layout.picture = letterbox;
    if (width - letterbox.width >= leastWidth) {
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
        for (const TrackViewColumn& column : layout.columns)
            line.cells.push_back(_TrackView_Cell(*kTrackTable[column.track].track, r));
        layout.lines.push_back(line);
    }
    layout.curve = {cell / 2, cell / 2, panel.width - cell, curveHeight - cell / 2};
    return layout;
}
