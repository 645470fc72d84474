// rules_frames_bench: the workbench's loop with the choreography checks
// catching up after an edit, against the loop with every row known.
//
//   build/bench/rules_frames_bench [--row ROW] [--rounds N] [WxH...]
//
// Offscreen (Mesa's software renderer, no display server needed), at
// 1280 x 720 or at the sizes given. A workbench (Workbench_Init) with the
// track view open loops a phrase: the one whose row checks cost most (found
// first, as choreography_bench finds it), or the phrase holding ROW. Every
// frame is the workbench's tick on the 60 Hz frame clock, as the window
// makes it: Workbench_Update, the show's update, the show drawn into the
// picture beside the view, Workbench_Draw's status lines, then
// Workbench_DrawTrackView (which checks the unknown rows in view and of the
// loop, within its budget of rows a frame), finished with glFinish.
//
// N rounds (500 unless given), each of two runs in an order that turns from
// round to round, so that the load of a shared machine falls on both alike:
//   after an edit  Rules_Forget, as an edit does, then the frames until every
//                  row in view and of the loop is known again: the catch-up;
//   without        every row the loop's views show known beforehand (checked
//                  outside the frames), as many frames as the last catch-up:
//                  no check runs.
// Prints the median and 90th percentile frame of each, in milliseconds and
// frames a second, the ratio of the medians, the worst frame of each,
// and the catch-up's frames and milliseconds: from the edit to the rows in
// view and the loop all painted. The edit's own work (the score written,
// the city laid out again after a "cube:" key) is not in it. Sizes are 16 to
// 8192 pixels a side; anything else on the command line is refused with
// status 2 before the first frame.
#include "bench_checks.h"
#include "bench_frames.h"
#include "choreography.h"
#include "demo.h"
#include "host.h"
#include "rocket_tracks.h"
#include "rules.h"
#include "show_time.h"
#include "track_view.h"
#include "workbench.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

static const int kMostRounds = 100000;
// A catch-up longer than this is a fault of the workbench, not a figure.
static const int kMostCatchUpFrames = 1000;

struct BenchPlan {
    int row = -1; // -1: the costliest phrase
    int rounds = 500;
    std::vector<std::pair<int, int>> sizes;
};

static bool _Bench_Parse(int argc, char** argv, BenchPlan* plan) {
    for (int i = 1; i < argc; i++) {
        std::pair<int, int> size;
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--row") == 0 && hasValue) {
            if (!Bench_Int(argv[++i], 0, Workbench_LastRow(), &plan->row)) {
                fprintf(stderr, "rules_frames_bench: --row 0 to %d: %s\n", Workbench_LastRow(),
                        argv[i]);
                return false;
            }
        } else if (strcmp(argv[i], "--rounds") == 0 && hasValue) {
            if (!Bench_Int(argv[++i], 1, kMostRounds, &plan->rounds)) {
                fprintf(stderr, "rules_frames_bench: --rounds 1 to %d: %s\n", kMostRounds, argv[i]);
                return false;
            }
        } else if (Bench_Size(argv[i], &size)) {
            plan->sizes.push_back(size);
        } else {
            fprintf(stderr,
                    "rules_frames_bench: not WxH (16 to %d pixels a side), --row ROW or "
                    "--rounds N: %s\n",
                    kBenchMostSide, argv[i]);
            return false;
        }
    }
    if (plan->sizes.empty()) plan->sizes = {{1280, 720}};
    return true;
}

// Every row of first..last (those before row 0 aside) known.
static bool _Bench_Known(const Rules& rules, int first, int last) {
    for (int row = std::max(first, 0); row <= last; row++)
        if (Rules_At(&rules, row) < 0) return false;
    return true;
}

static int _Bench_LoopLast(const Workbench& wb) {
    return wb.loopStart + wb.loopLength - 1;
}

// What Workbench_DrawTrackView checks, the view as it stands now.
static bool _Bench_Settled(const Workbench& wb) {
    const TrackViewLayout layout = Workbench_Layout(&wb);
    return _Bench_Known(wb.rules, layout.firstRow, layout.lastRow) &&
           _Bench_Known(wb.rules, wb.loopStart, _Bench_LoopLast(wb));
}

// Every row that a view of the loop shows, known: the views at its first
// and last rows and all between. Outside the frames.
static void _Bench_Settle(Workbench* wb, int width, int height) {
    const int first =
        TrackView_Layout(width, height, wb->selected, wb->loopStart, wb->firstColumn, wb->grid)
            .firstRow;
    const int last = TrackView_Layout(width, height, wb->selected, _Bench_LoopLast(*wb),
                                      wb->firstColumn, wb->grid)
                         .lastRow;
    while (!_Bench_Known(wb->rules, first, last)) Rules_Check(&wb->rules, first, last);
}

static int _Bench_KnownCount(const Rules& rules) {
    return (int)std::count_if(rules.rows.begin(), rules.rows.end(),
                              [](signed char r) { return r >= 0; });
}

// One tick of the workbench's window, without the window: the picture's
// viewport as Workbench_BeforeDraw gives it, the track view drawn as
// Workbench_Draw draws it in a window. Returns its wall time.
static double _Bench_Frame(Workbench* wb, int width, int height) {
    const double start = Bench_WallMs();
    Workbench_Update(wb);
    Host_Update();
    wb->windowWidth = width;
    wb->windowHeight = height;
    const TrackViewBox picture = Workbench_Layout(wb).picture;
    glViewport(picture.x, picture.y, picture.width, picture.height);
    Host_Draw();
    Workbench_Draw(wb);
    Workbench_DrawTrackView(wb, width, height);
    glViewport(picture.x, picture.y, picture.width, picture.height);
    ruvo_InitOrthoProjection();
    glFinish();
    return Bench_WallMs() - start;
}

static void _Bench_Print(const char* name, const std::vector<double>& ms) {
    const double median = Bench_Percentile(ms, 0.5), p90 = Bench_Percentile(ms, 0.9);
    printf("  %-30s median %6.2f ms (%5.1f fps)  p90 %6.2f ms (%5.1f fps)  %zu frames\n", name,
           median, 1000.0 / median, p90, 1000.0 / p90, ms.size());
}

static bool _Bench_Run(Workbench* wb, int width, int height, int rounds) {
    if (!Host_ResizeOffscreen(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return true;
    }
    wb->windowWidth = width;
    wb->windowHeight = height;
    const TrackViewLayout layout = Workbench_Layout(wb);
    printf("%d x %d, %d rounds: %d rows in view, %zu columns\n", width, height, rounds,
           layout.lastRow - layout.firstRow + 1, layout.columns.size());

    std::vector<double> without, after, catchUpMs, catchUpFrames;
    int lastCatchUp = 2, checkedWithout = 0;
    enum { kWarmUp = 5 };
    for (int round = 0; round < kWarmUp + rounds; round++) {
        const bool kept = round >= kWarmUp;
        for (int k = 0; k < 2; k++) {
            if ((k + round) % 2 == 0) {
                // After an edit: the frames until the view and the loop are
                // known again.
                Rules_Forget(&wb->rules, Platform_GetClockSeconds());
                double total = 0.0;
                int frames = 0;
                do {
                    const double ms = _Bench_Frame(wb, width, height);
                    total += ms;
                    if (kept) after.push_back(ms);
                    if (++frames > kMostCatchUpFrames) {
                        fprintf(stderr, "rules_frames_bench: no catch-up in %d frames\n",
                                kMostCatchUpFrames);
                        return false;
                    }
                } while (!_Bench_Settled(*wb));
                lastCatchUp = frames;
                if (kept) catchUpMs.push_back(total), catchUpFrames.push_back(frames);
            } else {
                _Bench_Settle(wb, width, height);
                const int known = _Bench_KnownCount(wb->rules);
                for (int i = 0; i < lastCatchUp; i++) {
                    const double ms = _Bench_Frame(wb, width, height);
                    if (kept) without.push_back(ms);
                }
                checkedWithout += _Bench_KnownCount(wb->rules) - known;
            }
        }
    }
    _Bench_Print("without (every row known)", without);
    _Bench_Print("after an edit (catching up)", after);
    const double ratio = Bench_Percentile(after, 0.5) / Bench_Percentile(without, 0.5);
    printf("  %-30s %.3f (%+.2f ms)\n", "after / without, median", ratio,
           Bench_Percentile(after, 0.5) - Bench_Percentile(without, 0.5));
    const double worst = Bench_Percentile(after, 1.0),
                 worstWithout = Bench_Percentile(without, 1.0);
    printf("  %-30s %.2f ms (%.1f fps); without %.2f ms (%.1f fps)\n", "worst frame after an edit",
           worst, 1000.0 / worst, worstWithout, 1000.0 / worstWithout);
    printf("  %-30s frames %.0f (most %.0f), %.2f ms median, %.2f ms p90\n", "edit to rows painted",
           Bench_Percentile(catchUpFrames, 0.5), Bench_Percentile(catchUpFrames, 1.0),
           Bench_Percentile(catchUpMs, 0.5), Bench_Percentile(catchUpMs, 0.9));
    if (checkedWithout)
        printf("  (%d rows were checked in the frames without: the figures mix)\n", checkedWithout);
    return true;
}

int main(int argc, char** argv) {
    BenchPlan plan;
    if (!_Bench_Parse(argc, argv, &plan)) return 2;
    const int lastRow = Workbench_LastRow();
    if (lastRow == INT_MAX) {
        fprintf(stderr, "rules_frames_bench: the show never ends: no phrases to loop\n");
        return 1;
    }

    const char* problem = nullptr;
    if (!Host_OpenOffscreen(640, 480, &problem)) {
        fprintf(stderr, "rules_frames_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    Host_StartOnFrameClock(60.0);
    printf("GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));

    double phraseMs = 0.0;
    const int costliest = Bench_CostliestPhrase(lastRow + 1, kShowRowsPerPhrase, 5, &phraseMs);
    const int first = plan.row < 0 ? costliest : ShowTime_PhraseStart(plan.row);
    static const char* const kScenes[] = {"the map", "the city", "the wireframe"};
    const int shown = Rocket_ToInt(sync_get_val(scene, first));
    printf("looping rows %d-%d (%s)%s; the costliest phrase to check: rows %d-%d, %.3f ms for "
           "all four checks\n",
           first, first + kShowRowsPerPhrase - 1,
           shown >= 0 && shown < 3 ? kScenes[shown] : ("scene " + std::to_string(shown)).c_str(),
           plan.row < 0 ? ", the costliest phrase" : ", the phrase of --row", costliest,
           costliest + kShowRowsPerPhrase - 1, phraseMs);

    // The workbench playing the phrase in a loop, the view open; its lines
    // on what each catch-up came to left out.
    Log_SetLevel(0);
    Workbench wb;
    Workbench_Init(&wb);
    wb.viewOpen = true;
    Workbench_MoveTo(&wb, first);
    Workbench_ToggleLoop(&wb);
    for (const auto& size : plan.sizes)
        if (!_Bench_Run(&wb, size.first, size.second, plan.rounds)) return 1;
    return 0;
}
