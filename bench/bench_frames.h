// bench_frames: what the frame benchmarks share: processor time, percentiles
// and the fill floor of the current framebuffer.
//
// Frame times say little across machines and runs, so a benchmark measures
// the fill floor first, in the same run: a frame that clears the whole
// framebuffer (colour, depth, stencil) and shades every pixel of the current
// viewport once, one quad with a colour per corner and the depth test on, as
// the city's walls are drawn. It is what a perfect renderer of the picture
// would cost on this renderer; times are then given as multiples of it.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

// The largest side a frame benchmark draws, as the capture's largest
// picture: far past what the show ever draws, short of asking the renderer
// for gigabytes.
const int kBenchMostSide = 8192;

// A frame size "WxH" of 16 to kBenchMostSide pixels a side, the whole text.
static inline bool Bench_Size(const char* text, std::pair<int, int>* size) {
    int w = 0, h = 0;
    char tail = 0;
    if (sscanf(text, "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 16 || h < 16 || w > kBenchMostSide || h > kBenchMostSide) return false;
    *size = {w, h};
    return true;
}

// A whole number of least to most, the whole text.
static inline bool Bench_Int(const char* text, int least, int most, int* value) {
    char tail = 0;
    return sscanf(text, "%d%c", value, &tail) == 1 && *value >= least && *value <= most;
}

// The processor time of all the process's threads (the renderer's own
// included), in milliseconds: on a shared machine the wall time also holds
// the waits for a core, the processor time does not.
static inline double Bench_CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

static inline double Bench_WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value below which a share p (0 to 1) of v lies; 0 for none.
static inline double Bench_Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5));
    return v[i];
}

// The fill floor of the current framebuffer and viewport: the median wall
// and processor time of kBenchFillFloorFrames frames (after a few unmeasured
// ones). Leaves the matrices and the GL state as it found them.
struct BenchFillFloor {
    double ms, cpuMs;
};
enum { kBenchFillFloorFrames = 200, kBenchFillFloorWarmUp = 10 };

static inline BenchFillFloor Bench_FillFloor() {
    // The whole viewport in clip coordinates, a colour per corner, at a depth
    // the cleared depth buffer lets through.
    static const float corners[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
    static const float colors[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glColorPointer(3, GL_FLOAT, 0, colors);
    std::vector<double> times, cpuTimes;
    for (int i = 0; i < kBenchFillFloorWarmUp + kBenchFillFloorFrames; i++) {
        const double start = Bench_WallMs(), cpuStart = Bench_CpuMs();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDrawArrays(GL_QUADS, 0, 4);
        glFinish();
        if (i < kBenchFillFloorWarmUp) continue;
        times.push_back(Bench_WallMs() - start);
        cpuTimes.push_back(Bench_CpuMs() - cpuStart);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return {Bench_Percentile(times, 0.5), Bench_Percentile(cpuTimes, 0.5)};
}
