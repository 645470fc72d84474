// show_frames_bench: the show's frame time, scene by scene.
//
//   build/bench/show_frames_bench [--rows FIRST-LAST] [WxH...]
//
// Runs the show's loop through its host on the frame clock at 60 frames a
// second (every row of the show visited as the live run visits it), one
// update and one draw a frame, finishing each frame with glFinish, offscreen
// at 640 x 480 and then at 1920 x 1080 (Mesa's software renderer on a machine
// without a GPU; no display server needed), or at the sizes given. The picture
// is letterboxed in the frame as the full-screen window letterboxes it (at
// 1920 x 1080, 1440 x 1080 of picture).
//
// Frame times say little across machines and runs, so each size first
// measures its fill floor: a frame that clears the whole framebuffer (colour,
// depth, stencil) and shades every pixel of the picture once, one quad over
// the letterboxed viewport with a colour per corner and the depth test on, as
// the city's walls are drawn. It is what a perfect renderer of the picture
// would cost on this renderer. Then prints, for each scene (city, map,
// wireframe), the median, 99th percentile and worst time of update plus draw,
// in milliseconds and as multiples of the fill floor, and how many of the
// city's boxes its frames drew. --rows times only the frames of those rows
// (the others are updated, not drawn), for a quick look at one passage.
// Sizes are 16 to 8192 pixels a side; anything else on the command line is
// refused with status 2 before the first frame.
#include "bench_frames.h"
#include "demo.h"
#include "demo_city.h"
#include "host.h"

#include "rocket/ruvo-rocket.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

static double firstRow_ = 0.0, lastRow_ = 1e9;

static void _Bench_Run(int width, int height) {
    if (!Host_ResizeOffscreen(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return;
    }
    const BenchFillFloor floor = Bench_FillFloor();
    Host_Rewind();
    // Wall time per frame, and the processor time of all the process's threads
    // (the renderer's own included): on a shared machine the wall time also
    // holds the waits for a core, the processor time does not.
    std::vector<double> times[3], cpuTimes[3], boxes;
    // The slowest frames and the rows they drew, to say where time goes.
    struct Slow {
        double ms, row;
    };
    std::vector<Slow> slowest;
    int frames = 0;
    // Up to the show's end: the frame of the first update at or past its end
    // row is the last one drawn.
    const double endRow = Demo_EndRow();
    while (Rocket_GetRow() < endRow) {
        if (Rocket_GetRow() < firstRow_ - 1.0) {
            Host_Update();
            continue;
        }
        if (Rocket_GetRow() > lastRow_) break;
        const double start = Bench_WallMs(), cpuStart = Bench_CpuMs();
        Host_Update();
        Host_Draw();
        glFinish();
        const double ms = Bench_WallMs() - start;
        const double cpuMs = Bench_CpuMs() - cpuStart;
        const int scene = demo.currentScene;
        const int kind = scene == DemoSceneCity   ? 0
                         : scene == DemoSceneMap  ? 1
                         : scene == DemoSceneWire ? 2
                                                  : -1;
        if (kind >= 0) {
            times[kind].push_back(ms);
            cpuTimes[kind].push_back(cpuMs);
        }
        if (kind == 0) boxes.push_back(City_BoxesDrawn());
        slowest.push_back({ms, Rocket_GetRow()});
        frames++;
    }
    const char* names[3] = {"city", "map", "wireframe"};
    printf("%d x %d, %d frames:\n", width, height, frames);
    printf("  fill floor  median %6.2f ms  (processor %6.2f ms)\n", floor.ms, floor.cpuMs);
    for (int s = 0; s < 3; s++) {
        const double median = Bench_Percentile(times[s], 0.5);
        const double p99 = Bench_Percentile(times[s], 0.99);
        const double worst =
            times[s].empty() ? 0.0 : *std::max_element(times[s].begin(), times[s].end());
        const double cpuMedian = Bench_Percentile(cpuTimes[s], 0.5);
        const double cpuP99 = Bench_Percentile(cpuTimes[s], 0.99);
        printf("  %-9s %5zu frames  median %6.2f ms  p99 %6.2f ms  worst %6.2f ms"
               "  (processor: median %6.2f ms  p99 %6.2f ms)\n",
               names[s], times[s].size(), median, p99, worst, cpuMedian, cpuP99);
        printf("  %-9s x fill floor  median %5.2f  p99 %5.2f  worst %5.2f"
               "  (processor: median %5.2f  p99 %5.2f)\n",
               "", median / floor.ms, p99 / floor.ms, worst / floor.ms, cpuMedian / floor.cpuMs,
               cpuP99 / floor.cpuMs);
    }
    printf("  city boxes drawn (buildings and cars in view): median %.0f, most %.0f\n",
           Bench_Percentile(boxes, 0.5), Bench_Percentile(boxes, 1.0));
    std::sort(slowest.begin(), slowest.end(), [](Slow a, Slow b) { return a.ms > b.ms; });
    printf("  slowest:");
    for (size_t i = 0; i < slowest.size() && i < 8; i++)
        printf(" %.1f ms at row %.0f%s", slowest[i].ms, slowest[i].row, i < 7 ? "," : "\n");
}

int main(int argc, char** argv) {
    // Every argument is checked before the show starts: a size far past what
    // the show ever draws would ask the renderer for gigabytes.
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; i++) {
        std::pair<int, int> size;
        char tail = 0;
        if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%lf-%lf%c", &firstRow_, &lastRow_, &tail) != 2 ||
                !std::isfinite(firstRow_) || !std::isfinite(lastRow_) || lastRow_ < firstRow_) {
                fprintf(stderr, "show_frames_bench: --rows FIRST-LAST, as 400-600: %s\n", argv[i]);
                return 2;
            }
        } else if (Bench_Size(argv[i], &size)) {
            sizes.push_back(size);
        } else {
            fprintf(stderr, "show_frames_bench: not WxH (16 to %d pixels a side) or --rows: %s\n",
                    kBenchMostSide, argv[i]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {{640, 480}, {1920, 1080}};

    // The show starts with its picture there to draw in, as in its window.
    const char* problem = nullptr;
    if (!Host_OpenOffscreen(640, 480, &problem)) {
        fprintf(stderr, "show_frames_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    Host_StartOnFrameClock(60.0);
    printf("GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));

    for (const auto& size : sizes) _Bench_Run(size.first, size.second);
    return 0;
}
