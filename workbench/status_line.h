// status_line: the lines along the top of the workbench's window (where the
// show stands, what is selected and typed, the score's error or warning, what
// the last key did) on dark bands, the frame rate, and the list of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Workbench;

// What the first line shows.
struct WorkbenchStatus {
    double seconds;
    double row;
    int scene;
    int caption; // -1: none
    double framesPerSecond;
    bool paused;
    bool looping;
};
// "T 30.00s  row 280  bar 18:3  scene 1  caption 4  60 fps" and "  paused",
// "  loop" when they hold; cut to size, terminated.
void Workbench_FormatStatus(const WorkbenchStatus& status, char* text, size_t size);

// The line's state: what the last key did, shown until noteUntil (platform
// clock), and the frames drawn in the current second and the rate of the
// second before.
struct StatusLine {
    std::string note;
    uint32_t noteColor;
    double noteUntil;
    int framesCounted;
    double framesSince;
    double framesPerSecond;
};

const uint32_t kStatusTextColor = 0xFFFFFFFF;
const uint32_t kStatusErrorColor = 0xFF6060FF;
const uint32_t kStatusWarningColor = 0xFFD050FF;
const uint32_t kStatusDoneColor = 0x80FF80FF;

void StatusLine_Init(StatusLine* line, double now);
// A note for the next few seconds.
void StatusLine_Note(StatusLine* line, const std::string& text, uint32_t color, double now);
// One more frame drawn at `now`.
void StatusLine_CountFrame(StatusLine* line, double now);
// The lines for the workbench, in the logical 640 x 480 screen.
void StatusLine_Draw(const Workbench* wb, double now);
// The key list over the picture, from the command table.
void StatusLine_DrawKeyList(const Workbench* wb);
