// status_line: the workbench's lines over the picture (see status_line.h).
#include "status_line.h"

#include "commands.h"
#include "demo.h"
#include "rocket_tracks.h"
#include "rules.h"
#include "score_reload.h"
#include "track_view.h"
#include "show_time.h"
#include "track_table.h"
#include "typing.h"
#include "workbench.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-font.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

static const double kNoteSeconds = 5.0;
// The logical screen's width in characters of the line's 8-pixel font.
static const size_t kColumns = 79;

void Workbench_FormatStatus(const WorkbenchStatus& s, char* text, size_t size) {
    const int row = ShowTime_WholeRow(s.row);
    int bar, beat;
    ShowTime_BarBeat(row, &bar, &beat);
    char caption[24] = "-";
    if (s.caption >= 0) snprintf(caption, sizeof caption, "%d", s.caption);
    snprintf(text, size, "T %.2fs  row %d  bar %d:%d  scene %d  caption %s  %.0f fps%s%s",
             s.seconds, row, bar, beat, s.scene, caption, s.framesPerSecond,
             s.paused ? "  paused" : "", s.looping ? "  loop" : "");
}

void StatusLine_Init(StatusLine* line, double now) {
    *line = StatusLine();
    line->framesSince = now;
}

void StatusLine_Note(StatusLine* line, const std::string& text, uint32_t color, double now) {
    line->note = text;
    line->noteColor = color;
    line->noteUntil = now + kNoteSeconds;
}

void StatusLine_CountFrame(StatusLine* line, double now) {
    line->framesCounted++;
    if (now - line->framesSince >= 1.0) {
        line->framesPerSecond = line->framesCounted / (now - line->framesSince);
        line->framesCounted = 0;
        line->framesSince = now;
    }
}

// One line of text on a dark band below *top (logical y grows upwards), cut
// to the screen's width; *top moves below it.
static void _StatusLine_DrawLine(const std::string& text, uint32_t color, int* top) {
    static const int kHeight = 12;
    std::string shown = text;
    if (shown.size() > kColumns) shown = shown.substr(0, kColumns - 3) + "...";
    Draw2D_Rect(0, (int16_t)(*top - kHeight), 640, (int16_t)*top, 0x000000FF);
    // The text's corner is its upper left.
    Font_Print(demo.font, color, 2, (float)(*top - 2), 8, shown.c_str());
    *top -= kHeight;
}

void StatusLine_Draw(const Workbench* wb, double now) {
    WorkbenchStatus s;
    s.seconds = Rocket_GetShowTime();
    s.row = Rocket_GetRow();
    s.scene = Rocket_Int(scene);
    s.caption = Rocket_Int(target_text_index);
    s.framesPerSecond = wb->status.framesPerSecond;
    s.paused = wb->paused;
    s.looping = wb->looping;
    char text[160];
    Workbench_FormatStatus(s, text, sizeof text);

    // Along the top edge, on dark bands, one line under the other; what is
    // edited and typed on the status line, or under it where it does not fit.
    int top = 480;
    const std::string edit = Workbench_EditText(wb);
    const std::string status = std::string(text) + "  " + edit;
    if (status.size() <= kColumns) {
        _StatusLine_DrawLine(status, kStatusTextColor, &top);
    } else {
        _StatusLine_DrawLine(text, kStatusTextColor, &top);
        _StatusLine_DrawLine(edit, kStatusTextColor, &top);
    }
    // The score's error; else what the selected track departs from in the
    // track table, and how many others depart.
    const std::string& error = ScoreReload_Error();
    const std::vector<std::string>& warnings = ScoreReload_Warnings();
    const TrackFigures& figures = kTrackTable[wb->selected];
    const sync_track* track = *figures.track;
    const std::string warning = TrackTable_Warning(figures, track->keys, track->num_keys);
    if (!error.empty()) {
        _StatusLine_DrawLine(error, kStatusErrorColor, &top);
    } else if (!warning.empty()) {
        std::string line = "warning: " + warning;
        if (warnings.size() > 1) line += " (+" + std::to_string(warnings.size() - 1) + " more)";
        _StatusLine_DrawLine(line, kStatusWarningColor, &top);
    } else if (!warnings.empty()) {
        _StatusLine_DrawLine("warning: " + std::to_string(warnings.size()) +
                                 " tracks depart from the track table",
                             kStatusWarningColor, &top);
    }
    // A choreography check failing on the current row, and the crosshairs'
    // figure when their passage is in view.
    const int row = Workbench_Row();
    if (Rules_At(&wb->rules, row) > 0)
        _StatusLine_DrawLine(Rules_What(row), kStatusErrorColor, &top);
    if (wb->viewOpen) {
        const TrackViewLayout layout = Workbench_Layout(wb);
        bool holds = true;
        const std::string passage =
            Rules_Passage(const_cast<Rules*>(&wb->rules), layout.firstRow, layout.lastRow, &holds);
        if (!passage.empty())
            _StatusLine_DrawLine(passage, holds ? kStatusDoneColor : kStatusErrorColor, &top);
    }
    if (!wb->status.note.empty() && now < wb->status.noteUntil)
        _StatusLine_DrawLine(wb->status.note, wb->status.noteColor, &top);
}

void StatusLine_DrawKeyList(const Workbench*) {
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    const int width = box[2], height = box[3];
    // In window pixels, y up; the debug font's cells twice as large on
    // windows of 1000 pixels' height and more, as the track view's.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const int scale = height >= 1000 ? 2 : 1, cell = 8 * scale, lineHeight = 10 * scale;
    std::vector<std::string> lines = {"Keys (F1 or ? hides this list)", ""};
    for (int i = 0; i < kWorkbenchCommandCount; i++)
        if (kWorkbenchCommands[i].keys)
            lines.push_back(WorkbenchCommand_Line(kWorkbenchCommands[i], 16));
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int panelWidth = std::min(width, (int)longest * cell + 2 * cell);
    const int panelHeight = std::min(height, (int)lines.size() * lineHeight + 2 * cell);
    const int x = (width - panelWidth) / 2, y = (height - panelHeight) / 2;
    Draw2D_Rect((int16_t)x, (int16_t)(y + panelHeight), (int16_t)(x + panelWidth), (int16_t)y,
                0x101418F0);
    Draw2D_RectLines((int16_t)x, (int16_t)(y + panelHeight), (int16_t)(x + panelWidth), (int16_t)y,
                     0x506070FF);
    Font* font = Font_GetDebugFont();
    int top = y + panelHeight - cell;
    for (size_t i = 0; i < lines.size() && top - lineHeight >= y; i++) {
        Font_Print(font, i == 0 ? 0xFFE080FF : 0xE0E4ECFF, (float)(x + cell), (float)top,
                   (float)cell, lines[i].c_str());
        top -= lineHeight;
    }
}
