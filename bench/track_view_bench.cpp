// track_view_bench: what the workbench's track view costs a frame.
//
//   build/bench/track_view_bench [--track NAME] [--row ROW] [--frames N]
//                                [--png DIR] [WxH...]
//
// Offscreen (Mesa's software renderer, no display server needed), at
// 640 x 480, 1280 x 720 and 1920 x 1080 or at the sizes given, with the show
// standing at one row (target:text_length at row 470 unless given: a
// busy passage, a key every few rows): first the
// size's fill floor (bench_frames.h), then N rounds (300 unless given) of
// the show's frame drawn with the view closed (the picture letterboxed, as
// the workbench draws it) and open (the picture at the left, the view's
// layout worked out and drawn beside it), each finished with glFinish. The
// frames of a round are drawn one after the other, their order turning from
// round to round, so that the load of a shared machine falls on both alike.
// Prints the median and 90th percentile of each, in milliseconds and as
// multiples of the fill floor, and the view's cost: the median of the rounds'
// differences, open less closed.
//
// --png DIR writes, for each size, DIR/track_view_WxH.png (the view alone on
// black, the picture to compare byte for byte) and DIR/track_view_WxH_frame.png
// (the whole frame with the view open). Sizes are 16 to 8192 pixels a side;
// anything else on the command line is refused with status 2 before the
// first frame.
#include "bench_frames.h"
#include "demo.h"
#include "host.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-pngwrite.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

static const int kMostSide = 8192, kMostFrames = 100000;

struct BenchPlan {
    int track = -1;
    int row = 470;
    int frames = 300;
    const char* pngDir = nullptr;
    std::vector<std::pair<int, int>> sizes;
};

// The ways a frame is drawn in a round.
enum BenchFrame { BenchClosed, BenchOpen, kBenchFrameKinds };
static const char* const kBenchFrameNames[kBenchFrameKinds] = {"view closed", "view open"};

static bool _Bench_Parse(int argc, char** argv, BenchPlan* plan) {
    const char* trackName = "target:text_length";
    for (int i = 1; i < argc; i++) {
        int w = 0, h = 0;
        char tail = 0;
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--track") == 0 && hasValue) {
            trackName = argv[++i];
        } else if (strcmp(argv[i], "--row") == 0 && hasValue) {
            if (sscanf(argv[++i], "%d%c", &plan->row, &tail) != 1 || plan->row < 0 ||
                plan->row > (int)Demo_EndRow()) {
                fprintf(stderr, "track_view_bench: --row 0 to %d: %s\n", (int)Demo_EndRow(),
                        argv[i]);
                return false;
            }
        } else if (strcmp(argv[i], "--frames") == 0 && hasValue) {
            if (sscanf(argv[++i], "%d%c", &plan->frames, &tail) != 1 || plan->frames < 1 ||
                plan->frames > kMostFrames) {
                fprintf(stderr, "track_view_bench: --frames 1 to %d: %s\n", kMostFrames, argv[i]);
                return false;
            }
        } else if (strcmp(argv[i], "--png") == 0 && hasValue) {
            plan->pngDir = argv[++i];
        } else if (sscanf(argv[i], "%dx%d%c", &w, &h, &tail) == 2 && w >= 16 && h >= 16 &&
                   w <= kMostSide && h <= kMostSide) {
            plan->sizes.push_back({w, h});
        } else {
            fprintf(stderr,
                    "track_view_bench: not WxH (16 to %d pixels a side), --track NAME, --row ROW, "
                    "--frames N or --png DIR: %s\n",
                    kMostSide, argv[i]);
            return false;
        }
    }
    const TrackFigures* figures = TrackTable_Find(trackName);
    if (!figures) {
        fprintf(stderr, "track_view_bench: no track %s\n", trackName);
        return false;
    }
    plan->track = (int)(figures - kTrackTable);
    if (plan->sizes.empty()) plan->sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
    return true;
}

// The view as the workbench draws it after the show, its viewport and
// projection put back.
static void _Bench_DrawView(const TrackViewLayout& layout, const BenchPlan& plan) {
    GLint picture[4];
    glGetIntegerv(GL_VIEWPORT, picture);
    TrackView_Draw(layout, *kTrackTable[plan.track].track, plan.row);
    glViewport(picture[0], picture[1], picture[2], picture[3]);
    ruvo_InitOrthoProjection();
}

static void _Bench_DrawFrame(BenchFrame kind, int width, int height, const BenchPlan& plan) {
    if (kind == BenchClosed) {
        const TrackViewBox box = TrackView_Letterbox(width, height);
        glViewport(box.x, box.y, box.width, box.height);
        Host_Draw();
        return;
    }
    const TrackViewLayout layout = TrackView_Layout(width, height, plan.track, plan.row, 0);
    glViewport(layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height);
    Host_Draw();
    _Bench_DrawView(layout, plan);
}

static bool _Bench_WritePNG(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    char reason[256];
    if (!PNG_WriteFile(path.c_str(), pixels.data(), width, height, 4, PNGRows_BottomFirst, reason,
                       sizeof reason)) {
        fprintf(stderr, "track_view_bench: %s\n", reason);
        return false;
    }
    printf("  wrote %s\n", path.c_str());
    return true;
}

// The view alone on black, then the whole frame with the view open.
static bool _Bench_WritePictures(int width, int height, const BenchPlan& plan) {
    const std::string stem = std::string(plan.pngDir) + "/track_view_" + std::to_string(width) +
                             "x" + std::to_string(height);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    _Bench_DrawView(TrackView_Layout(width, height, plan.track, plan.row, 0), plan);
    if (!_Bench_WritePNG(stem + ".png", width, height)) return false;
    _Bench_DrawFrame(BenchOpen, width, height, plan);
    return _Bench_WritePNG(stem + "_frame.png", width, height);
}

static void _Bench_Print(const char* name, const std::vector<double>& ms,
                         const std::vector<double>& cpuMs, const BenchFillFloor& floor) {
    const double median = Bench_Percentile(ms, 0.5), p90 = Bench_Percentile(ms, 0.9);
    const double cpuMedian = Bench_Percentile(cpuMs, 0.5);
    printf("  %-22s median %6.2f ms  p90 %6.2f ms  (processor %6.2f ms)"
           "  x fill floor %5.2f  (processor %5.2f)\n",
           name, median, p90, cpuMedian, median / floor.ms, cpuMedian / floor.cpuMs);
}

static bool _Bench_Run(int width, int height, const BenchPlan& plan) {
    if (!Host_ResizeOffscreen(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return true;
    }
    const BenchFillFloor floor = Bench_FillFloor();
    const TrackViewLayout layout = TrackView_Layout(width, height, plan.track, plan.row, 0);
    printf("%d x %d, %d rounds, %s at row %d: the view %s, %zu columns, %zu lines\n", width, height,
           plan.frames, kTrackTable[plan.track].name, plan.row,
           layout.overlay ? "over the picture" : "beside the picture", layout.columns.size(),
           layout.lines.size());
    printf("  %-22s median %6.2f ms             (processor %6.2f ms)\n", "fill floor", floor.ms,
           floor.cpuMs);

    std::vector<double> ms[kBenchFrameKinds], cpuMs[kBenchFrameKinds], costs, cpuCosts;
    enum { kWarmUp = 5 };
    for (int round = 0; round < kWarmUp + plan.frames; round++) {
        double wall[kBenchFrameKinds], cpu[kBenchFrameKinds];
        for (int k = 0; k < kBenchFrameKinds; k++) {
            const BenchFrame kind = (BenchFrame)((k + round) % kBenchFrameKinds);
            const double start = Bench_WallMs(), cpuStart = Bench_CpuMs();
            _Bench_DrawFrame(kind, width, height, plan);
            glFinish();
            wall[kind] = Bench_WallMs() - start;
            cpu[kind] = Bench_CpuMs() - cpuStart;
        }
        if (round < kWarmUp) continue;
        for (int k = 0; k < kBenchFrameKinds; k++) {
            ms[k].push_back(wall[k]);
            cpuMs[k].push_back(cpu[k]);
        }
        costs.push_back(wall[BenchOpen] - wall[BenchClosed]);
        cpuCosts.push_back(cpu[BenchOpen] - cpu[BenchClosed]);
    }
    for (int k = 0; k < kBenchFrameKinds; k++)
        _Bench_Print(kBenchFrameNames[k], ms[k], cpuMs[k], floor);
    const double cost = Bench_Percentile(costs, 0.5), cpuCost = Bench_Percentile(cpuCosts, 0.5);
    printf("  %-22s median %6.2f ms             (processor %6.2f ms)"
           "  x fill floor %5.2f  (processor %5.2f)\n",
           "the view's cost", cost, cpuCost, cost / floor.ms, cpuCost / floor.cpuMs);

    // The layout alone, worked out as often.
    const double start = Bench_WallMs();
    for (int i = 0; i < plan.frames; i++) TrackView_Layout(width, height, plan.track, plan.row, 0);
    printf("  %-22s %6.3f ms a frame\n", "of which the layout",
           (Bench_WallMs() - start) / plan.frames);
    return !plan.pngDir || _Bench_WritePictures(width, height, plan);
}

int main(int argc, char** argv) {
    BenchPlan plan;
    if (!_Bench_Parse(argc, argv, &plan)) return 2;

    const char* problem = nullptr;
    if (!Host_OpenOffscreen(640, 480, &problem)) {
        fprintf(stderr, "track_view_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    // The show played up to the row, then held there: every frame the same.
    Host_StartOnFrameClock(60.0);
    while (Rocket_GetRow() < plan.row - 1.0) Host_Update();
    Host_HoldAtRow(plan.row);
    printf("GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));

    for (const auto& size : plan.sizes)
        if (!_Bench_Run(size.first, size.second, plan)) return 1;
    return 0;
}
