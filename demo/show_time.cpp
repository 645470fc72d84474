// show_time: the show's musical time, ruled once.
#include "show_time.h"

#include "rocket/ruvo-rocket.h" // Rocket_RowsPerSecond

#include <cmath>

// Converts between show seconds, fractional rows, whole rows, bar and beat, and phrase starts,
// using the tempo and row counts of show_time.h.
double ShowTime_RowsPerSecond() {
    return Rocket_RowsPerSecond(kShowBeatsPerMinute, kShowRowsPerBeat);
}

double ShowTime_RowAt(double seconds) {
    return seconds * ShowTime_RowsPerSecond();
}

double ShowTime_SecondsAt(double row) {
    return row / ShowTime_RowsPerSecond();
}

int ShowTime_WholeRow(double row) {
    return (int)floor(row + 1e-3);
}

void ShowTime_BarBeat(int row, int* bar, int* beat) {
    // Negative rows clamp to 0 so bar and beat stay from 1. Row 24 gives bar 24 / 16 + 1 = 2 and
    // beat 24 % 16 / 4 + 1 = 3.
    if (row < 0) row = 0;
    *bar = row / kShowRowsPerBar + 1;
    *beat = row % kShowRowsPerBar / kShowRowsPerBeat + 1;
}

int ShowTime_PhraseStart(int row) {
    return row < 0 ? 0 : row / kShowRowsPerPhrase * kShowRowsPerPhrase;
}
