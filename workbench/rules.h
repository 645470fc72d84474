// rules: the score's choreography checks (demo/choreography) kept for the
// rows the demo-maker looks at. Each row's result is remembered until the
// score in force changes (an edit, an undo, a reload, a swap: Rules_Forget);
// every frame checks at most kRulesRowsPerFrame rows not known yet, those in
// view first and then the loop's, so that the loop keeps its rate after an
// edit. The track view paints the failing rows; on one, the status line
// names the check and what it hit.
#pragma once

#include <string>
#include <vector>

struct Workbench;
struct WorkbenchKey;

// Rows checked a frame at most: all four checks cost about 0.002 ms a row
// on the show's score (bench/choreography_bench), the worst row 0.1 ms.
enum { kRulesRowsPerFrame = 64 };

struct Rules {
    // A row's result: -1 not known, 0 holds, 1 + the first check that fails.
    std::vector<signed char> rows;
    std::string crosshairs; // the passage's figure, "" until known
    bool crosshairsHold;
    // The clock reading of the key that changed the score, until the rows
    // looked at are known again; -1 otherwise.
    double changedAt = -1.0;
};

// Everything known goes: the score in force changed, by a key at the clock
// reading at (or by a file read then).
void Rules_Forget(Rules* rules, double at);
// Checks up to `budget` unknown rows of first..last; returns the budget left.
int Rules_Check(Rules* rules, int first, int last, int budget = kRulesRowsPerFrame);
// A row's result as known: -1, 0, or 1 + the check.
int Rules_At(const Rules* rules, int row);
// After a change, once every row of first..last is known: what they came to,
// for the program's output ("rows 64-112 checked 35.2 ms after the change:
// 6 fail, from row 98: camera inside building 399 at (-20.9, 34.2)"), once;
// "" before and after.
std::string Rules_Settled(Rules* rules, int first, int last, double now);
// What fails on the row, checked now ("camera inside building 399 at ..."),
// or "" when it holds.
std::string Rules_What(int row);
// The crosshairs' figure over their passage, when rows first..last meet it
// ("" otherwise); *holds says whether it is within its share.
std::string Rules_Passage(Rules* rules, int first, int last, bool* holds);

// The command: the next row at which a check fails.
void Rules_NextFailure(Workbench* wb, const WorkbenchKey& key);
