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
// 1920 x 1080, 1440 x 1080 of picture). Prints, for each scene (city, map,
// wireframe), the median, 99th percentile and worst time of update plus draw,
// and how many of the city's boxes its frames drew.
// The goal: every frame within 8 ms at 640 x 480. --rows times only the
// frames of those rows (the others are updated, not drawn), for a quick look
// at one passage.
#include "demo.h"
#include "demo_city.h"
#include "host.h"

#include "rocket/ruvo-rocket.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

static double _Bench_CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

static double _Bench_Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5));
    return v[i];
}

static double firstRow_ = 0.0, lastRow_ = 1e9;

static void _Bench_Run(int width, int height) {
    if (!Host_ResizeOffscreen(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return;
    }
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
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = _Bench_CpuMs();
        Host_Update();
        Host_Draw();
        glFinish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpuMs = _Bench_CpuMs() - cpuStart;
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
    for (int s = 0; s < 3; s++) {
        printf("  %-9s %5zu frames  median %6.2f ms  p99 %6.2f ms  worst %6.2f ms"
               "  (processor: median %6.2f ms  p99 %6.2f ms)\n",
               names[s], times[s].size(), _Bench_Percentile(times[s], 0.5),
               _Bench_Percentile(times[s], 0.99),
               times[s].empty() ? 0.0 : *std::max_element(times[s].begin(), times[s].end()),
               _Bench_Percentile(cpuTimes[s], 0.5), _Bench_Percentile(cpuTimes[s], 0.99));
    }
    printf("  city boxes drawn (buildings and cars in view): median %.0f, most %.0f\n",
           _Bench_Percentile(boxes, 0.5), _Bench_Percentile(boxes, 1.0));
    std::sort(slowest.begin(), slowest.end(), [](Slow a, Slow b) { return a.ms > b.ms; });
    printf("  slowest:");
    for (size_t i = 0; i < slowest.size() && i < 8; i++)
        printf(" %.1f ms at row %.0f%s", slowest[i].ms, slowest[i].row, i < 7 ? "," : "\n");
}

int main(int argc, char** argv) {
    // The show starts with its picture there to draw in, as in its window.
    const char* problem = nullptr;
    if (!Host_OpenOffscreen(640, 480, &problem)) {
        fprintf(stderr, "show_frames_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    Host_StartOnFrameClock(60.0);
    printf("GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    int sizes = 0;
    for (int i = 1; i < argc; i++) {
        int w, h;
        if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            sscanf(argv[++i], "%lf-%lf", &firstRow_, &lastRow_);
        } else if (sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            _Bench_Run(w, h);
            sizes++;
        }
    }
    if (sizes == 0) {
        _Bench_Run(640, 480);
        _Bench_Run(1920, 1080);
    }
    return 0;
}
