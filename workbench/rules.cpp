// rules: the choreography checks kept for the workbench (see rules.h).
#include "rules.h"

#include "choreography.h"
#include "workbench.h"

#include <algorithm>
#include <cstdio>

void Rules_Forget(Rules* rules, double at) {
    // A value of -1 marks a row as not yet checked. The crosshairs text is dropped too, so
    // Rules_Passage works it out again.
    std::fill(rules->rows.begin(), rules->rows.end(), (signed char)-1);
    rules->crosshairs.clear();
    rules->changedAt = at;
}

// Returns 0 when every check passes, and otherwise 1 plus the index of the first check that fails,
// so in the cache 0 means passed and -1 means unchecked.
static int _Rules_CheckRow(int row) {
    for (int c = 0; c < kChoreographyRowChecks; c++)
        if (Choreography_Check((ChoreographyCheck)c, row).fails) return 1 + c;
    return 0;
}

// `budget` caps how many rows are checked in this call; rows already cached cost nothing. The rest
// of the budget is returned, so the caller can spread the checking over calls.
int Rules_Check(Rules* rules, int first, int last, int budget) {
    first = std::max(first, 0);
    if (last < first) return budget;
    // New rows enter the cache as unchecked.
    if ((int)rules->rows.size() <= last) rules->rows.resize(last + 1, (signed char)-1);
    for (int row = first; row <= last && budget > 0; row++) {
        if (rules->rows[row] >= 0) continue;
        rules->rows[row] = (signed char)_Rules_CheckRow(row);
        budget--;
    }
    return budget;
}

int Rules_At(const Rules* rules, int row) {
    // A row outside the cache reads as unchecked.
    return row >= 0 && row < (int)rules->rows.size() ? rules->rows[row] : -1;
}

std::string Rules_Settled(Rules* rules, int first, int last, double now) {
    // A negative changedAt means there is no change waiting to be reported. The report is given
    // only once every row of the span has been checked, and resetting changedAt afterwards reports
    // each change once.
    if (rules->changedAt < 0.0) return "";
    first = std::max(first, 0);
    int failing = 0, firstFailing = -1;
    for (int row = first; row <= last; row++) {
        const int known = Rules_At(rules, row);
        if (known < 0) return "";
        if (known == 0) continue;
        failing++;
        if (firstFailing < 0) firstFailing = row;
    }
    char text[96];
    snprintf(text, sizeof text, "rows %d-%d checked %.1f ms after the change: %d fail", first, last,
             (now - rules->changedAt) * 1000.0, failing);
    rules->changedAt = -1.0;
    std::string line = text;
    if (firstFailing >= 0)
        line += ", from row " + std::to_string(firstFailing) + ": " + Rules_What(firstFailing);
    return line;
}

std::string Rules_What(int row) {
    for (int c = 0; c < kChoreographyRowChecks; c++) {
        const ChoreographyResult r = Choreography_Check((ChoreographyCheck)c, row);
        if (r.fails) return r.what;
    }
    return "";
}

std::string Rules_Passage(Rules* rules, int first, int last, bool* holds) {
    // Only a passage that overlaps the crosshairs rows gets the figure, which is worked out once
    // until the next Rules_Forget.
    if (last < kCrosshairsFirstRow || first > kCrosshairsLastRow) return "";
    if (rules->crosshairs.empty()) {
        const CrosshairsFigure figure = Choreography_Crosshairs();
        rules->crosshairs = figure.what;
        rules->crosshairsHold = figure.holds;
    }
    *holds = rules->crosshairsHold;
    return rules->crosshairs;
}

void Rules_NextFailure(Workbench* wb, const WorkbenchKey&) {
    const int last = Workbench_LastRow();
    for (int row = Workbench_Row() + 1; row <= last; row++) {
        // A row cached as passing is skipped, and any other row is checked afresh, so a stale or
        // unchecked cache entry is not trusted.
        if (Rules_At(&wb->rules, row) == 0) continue;
        if (_Rules_CheckRow(row) == 0) continue;
        Workbench_MoveTo(wb, row);
        Workbench_Note(wb, "row " + std::to_string(row) + ": " + Rules_What(row),
                       kStatusErrorColor);
        return;
    }
    Workbench_Note(wb, "no check fails after this row", kStatusDoneColor);
}
