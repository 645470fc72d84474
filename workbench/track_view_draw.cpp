// track_view_draw: the track view drawn from its layout (track_view.h), in
// its own viewport: the panel's background, the column heads, the rows with
// their keys and runs, and the selected track's curve by the show's own
// evaluation. Every rectangle, line and text goes through a Batch2D
// (ruvo-batch2d), flushed at the end: a few draws a frame, not one a shape.
#include "track_view.h"

#include "rocket/track.h"
#include "ruvo/ruvo-batch2d.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

static const uint32_t kTypeColors[4] = {0xB0B0B0FF, 0x60C0FFFF, 0x80FF80FF, 0xFFC040FF};

// The view's own batch, made at its first draw: room for a tall window's
// view (a flush makes room when a larger one needs more).
enum { kTrackViewBatchVertices = 16384 };
static Batch2D* batch_ = nullptr;

void TrackView_Draw(const TrackViewLayout& layout, const sync_track* track, int row,
                    Batch2D* batch) {
    const TrackViewBox& p = layout.panel;
    if (p.width <= 0 || p.height <= 0) return;
    if (!batch) {
        if (!batch_) batch_ = Batch2D_Create(kTrackViewBatchVertices, Font_GetDebugFont());
        batch = batch_;
    }
    if (!batch) return;
    // What the caller gathered belongs to its own viewport.
    Batch2D_Flush(batch);
    glViewport(p.x, p.y, p.width, p.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, p.width, 0, p.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    const int cell = 8 * layout.scale, lineHeight = 10 * layout.scale;
    const int columnWidth = kTrackViewCellChars * cell;
    const int16_t right = (int16_t)p.width;
    // The background, and the selected column's band in it: side by side
    // rather than one over the other, since on a software renderer every
    // pixel filled twice costs (the picture is the same).
    int bandLeft = p.width, bandRight = p.width;
    for (const TrackViewColumn& c : layout.columns)
        if (c.selected) {
            bandLeft = c.x - cell / 2;
            bandRight = std::min(p.width, c.x + columnWidth - cell / 2);
        }
    const int16_t height = (int16_t)p.height;
    Batch2D_Rect(batch, 0, height, (int16_t)bandLeft, 0, 0x101418FF);
    if (bandLeft < bandRight) {
        Batch2D_Rect(batch, (int16_t)bandLeft, height, (int16_t)bandRight, 0, 0x1C2840FF);
        Batch2D_Rect(batch, (int16_t)bandRight, height, right, 0, 0x101418FF);
    }
    // Text's corner is its upper left; a line's text sits a pixel under its top.
    auto print = [&](uint32_t color, int x, int top, const char* text) {
        Batch2D_Text(batch, color, (float)x, (float)(top - layout.scale), (float)cell, text);
    };

    int top = p.height - cell / 2;
    for (const TrackViewColumn& c : layout.columns) {
        print(c.selected ? 0xFFFFFFFF : 0xA0A8B8FF, c.x, top, c.name);
        // A track fixed key by key: its head underlined.
        if (c.fixed)
            Batch2D_Rect(batch, (int16_t)c.x, (int16_t)(top - cell - layout.scale),
                         (int16_t)(c.x + (int)strlen(c.name) * cell),
                         (int16_t)(top - cell - 2 * layout.scale), 0xC08040FF);
        print(c.selected ? 0xFFE080FF : 0xC0C0C0FF, c.x, top - lineHeight, c.value);
    }
    top -= 2 * lineHeight;
    Batch2D_Line(batch, 0, (int16_t)(top + 1), right, (int16_t)(top + 1), 0x506070FF);
    // A run is a bar in its type's colour at the column's left, a piece a
    // line; the pieces of a run down to a bar's line are one rectangle, drawn
    // when the run ends there (nothing drawn in between touches it, so the
    // picture is the one of the pieces). runTops holds each column's run not
    // drawn yet: its top, or -1.
    const int barWidth = layout.scale * 2;
    std::vector<int> runTops(layout.columns.size(), -1);
    std::vector<uint32_t> runColors(layout.columns.size(), 0);
    auto endRun = [&](size_t i, int bottom) {
        if (runTops[i] < 0) return;
        const int x = layout.columns[i].x;
        Batch2D_Rect(batch, (int16_t)x, (int16_t)runTops[i], (int16_t)(x + barWidth),
                     (int16_t)bottom, runColors[i]);
        runTops[i] = -1;
    };
    for (const TrackViewLine& line : layout.lines) {
        for (size_t i = 0; i < line.cells.size(); i++) {
            const TrackViewCell& c = line.cells[i];
            if (line.bar || c.kind != TrackViewRun || kTypeColors[c.type & 3] != runColors[i])
                endRun(i, top);
        }
        if (line.current)
            Batch2D_Rect(batch, 0, (int16_t)top, right, (int16_t)(top - lineHeight), 0x34486CFF);
        // The selection's cells, brighter on the current row.
        for (size_t i = 0; i < line.cells.size(); i++) {
            if (!line.cells[i].selected) continue;
            const int x = layout.columns[i].x - cell / 2;
            Batch2D_Rect(batch, (int16_t)x, (int16_t)top,
                         (int16_t)std::min(p.width, x + columnWidth), (int16_t)(top - lineHeight),
                         line.current ? 0x4C7A5CFF : 0x2C4E3AFF);
        }
        // A row where a choreography check fails: its number on red.
        if (line.failing)
            Batch2D_Rect(batch, (int16_t)(3 * layout.scale), (int16_t)top,
                         (int16_t)(kTrackViewRowChars * cell), (int16_t)(top - lineHeight),
                         0x902828FF);
        // The markers: a tick at the left edge, one colour a kind.
        static const uint32_t kMarkerColors[3] = {0x80FF80FF, 0xFFE080FF, 0xFF70E0FF};
        for (int m = 0; m < 3; m++)
            if (line.markers & (1u << m))
                Batch2D_Rect(batch, (int16_t)(m * layout.scale), (int16_t)top,
                             (int16_t)((m + 1) * layout.scale), (int16_t)(top - lineHeight),
                             kMarkerColors[m]);
        // The music's strip: the low band's level then the high band's, each
        // in its cell, brighter the more the band rises on the row.
        if (line.loud) {
            const int strip = kTrackViewRowChars * cell + cell / 4;
            auto level = [&](int x, float value, float hit, uint32_t dim, uint32_t bright) {
                const int width = (int)(value * (cell - 1) + 0.5f);
                if (width <= 0) return;
                const uint32_t color = hit >= 0.5f ? bright : dim;
                Batch2D_Rect(batch, (int16_t)x, (int16_t)(top - 1), (int16_t)(x + width),
                             (int16_t)(top - lineHeight + 1), color);
            };
            level(strip, line.low, line.lowHit, 0x804820FF, 0xFF9040FF);
            level(strip + cell, line.high, line.highHit, 0x305078FF, 0x70C0FFFF);
        }
        if (line.bar) Batch2D_Line(batch, 0, (int16_t)top, right, (int16_t)top, 0x485868FF);
        char label[16];
        snprintf(label, sizeof label, "%5d", line.row);
        if (line.row >= 0)
            print(line.current   ? 0xFFFFFFFF
                  : line.failing ? 0xFFD0D0FF
                  : line.beat    ? 0x98A0B0FF
                                 : 0x586070FF,
                  0, top - 1, label);
        // A key changed since the last commit: a square at the cell's right,
        // green added, yellow changed, red removed.
        static const uint32_t kChangeColors[4] = {0, 0x60E060FF, 0xF0D040FF, 0xF05050FF};
        for (size_t i = 0; i < line.cells.size(); i++) {
            const unsigned change = line.cells[i].change & 3;
            if (!change) continue;
            const int x = layout.columns[i].x + columnWidth - cell - cell / 2;
            const int y = top - lineHeight / 2;
            Batch2D_Rect(batch, (int16_t)x, (int16_t)(y + layout.scale * 2),
                         (int16_t)(x + layout.scale * 4), (int16_t)(y - layout.scale * 2),
                         kChangeColors[change]);
        }
        for (size_t i = 0; i < line.cells.size(); i++) {
            const TrackViewCell& c = line.cells[i];
            const int x = layout.columns[i].x;
            const uint32_t color = kTypeColors[c.type & 3];
            if (c.kind == TrackViewKey) {
                print(color, x, top - 1, c.text);
            } else if (c.kind == TrackViewRun && runTops[i] < 0) {
                runTops[i] = top;
                runColors[i] = color;
            }
        }
        top -= lineHeight;
    }
    for (size_t i = 0; i < layout.columns.size(); i++) endRun(i, top);

    // The selected track's curve over the rows in view, by the show's own
    // evaluation, its keys marked.
    const TrackViewBox& box = layout.curve;
    Batch2D_RectLines(batch, (int16_t)box.x, (int16_t)(box.y + box.height),
                      (int16_t)(box.x + box.width), (int16_t)box.y, 0x506070FF);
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
    // The committed curve, when there is one and it differs: in the range too.
    static double committed[kMostSamples];
    const bool drawCommitted = layout.committed && !layout.committed->empty();
    if (drawCommitted) {
        const sync_track then = {"", const_cast<track_key*>(layout.committed->data()),
                                 (int)layout.committed->size()};
        for (int i = 0; i < count; i++) {
            committed[i] = sync_get_val(&then, layout.firstRow + rows * i / (count - 1));
            low = std::min(low, committed[i]);
            high = std::max(high, committed[i]);
        }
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
    Batch2D_Line(batch, nowX, (int16_t)box.y, nowX, (int16_t)(box.y + box.height), 0x34486CFF);
    if (drawCommitted)
        for (int i = 1; i < count; i++)
            Batch2D_Line(batch, (int16_t)(box.x + (i - 1) * box.width / (count - 1)),
                         yOf(committed[i - 1]), (int16_t)(box.x + i * box.width / (count - 1)),
                         yOf(committed[i]), 0x6A6458FF);
    // A sample a pixel column, joined by lines; where the curve holds its
    // height, the stretch is one line (the same pixels, one primitive).
    auto xOfSample = [&](int i) { return (int16_t)(box.x + i * box.width / (count - 1)); };
    int flatFrom = -1; // the first sample of a flat stretch not drawn yet
    for (int i = 1; i < count; i++) {
        const int16_t y0 = yOf(samples[i - 1]), y1 = yOf(samples[i]);
        if (y0 == y1) {
            if (flatFrom < 0) flatFrom = i - 1;
            continue;
        }
        if (flatFrom >= 0)
            Batch2D_Line(batch, xOfSample(flatFrom), y0, xOfSample(i - 1), y0, 0xFFE080FF);
        flatFrom = -1;
        Batch2D_Line(batch, xOfSample(i - 1), y0, xOfSample(i), y1, 0xFFE080FF);
    }
    if (flatFrom >= 0) {
        const int16_t y = yOf(samples[count - 1]);
        Batch2D_Line(batch, xOfSample(flatFrom), y, xOfSample(count - 1), y, 0xFFE080FF);
    }
    // The keys in view only, from the first at or after the first row (a
    // binary search): a frame costs the same however many keys the track has.
    const int32_t found = track->num_keys > 0 ? sync_find_key(track, layout.firstRow) : -1;
    for (int k = found >= 0 ? found : -found - 1; k < track->num_keys; k++) {
        const track_key& key = track->keys[k];
        if (key.row > layout.lastRow) break;
        const int16_t x = xOfRow(key.row), y = yOf(key.value);
        Batch2D_Rect(batch, (int16_t)(x - inset), (int16_t)(y + inset), (int16_t)(x + inset),
                     (int16_t)(y - inset), kTypeColors[key.type & 3]);
    }
    char range[48], lowText[12], highText[12];
    TrackView_ValueText(low, lowText, sizeof lowText);
    TrackView_ValueText(high, highText, sizeof highText);
    snprintf(range, sizeof range, "%s", highText);
    print(0x808890FF, box.x + inset, box.y + box.height - inset, range);
    print(0x808890FF, box.x + inset, box.y + inset + cell, lowText);
    Batch2D_Flush(batch);
}
