// track_view_draw: the track view drawn from its layout (track_view.h), in
// its own viewport: the panel's background, the column heads, the rows with
// their keys and runs, and the selected track's curve by the show's own
// evaluation.
#include "track_view.h"

#include "rocket/track.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

static const uint32_t kTypeColors[4] = {0xB0B0B0FF, 0x60C0FFFF, 0x80FF80FF, 0xFFC040FF};

void TrackView_Draw(const TrackViewLayout& layout, const sync_track* track, int row) {
    const TrackViewBox& p = layout.panel;
    if (p.width <= 0 || p.height <= 0) return;
    glViewport(p.x, p.y, p.width, p.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, p.width, 0, p.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    Font* font = Font_GetDebugFont();
    const int cell = 8 * layout.scale, lineHeight = 10 * layout.scale;
    const int columnWidth = kTrackViewCellChars * cell;
    const int16_t right = (int16_t)p.width;
    Draw2D_Rect(0, (int16_t)p.height, right, 0, 0x101418FF);
    // Text's corner is its upper left; a line's text sits a pixel under its top.
    auto print = [&](uint32_t color, int x, int top, const char* text) {
        Font_Print(font, color, (float)x, (float)(top - layout.scale), (float)cell, text);
    };
    // The selected column's band.
    for (const TrackViewColumn& c : layout.columns)
        if (c.selected)
            Draw2D_Rect((int16_t)(c.x - cell / 2), (int16_t)p.height,
                        (int16_t)(c.x + columnWidth - cell / 2), 0, 0x1C2840FF);

    int top = p.height - cell / 2;
    for (const TrackViewColumn& c : layout.columns) {
        print(c.selected ? 0xFFFFFFFF : 0xA0A8B8FF, c.x, top, c.name);
        print(c.selected ? 0xFFE080FF : 0xC0C0C0FF, c.x, top - lineHeight, c.value);
    }
    top -= 2 * lineHeight;
    Draw2D_Line(0, (int16_t)(top + 1), right, (int16_t)(top + 1), 0x506070FF);
    for (const TrackViewLine& line : layout.lines) {
        if (line.current)
            Draw2D_Rect(0, (int16_t)top, right, (int16_t)(top - lineHeight), 0x34486CFF);
        if (line.bar) Draw2D_Line(0, (int16_t)top, right, (int16_t)top, 0x485868FF);
        char label[16];
        snprintf(label, sizeof label, "%5d", line.row);
        if (line.row >= 0)
            print(line.current ? 0xFFFFFFFF
                  : line.beat  ? 0x98A0B0FF
                               : 0x586070FF,
                  0, top - 1, label);
        for (size_t i = 0; i < line.cells.size(); i++) {
            const TrackViewCell& c = line.cells[i];
            const int x = layout.columns[i].x;
            const uint32_t color = kTypeColors[c.type & 3];
            if (c.kind == TrackViewKey) {
                print(color, x, top - 1, c.text);
            } else if (c.kind == TrackViewRun) {
                // The run: a bar in its type's colour at the column's left.
                Draw2D_Rect((int16_t)x, (int16_t)top, (int16_t)(x + layout.scale * 2),
                            (int16_t)(top - lineHeight), color);
            }
        }
        top -= lineHeight;
    }

    // The selected track's curve over the rows in view, by the show's own
    // evaluation, its keys marked.
    const TrackViewBox& box = layout.curve;
    Draw2D_RectLines((int16_t)box.x, (int16_t)(box.y + box.height), (int16_t)(box.x + box.width),
                     (int16_t)box.y, 0x506070FF);
    const double rows = layout.lastRow + 1 - layout.firstRow;
    double low = 0.0, high = 0.0;
    enum { kMostSamples = 1024 };
    static double samples[kMostSamples];
    const int count = std::min(std::max(box.width, 2), (int)kMostSamples);
    for (int i = 0; i < count; i++) {
        samples[i] = sync_get_val(track, layout.firstRow + rows * i / (count - 1));
        if (i == 0 || samples[i] < low) low = samples[i];
        if (i == 0 || samples[i] > high) high = samples[i];
    }
    if (high - low < 1e-6) {
        low -= 1.0;
        high += 1.0;
    }
    const int inset = layout.scale * 2;
    auto yOf = [&](double v) {
        return (int16_t)(box.y + inset + (v - low) / (high - low) * (box.height - 2 * inset));
    };
    auto xOfRow = [&](double r) {
        return (int16_t)(box.x + (r - layout.firstRow) / rows * box.width);
    };
    const int16_t nowX = xOfRow(row);
    Draw2D_Line(nowX, (int16_t)box.y, nowX, (int16_t)(box.y + box.height), 0x34486CFF);
    for (int i = 1; i < count; i++)
        Draw2D_Line((int16_t)(box.x + (i - 1) * box.width / (count - 1)), yOf(samples[i - 1]),
                    (int16_t)(box.x + i * box.width / (count - 1)), yOf(samples[i]), 0xFFE080FF);
    for (int k = 0; k < track->num_keys; k++) {
        const track_key& key = track->keys[k];
        if (key.row < layout.firstRow || key.row > layout.lastRow) continue;
        const int16_t x = xOfRow(key.row), y = yOf(key.value);
        Draw2D_Rect((int16_t)(x - inset), (int16_t)(y + inset), (int16_t)(x + inset),
                    (int16_t)(y - inset), kTypeColors[key.type & 3]);
    }
    char range[48], lowText[12], highText[12];
    TrackView_ValueText(low, lowText, sizeof lowText);
    TrackView_ValueText(high, highText, sizeof highText);
    snprintf(range, sizeof range, "%s", highText);
    print(0x808890FF, box.x + inset, box.y + box.height - inset, range);
    print(0x808890FF, box.x + inset, box.y + inset + cell, lowText);
}
