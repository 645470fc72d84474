// choreography_bench: what the score's checks (choreography.h) cost a row,
// for a caller that spreads them over its frames.
//
//   build/bench/choreography_bench [--repeat N]
//
// Starts the show offscreen (its model and font are what the checks read),
// then times each row-by-row check over every whole row of the show, N times
// (default 20), and prints for each: the milliseconds a row, mean and worst,
// over all rows and over the city's rows (where the camera and ship checks
// do their work); then the four together over the worst phrase of 64 rows
// and over the whole show;
// the laying out of the city, which a check pays once whenever the city's
// values differ from the row it checked before (an edit of a "cube:" track);
// and the crosshairs' figure over its passage. Last, how many rows fit in a
// share of a 60 Hz frame. Wall time on a shared machine: the worst figures
// hold the waits for a core too.
#include "bench_checks.h"
#include "choreography.h"
#include "demo.h"
#include "demo_city.h"
#include "host.h"

#include "rocket/ruvo-rocket.h"
#include "rocket_tracks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kRows = 1048;     // the show's rows, its end row excluded
const int kPhraseRows = 64; // a phrase of the score
const double kFrameMs = 1000.0 / 60.0;

bool _IsCityRow(int row) {
    return Rocket_ToInt(sync_get_val(scene, row)) == DemoSceneCity;
}

struct Timing {
    double mean, worst; // ms a row
};

// A check over every row of the show (or the city's only), each row timed
// on its own, `repeat` times over.
template <typename Check> Timing _Time(int repeat, bool cityOnly, Check check) {
    double total = 0, worst = 0;
    int count = 0, failing = 0;
    for (int r = 0; r < repeat; r++) {
        for (int row = 0; row < kRows; row++) {
            if (cityOnly && !_IsCityRow(row)) continue;
            const double start = Bench_WallMs();
            failing += check(row) ? 1 : 0;
            const double ms = Bench_WallMs() - start;
            total += ms;
            worst = std::max(worst, ms);
            count++;
        }
    }
    if (failing) printf("  (%d failing rows)\n", failing / repeat);
    return {count ? total / count : 0.0, worst};
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 20;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--repeat") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            repeat = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: choreography_bench [--repeat N]\n");
            return 2;
        }
    }
    const char* problem = nullptr;
    if (!Host_OpenOffscreen(640, 480, &problem)) {
        fprintf(stderr, "choreography_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    Host_StartOnFrameClock(60.0);

    int cityRows = 0;
    for (int row = 0; row < kRows; row++) cityRows += _IsCityRow(row) ? 1 : 0;
    printf("%d rows, %d of them the city's; each timed %d times\n\n", kRows, cityRows, repeat);

    printf("%-26s %12s %12s %12s %12s\n", "ms a row", "mean", "worst", "city mean", "city worst");
    for (int c = 0; c < kChoreographyRowChecks; c++) {
        const ChoreographyCheck check = (ChoreographyCheck)c;
        const auto run = [check](int row) { return Choreography_Check(check, row).fails; };
        const Timing all = _Time(repeat, false, run);
        const Timing city = _Time(repeat, true, run);
        printf("%-26s %12.5f %12.5f %12.5f %12.5f\n", Choreography_CheckName(check), all.mean,
               all.worst, city.mean, city.worst);
    }

    // The four checks a row, phrase by phrase: the phrase that costs most.
    double worstPhrase = 0;
    const int worstFirst = Bench_CostliestPhrase(kRows, kPhraseRows, repeat, &worstPhrase);
    printf("\nall four checks, the costliest phrase (rows %d-%d): %.4f ms, %.5f ms a row\n",
           worstFirst, worstFirst + kPhraseRows - 1, worstPhrase, worstPhrase / kPhraseRows);

    const double show = Bench_CheckRows(0, kRows, repeat);
    printf("all four checks, every row of the show: %.4f ms\n", show);

    // The city laid out afresh, as after an edit of its values.
    Demo generator;
    const CityPlan plan = City_PlanAtRow(300);
    std::vector<Building> buildings(City_LayOut(plan, &generator, nullptr, 0));
    double layOut = 1e30;
    for (int r = 0; r < repeat; r++) {
        const double start = Bench_WallMs();
        City_LayOut(plan, &generator, buildings.data(), (int)buildings.size());
        layOut = std::min(layOut, Bench_WallMs() - start);
    }
    printf("the city laid out again (%zu buildings), once after its values change: %.4f ms\n",
           buildings.size(), layOut);

    double passage = 1e30;
    CrosshairsFigure figure = {};
    for (int r = 0; r < repeat; r++) {
        const double start = Bench_WallMs();
        figure = Choreography_Crosshairs();
        passage = std::min(passage, Bench_WallMs() - start);
    }
    printf("crosshairs over rows %d-%d: %.4f ms (%s)\n", kCrosshairsFirstRow, kCrosshairsLastRow,
           passage, figure.what);

    // What a 60 Hz frame can hold, at a twentieth of the frame and with the
    // city laid out again once in it.
    const double budget = kFrameMs / 20.0;
    const double perRow = worstPhrase / kPhraseRows;
    printf("\nin %.2f ms of a %.2f ms frame: %d rows of all four checks (the costliest phrase), "
           "%d after the city is laid out again; a phrase takes %.1f%% of a frame\n",
           budget, kFrameMs, (int)(budget / perRow),
           layOut < budget ? (int)((budget - layOut) / perRow) : 0, 100.0 * worstPhrase / kFrameMs);
    return 0;
}
