// How long Music_LoadOgg takes to decode the show's music into OpenAL, against
// the reference decoder oggdec (vorbis-tools) decoding the same file to
// /dev/null in the same run, and the ratio of the two. Loading lies on the
// path to the show's first frame; the goal is a ratio of at most 1.1.
//
// Run from the build tree: ./music_load_bench [benchmark flags] [file.ogg]
// (default assets/radio_tekno.ogg). Audio goes to OpenAL Soft's null output
// unless ALSOFT_DRIVERS says otherwise.
#include "ruvo/pc-music.h"
#include "ruvo/ruvo-log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <algorithm>
#include <map>
#include <vector>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

extern char** environ;

static std::string musicPath_ = "assets/radio_tekno.ogg";

// Sends standard output to /dev/null while alive (the loader's "Ogg file
// loaded ok" line would otherwise break up the table).
class QuietStdout {
  public:
    QuietStdout() {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

static void _SilentLog(const char*, void*) {}

static double _ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
static double _WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
static double _Seconds(const timeval& t) {
    return (double)t.tv_sec + (double)t.tv_usec * 1e-6;
}

// Each benchmark's iteration time is processor time (user and system): this
// machine is shared, and wall time mostly measures whose turn it was. The
// loader's time is that of the calling thread, OpenAL's upload included and
// its mixing thread left out; oggdec's is the child process's whole time, its
// start-up included. Wall time per iteration is reported as a counter.
static void BM_MusicLoadOgg(benchmark::State& state) {
    QuietStdout quiet;
    double wall = 0.0;
    for (auto _ : state) {
        double cpu0 = _ThreadSeconds(), wall0 = _WallSeconds();
        Music* music = Music_LoadOgg(musicPath_.c_str());
        state.SetIterationTime(_ThreadSeconds() - cpu0);
        wall += _WallSeconds() - wall0;
        if (!music) {
            state.SkipWithError("Music_LoadOgg failed");
            break;
        }
        Music_DeleteData(music);
        free(music);
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3, benchmark::Counter::kAvgIterations);
}

static void BM_OggdecToDevNull(benchmark::State& state) {
    const char* argv[] = {"oggdec", "-Q", "-o", "/dev/null", musicPath_.c_str(), nullptr};
    double wall = 0.0;
    for (auto _ : state) {
        double wall0 = _WallSeconds();
        pid_t pid;
        if (posix_spawnp(&pid, "oggdec", nullptr, nullptr, (char* const*)argv, environ) != 0) {
            state.SkipWithError("oggdec not found (Debian package vorbis-tools)");
            break;
        }
        int status = 0;
        rusage usage = {};
        wait4(pid, &status, 0, &usage);
        wall += _WallSeconds() - wall0;
        state.SetIterationTime(_Seconds(usage.ru_utime) + _Seconds(usage.ru_stime));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("oggdec failed");
            break;
        }
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3, benchmark::Counter::kAvgIterations);
}

// Repetitions of one iteration each, the two benchmarks' repetitions
// interleaved in random order (see main), so that both see the same share of
// a busy machine; the minimum is the least disturbed figure.
static double _Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
static void _Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(12)
        ->ComputeStatistics("min", _Min)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_MusicLoadOgg)->Apply(_Configure);
BENCHMARK(BM_OggdecToDevNull)->Apply(_Configure);

// The console table, remembering each benchmark's minimum and median
// processor time and its median wall time.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double min, median, wall;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate) continue;
            Times& t = times[run.run_name.function_name];
            double seconds = run.real_accumulated_time / (double)run.iterations;
            if (run.aggregate_name == "min") t.min = seconds;
            if (run.aggregate_name == "median") {
                t.median = seconds;
                auto wall = run.counters.find("wall_ms");
                if (wall != run.counters.end()) t.wall = wall->second.value / 1e3;
            }
        }
    }
    std::map<std::string, Times> times;
};

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (argc > 1) musicPath_ = argv[1];
    if (FILE* file = fopen(musicPath_.c_str(), "rb")) {
        fclose(file);
    } else {
        fprintf(stderr, "No music at %s (run from the build tree, or name an .ogg file)\n",
                musicPath_.c_str());
        return 1;
    }

    // The show loads its music once, into fresh memory that page-faults on
    // first touch. A fixed mmap threshold stops glibc from serving later
    // iterations' big blocks from memory an earlier one already touched, so
    // every iteration pays what the show pays.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    setenv("ALSOFT_DRIVERS", "null", 0);
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        fprintf(stderr, "No OpenAL device\n");
        return 1;
    }
    Log_SetSink(_SilentLog, nullptr);

    printf("Music: %s\n", musicPath_.c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto load = reporter.times.find("BM_MusicLoadOgg");
    auto oggdec = reporter.times.find("BM_OggdecToDevNull");
    if (load != reporter.times.end() && oggdec != reporter.times.end()) {
        const RatioReporter::Times& a = load->second;
        const RatioReporter::Times& b = oggdec->second;
        printf("processor time, minimum: Music_LoadOgg %.1f ms, oggdec %.1f ms, ratio %.3f "
               "(goal: at most 1.1)\n",
               a.min * 1e3, b.min * 1e3, a.min / b.min);
        printf("processor time, median:  Music_LoadOgg %.1f ms, oggdec %.1f ms, ratio %.3f\n",
               a.median * 1e3, b.median * 1e3, a.median / b.median);
        printf("wall time, median:       Music_LoadOgg %.1f ms, oggdec %.1f ms, ratio %.3f\n",
               a.wall * 1e3, b.wall * 1e3, a.wall / b.wall);
    }

    Log_SetSink(nullptr, nullptr);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}
