// bench_checks: what the benchmarks of the choreography checks share.
#pragma once

#include "bench_frames.h"
#include "choreography.h"

#include <algorithm>

// All the row-by-row checks over rows first to end - 1: the least wall time
// of `repeat` runs (the rows' own cost), in milliseconds.
static inline double Bench_CheckRows(int first, int end, int repeat) {
    double least = 1e30;
    for (int r = 0; r < repeat; r++) {
        const double start = Bench_WallMs();
        for (int row = first; row < end; row++)
            for (int c = 0; c < kChoreographyRowChecks; c++)
                Choreography_Check((ChoreographyCheck)c, row);
        least = std::min(least, Bench_WallMs() - start);
    }
    return least;
}

// The first row of the phrase of `phraseRows` (of rows 0 to rows - 1) whose
// checks cost most, and that cost in *ms (Bench_CheckRows).
static inline int Bench_CostliestPhrase(int rows, int phraseRows, int repeat, double* ms) {
    int costliest = 0;
    *ms = -1.0;
    for (int first = 0; first < rows; first += phraseRows) {
        const double cost = Bench_CheckRows(first, std::min(rows, first + phraseRows), repeat);
        if (cost > *ms) *ms = cost, costliest = first;
    }
    return costliest;
}
