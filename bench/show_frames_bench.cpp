// show_frames_bench: the show's frame time, scene by scene.
//
//   build/bench/show_frames_bench [WxH...]
//
// Drives Demo::Update and Demo::Draw over the whole show at 60 updates a
// second (the sync clock and the update time stepped by 1/60 s, so every
// row of the show is visited as the real run visits it), finishing each
// frame with glFinish, offscreen at 640 x 480 and then at 1920 x 1080 (Mesa's
// software renderer on a machine without a GPU; no display server needed), or
// at the sizes given. Prints, for each scene (city, map, wireframe), the
// median, 99th percentile and worst time of Update plus Draw. The goal: every frame within 8 ms at
// 640 x 480.
#include "demo.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-offscreen.h"
#include "ruvo/ruvo-gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

static double showSeconds_ = 0.0;
static double _Bench_Clock() {
    return showSeconds_;
}
static float _Bench_Delta() {
    return 1.0f / 60.0f;
}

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

static bool _Bench_Framebuffer(int width, int height) {
    static int madeWidth = 0, madeHeight = 0;
    if (width == madeWidth && height == madeHeight) return true;
    if (!Offscreen_CreateFramebuffer(width, height)) return false;
    madeWidth = width;
    madeHeight = height;
    return true;
}

static void _Bench_Run(int width, int height) {
    if (!_Bench_Framebuffer(width, height)) {
        printf("%d x %d: no framebuffer of that size\n", width, height);
        return;
    }
    glViewport(0, 0, width, height);
    showSeconds_ = 0.0;
    // Restart the show's clock at row 0 for this pass.
    Rocket_SetRow(0);
    demo.currentScene = 1;
    // Wall time per frame, and the processor time of all the process's threads
    // (the renderer's own included): on a shared machine the wall time also
    // holds the waits for a core, the processor time does not.
    std::vector<double> times[3], cpuTimes[3];
    // The slowest frames and the rows they drew, to say where time goes.
    struct Slow {
        double ms, row;
    };
    std::vector<Slow> slowest;
    int frames = 0;
    while (!demo.WantQuit()) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = _Bench_CpuMs();
        demo.Update();
        demo.Draw();
        glFinish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpuMs = _Bench_CpuMs() - cpuStart;
        const int scene = demo.currentScene;
        const int kind = scene == 1 ? 0 : scene == 0 ? 1 : scene == 2 ? 2 : -1;
        if (kind >= 0) {
            times[kind].push_back(ms);
            cpuTimes[kind].push_back(cpuMs);
        }
        slowest.push_back({ms, Rocket_GetRow()});
        showSeconds_ += 1.0 / 60.0;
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
    std::sort(slowest.begin(), slowest.end(), [](Slow a, Slow b) { return a.ms > b.ms; });
    printf("  slowest:");
    for (size_t i = 0; i < slowest.size() && i < 8; i++)
        printf(" %.1f ms at row %.0f%s", slowest[i].ms, slowest[i].row, i < 7 ? "," : "\n");
}

int main(int argc, char** argv) {
    const char* problem = nullptr;
    if (!Offscreen_CreateContext(&problem)) {
        fprintf(stderr, "show_frames_bench: no offscreen GL: %s\n", problem);
        return 1;
    }
    // The show initialises with its picture there to draw in, as in its window.
    _Bench_Framebuffer(640, 480);
    glViewport(0, 0, 640, 480);
    ruvo_InitOrthoProjection();
    Rocket_SetClock(_Bench_Clock);
    Demo_SetDeltaTimeSource(_Bench_Delta);
    demo.Init();
    printf("GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    if (argc < 2) {
        _Bench_Run(640, 480);
        _Bench_Run(1920, 1080);
    }
    for (int i = 1; i < argc; i++) {
        int w, h;
        if (sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) _Bench_Run(w, h);
    }
    return 0;
}
