// track_view_bench: what the workbench's track view costs a frame.
//
//   build/bench/track_view_bench [--track NAME] [--row ROW] [--frames N]
//                                [--grid] [--png DIR] [WxH...]
//
// Offscreen (Mesa's software renderer, no display server needed), at
// 640 x 480, 1280 x 720 and 1920 x 1080 or at the sizes given, with the show
// standing at one row (target:text_length at row 470 unless given: a
// busy passage, a key every few rows): first the
// size's fill floor (bench_frames.h), then N rounds (300 unless given) of
// the show's frame drawn with the view closed (the picture letterboxed, as
// the workbench draws it) and open (the picture at the left, the view's
// layout worked out and drawn beside it), the view drawn in a few batched
// draws as the workbench draws it and, for comparison, one draw a shape (its
// batch in immediate mode: the drawing before the batch), each finished with
// glFinish. The frames of a round are drawn one after the other, their order
// turning from round to round, so that the load of a shared machine falls on
// all alike. Prints the median and 90th percentile of each, in milliseconds
// and as multiples of the fill floor, the draws a frame, and the view's cost
// each way: the median of the rounds' differences, open less closed.
//
// --grid lays the view out as the workbench's grid across the window, the
// picture in a corner. --png DIR writes, for each size, DIR/track_view_WxH.png (the view alone on
// black, batched: the picture to compare byte for byte),
// DIR/track_view_WxH_immediate.png (the same one draw a shape; the run says
// how many pixels differ) and DIR/track_view_WxH_frame.png (the whole frame
// with the view open). Sizes are 16 to 8192 pixels a side; anything else on
// the command line is refused with status 2 before the first frame.
#include "bench_frames.h"
#include "demo.h"
#include "host.h"
#include "track_table.h"
#include "track_view.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-batch2d.h"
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

static const int kMostFrames = 100000;

struct BenchPlan {
    int track = -1;
    int row = 470;
    int frames = 300;
    bool grid = false;
    const char* pngDir = nullptr;
    std::vector<std::pair<int, int>> sizes;
};

// The ways a frame is drawn in a round, and the view's batch for each.
enum BenchFrame { BenchClosed, BenchOpen, BenchOpenImmediate, kBenchFrameKinds };
static const char* const kBenchFrameNames[kBenchFrameKinds] = {"view closed", "view open",
                                                               "view open, a draw a shape"};
static Batch2D* batches_[kBenchFrameKinds];

static bool _Bench_Parse(int argc, char** argv, BenchPlan* plan) {
    const char* trackName = "target:text_length";
    for (int i = 1; i < argc; i++) {
        std::pair<int, int> size;
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--track") == 0 && hasValue) {
            trackName = argv[++i];
        } else if (strcmp(argv[i], "--row") == 0 && hasValue) {
            if (!Bench_Int(argv[++i], 0, (int)Demo_EndRow(), &plan->row)) {
                fprintf(stderr, "track_view_bench: --row 0 to %d: %s\n", (int)Demo_EndRow(),
                        argv[i]);
                return false;
            }
        } else if (strcmp(argv[i], "--frames") == 0 && hasValue) {
            if (!Bench_Int(argv[++i], 1, kMostFrames, &plan->frames)) {
                fprintf(stderr, "track_view_bench: --frames 1 to %d: %s\n", kMostFrames, argv[i]);
                return false;
            }
        } else if (strcmp(argv[i], "--grid") == 0) {
            plan->grid = true;
        } else if (strcmp(argv[i], "--png") == 0 && hasValue) {
            plan->pngDir = argv[++i];
        } else if (Bench_Size(argv[i], &size)) {
            plan->sizes.push_back(size);
        } else {
            fprintf(stderr,
                    "track_view_bench: not WxH (16 to %d pixels a side), --track NAME, --row ROW, "
                    "--frames N, --grid or --png DIR: %s\n",
                    kBenchMostSide, argv[i]);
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
static void _Bench_DrawView(BenchFrame kind, const TrackViewLayout& layout, const BenchPlan& plan) {
    GLint picture[4];
    glGetIntegerv(GL_VIEWPORT, picture);
    TrackView_Draw(layout, *kTrackTable[plan.track].track, plan.row, batches_[kind]);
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
    const TrackViewLayout layout =
        TrackView_Layout(width, height, plan.track, plan.row, 0, plan.grid);
    glViewport(layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height);
    Host_Draw();
    _Bench_DrawView(kind, layout, plan);
}

static bool _Bench_WritePNG(const std::string& path, int width, int height,
                            std::vector<uint8_t>* read = nullptr) {
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (read) *read = pixels;
    char reason[256];
    if (!PNG_WriteFile(path.c_str(), pixels.data(), width, height, 4, PNGRows_BottomFirst, reason,
                       sizeof reason)) {
        fprintf(stderr, "track_view_bench: %s\n", reason);
        return false;
    }
    printf("  wrote %s\n", path.c_str());
    return true;
}

// The view alone on black, batched and a draw a shape, then the whole frame
// with the view open.
static bool _Bench_WritePictures(int width, int height, const BenchPlan& plan) {
    const std::string stem = std::string(plan.pngDir) + "/track_view_" + std::to_string(width) +
                             "x" + std::to_string(height);
    std::vector<uint8_t> pictures[2];
    for (int i = 0; i < 2; i++) {
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        _Bench_DrawView(i == 0 ? BenchOpen : BenchOpenImmediate,
                        TrackView_Layout(width, height, plan.track, plan.row, 0, plan.grid), plan);
        if (!_Bench_WritePNG(stem + (i == 0 ? ".png" : "_immediate.png"), width, height,
                             &pictures[i]))
            return false;
    }
    size_t differ = 0;
    for (size_t p = 0; p < pictures[0].size(); p += 4)
        differ += memcmp(&pictures[0][p], &pictures[1][p], 4) != 0;
    printf("  %-32s %zu pixels differ\n", "batched and a draw a shape", differ);
    _Bench_DrawFrame(BenchOpen, width, height, plan);
    return _Bench_WritePNG(stem + "_frame.png", width, height);
}

static void _Bench_Print(const char* name, const std::vector<double>& ms,
                         const std::vector<double>& cpuMs, const BenchFillFloor& floor,
                         bool p90 = true) {
    const double median = Bench_Percentile(ms, 0.5), cpuMedian = Bench_Percentile(cpuMs, 0.5);
    printf("  %-32s median %6.2f ms", name, median);
    if (p90)
        printf("  p90 %6.2f ms", Bench_Percentile(ms, 0.9));
    else
        printf("%15s", "");
    printf("  (processor %6.2f ms)  x fill floor %5.2f  (processor %5.2f)\n", cpuMedian,
           median / floor.ms, cpuMedian / floor.cpuMs);
}

static bool _Bench_Run(int width, int height, const BenchPlan& plan) {
    if (!Host_ResizeOffscreen(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return true;
    }
    const BenchFillFloor floor = Bench_FillFloor();
    const TrackViewLayout layout =
        TrackView_Layout(width, height, plan.track, plan.row, 0, plan.grid);
    printf("%d x %d, %d rounds, %s at row %d: the view %s, %zu columns, %zu lines\n", width, height,
           plan.frames, kTrackTable[plan.track].name, plan.row,
           layout.grid      ? "across the window"
           : layout.overlay ? "over the picture"
                            : "beside the picture",
           layout.columns.size(), layout.lines.size());
    _Bench_Print("fill floor", {floor.ms}, {floor.cpuMs}, floor, false);

    // Each frame's times, and the view's cost each way (open less closed).
    std::vector<double> ms[kBenchFrameKinds], cpuMs[kBenchFrameKinds];
    std::vector<double> costs[kBenchFrameKinds], cpuCosts[kBenchFrameKinds];
    int draws[kBenchFrameKinds] = {0, 0, 0};
    enum { kWarmUp = 5 };
    for (int round = 0; round < kWarmUp + plan.frames; round++) {
        double wall[kBenchFrameKinds], cpu[kBenchFrameKinds];
        for (int k = 0; k < kBenchFrameKinds; k++) {
            const BenchFrame kind = (BenchFrame)((k + round) % kBenchFrameKinds);
            if (batches_[kind]) Batch2D_ResetDraws(batches_[kind]);
            const double start = Bench_WallMs(), cpuStart = Bench_CpuMs();
            _Bench_DrawFrame(kind, width, height, plan);
            glFinish();
            wall[kind] = Bench_WallMs() - start;
            cpu[kind] = Bench_CpuMs() - cpuStart;
            if (batches_[kind]) draws[kind] = batches_[kind]->draws;
        }
        if (round < kWarmUp) continue;
        for (int k = 0; k < kBenchFrameKinds; k++) {
            ms[k].push_back(wall[k]);
            cpuMs[k].push_back(cpu[k]);
            costs[k].push_back(wall[k] - wall[BenchClosed]);
            cpuCosts[k].push_back(cpu[k] - cpu[BenchClosed]);
        }
    }
    for (int k = 0; k < kBenchFrameKinds; k++) {
        _Bench_Print(kBenchFrameNames[k], ms[k], cpuMs[k], floor);
        if (k != BenchClosed) printf("  %-32s %d draws a frame\n", "", draws[k]);
    }
    for (int k = BenchOpen; k < kBenchFrameKinds; k++) {
        const std::string name =
            std::string("the view's cost") + (k == BenchOpen ? ", batched" : ", a draw a shape");
        _Bench_Print(name.c_str(), costs[k], cpuCosts[k], floor);
    }

    // The layout alone, worked out as often.
    const double start = Bench_WallMs();
    for (int i = 0; i < plan.frames; i++)
        TrackView_Layout(width, height, plan.track, plan.row, 0, plan.grid);
    printf("  %-32s %6.3f ms a frame\n", "of which the layout",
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
    enum { kBatchVertices = 16384 };
    batches_[BenchOpen] = Batch2D_Create(kBatchVertices, Font_GetDebugFont());
    batches_[BenchOpenImmediate] = Batch2D_Create(kBatchVertices, Font_GetDebugFont());
    Batch2D_SetMode(batches_[BenchOpenImmediate], Batch2DImmediate);

    for (const auto& size : plan.sizes)
        if (!_Bench_Run(size.first, size.second, plan)) return 1;
    return 0;
}
