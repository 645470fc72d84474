// show_clock_bench: the show clock against the music's raw position, read as
// frames read them.
//
//   cd build && ./bench/show_clock_bench [seconds] [music.ogg]
//
// Plays the show's music (default assets/radio_tekno.ogg) through the sync
// controller on OpenAL Soft's null output (ALSOFT_DRIVERS=null unless the
// environment says otherwise) for the given time (default 30 s; 1 s to the
// music's length, anything else refused with status 2),
// and updates the row every 16.7 ms with a jitter of +-3 ms, as frames come.
// A second thread polls the source's position every 0.2 ms and records the
// moments it steps (OpenAL moves the position once per mixing period, 1024
// samples). The music's position at any moment is taken on the device's
// clock: the mixer's thread may move the position late, never early (on the
// null output the steps come up to about 15 ms late), so the earliest steps within a
// second either side draw the line; the difference at the end is also given
// against the line the steps scatter about (their mean). Prints, for the show
// clock (Rocket_GetRow) and for the raw position (Rocket_GetTime, the
// position the frame read) side by side:
// - frames whose row equals the previous frame's;
// - each frame's advance against the ideal, the wall time since the previous
//   frame times the rows per second: worst and 99th percentile deviation, in
//   milliseconds of show time;
// - the clock minus the music's position: at the end, and the worst and 99th
//   percentile over the run from a second after the music's first step on.
// Goals for the show clock: 0 repeated rows, 99th percentile deviation under
// 1 ms, end difference under 5 ms.
#include "show_time.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-music.h"
#include "ruvo/pc-platform.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An hour: no music of a show is longer, and the tables stay small.
const double kMostSeconds = 3600.0;
const double kRowRate = ShowTime_RowsPerSecond();

double _Now() {
    return Platform_GetClockSeconds();
}

void _SleepUntil(double when) {
    timespec t;
    t.tv_sec = (time_t)when;
    t.tv_nsec = (long)((when - (double)t.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

struct Step {
    double at;       // clock reading when the poller saw the new position
    double position; // seconds
};

// Polls the position every 0.2 ms until told to stop; keeps each change.
void _Poll(ALuint source, std::atomic<bool>* stop, std::vector<Step>* steps) {
    float last = -1.0f;
    while (!stop->load()) {
        ALfloat position = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &position);
        const double at = _Now();
        if (position != last) steps->push_back({at, (double)position});
        last = position;
        _SleepUntil(at + 0.0002);
    }
}

// The music's position at `at` on the device's clock: OpenAL Soft moves the
// position when its mixer thread runs, which may be late (up to about 15 ms on
// the null output), never early; so the steps that came on time, the
// earliest ones within a second either side, draw the device's clock, and the
// position goes on from them at one second a second.
double _Truth(const std::vector<Step>& steps, double at) {
    double lead = -HUGE_VAL;
    for (auto s = std::lower_bound(steps.begin() + 1, steps.end(), at - 1.0,
                                   [](const Step&s, double t) { return s.at < t; });
         s != steps.end() && s->at <= at + 1.0; ++s)
        lead = std::max(lead, s->position - s->at);
    return at + lead;
}

// The same from the mean of all the steps within a second either side: the
// line the positions read scatter about.
double _MeanLine(const std::vector<Step>& steps, double at) {
    double sum = 0.0;
    int n = 0;
    for (auto s = std::lower_bound(steps.begin() + 1, steps.end(), at - 1.0,
                                   [](const Step&s, double t) { return s.at < t; });
         s != steps.end() && s->at <= at + 1.0; ++s, ++n)
        sum += s->position - s->at;
    return at + (n ? sum / n : 0.0);
}

double _Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5))];
}

struct Frame {
    double at;   // clock reading just before the update
    double row;  // show clock's row
    double raw;  // the raw position's row
    double lead; // the controller's estimate of the music's lead over the clock
};

struct Figures {
    int repeats;
    double worstDeviation, p99Deviation; // ms of show time
    double endDifference;                // ms, against the device's clock
    double worstDifference, p99Difference;
    double endMeanDifference; // ms, against the steps' mean line
};

Figures _Figures(const std::vector<Frame>& frames, const std::vector<Step>& steps,
                 double Frame::*row) {
    Figures f = {};
    std::vector<double> deviations, differences;
    for (size_t i = 1; i < frames.size(); i++) {
        const Frame &a = frames[i - 1], &b = frames[i];
        f.repeats += b.*row == a.*row;
        const double advance = (b.*row - a.*row) / kRowRate, ideal = b.at - a.at;
        deviations.push_back(std::fabs(advance - ideal) * 1e3);
    }
    // From a second after the music's first step on: the clock starts with
    // the position read, up to a period behind the device's clock, and
    // catches up in the first few tenths of a second.
    const double settled = (steps.size() > 1 ? steps[1].at : 0.0) + 1.0;
    for (const Frame& fr : frames)
        if (fr.at >= settled)
            differences.push_back(std::fabs(fr.*row / kRowRate - _Truth(steps, fr.at)) * 1e3);
    f.worstDeviation =
        deviations.empty() ? 0 : *std::max_element(deviations.begin(), deviations.end());
    f.p99Deviation = _Percentile(deviations, 0.99);
    const Frame& last = frames.back();
    f.endDifference = (last.*row / kRowRate - _Truth(steps, last.at)) * 1e3;
    f.endMeanDifference = (last.*row / kRowRate - _MeanLine(steps, last.at)) * 1e3;
    f.worstDifference =
        differences.empty() ? 0 : *std::max_element(differences.begin(), differences.end());
    f.p99Difference = _Percentile(differences, 0.99);
    return f;
}

// The music's length from its decoded buffer.
double _MusicSeconds(const Music* music) {
    ALint size = 0, frequency = 0, channels = 0, bits = 0;
    alGetBufferi(music->buffer, AL_SIZE, &size);
    alGetBufferi(music->buffer, AL_FREQUENCY, &frequency);
    alGetBufferi(music->buffer, AL_CHANNELS, &channels);
    alGetBufferi(music->buffer, AL_BITS, &bits);
    if (frequency <= 0 || channels <= 0 || bits < 8) return 0.0;
    return (double)size / ((double)frequency * channels * (bits / 8));
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 30.0;
    if (argc > 1) {
        char* end = nullptr;
        seconds = strtod(argv[1], &end);
        if (end == argv[1] || *end || !(seconds >= 1.0 && seconds <= kMostSeconds)) {
            fprintf(stderr, "show_clock_bench: seconds: a number from 1 to %.0f, not \"%s\"\n",
                    kMostSeconds, argv[1]);
            return 2;
        }
    }
    const char* path = argc > 2 ? argv[2] : "assets/radio_tekno.ogg";
    setenv("ALSOFT_DRIVERS", "null", 0);

    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        fprintf(stderr, "show_clock_bench: no OpenAL device\n");
        return 1;
    }
    // The loader's "Ogg file loaded ok" stays out of the table.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    Music* music = Music_LoadOgg(path);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
    if (!music) {
        fprintf(stderr, "show_clock_bench: cannot load %s (run from the build directory)\n", path);
        return 1;
    }
    // Past the music's end the clock stands still: the bench would only wait.
    const double musicSeconds = _MusicSeconds(music);
    if (seconds > musicSeconds) {
        fprintf(stderr, "show_clock_bench: %g s is longer than the music (%.1f s)\n", seconds,
                musicSeconds);
        return 2;
    }
    ALint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    printf("show_clock_bench: %s for %.0f s on \"%s\" at %d Hz, frames every 16.7 +- 3 ms\n", path,
           seconds, alcGetString(device, ALC_DEVICE_SPECIFIER), frequency);

    std::atomic<bool> stop(false);
    std::vector<Step> steps;
    steps.reserve((size_t)(seconds * 100) + 1000);
    std::vector<Frame> frames;
    frames.reserve((size_t)(seconds * 80) + 100);
    std::mt19937 random(16700);
    std::uniform_real_distribution<double> jitter(-0.003, 0.003);

    Rocket_Init(music, (float)kShowBeatsPerMinute, kShowRowsPerBeat);
    std::thread poller(_Poll, music->source, &stop, &steps);
    Rocket_StartSync();
    const double start = _Now();
    double next = start;
    while (next - start < seconds) {
        next += 0.0167 + jitter(random);
        _SleepUntil(next);
        const double at = _Now();
        Rocket_UpdateRow();
        frames.push_back({at, Rocket_GetRow(), (double)Rocket_GetTime() * kRowRate,
                          _Rocket_GetSingleton()->musicLead});
    }
    // The step after the last frame closes the line around it.
    _SleepUntil(_Now() + 0.1);
    stop = true;
    poller.join();
    if (steps.size() < 3 || frames.size() < 3) {
        fprintf(stderr, "show_clock_bench: the music did not play\n");
        return 1;
    }
    std::vector<double> periods, lateness;
    for (size_t i = 2; i < steps.size(); i++) {
        periods.push_back(steps[i].position - steps[i - 1].position);
        lateness.push_back((_Truth(steps, steps[i].at) - steps[i].position) * 1e3);
    }

    const Figures show = _Figures(frames, steps, &Frame::row);
    const Figures raw = _Figures(frames, steps, &Frame::raw);
    printf("%zu frames; %zu position steps of %.2f ms (median), late against the device's clock\n"
           "by %.2f ms (median), %.2f ms (99th percentile)\n\n",
           frames.size(), steps.size(), _Percentile(periods, 0.5) * 1e3, _Percentile(lateness, 0.5),
           _Percentile(lateness, 0.99));
    printf("%-50s %12s %12s %10s\n", "", "show clock", "raw", "goal");
    printf("%-50s %12d %12d %10s\n", "frames repeating the previous row", show.repeats, raw.repeats,
           "0");
    printf("%-50s %12.3f %12.3f %10s\n", "advance - ideal, 99th percentile (ms)", show.p99Deviation,
           raw.p99Deviation, "< 1");
    printf("%-50s %12.3f %12.3f %10s\n", "advance - ideal, worst (ms)", show.worstDeviation,
           raw.worstDeviation, "");
    printf("%-50s %+12.3f %+12.3f %10s\n", "clock - music at the end (ms)", show.endDifference,
           raw.endDifference, "|x| < 5");
    printf("%-50s %+12.3f %+12.3f %10s\n", "  the same against the steps' mean line (ms)",
           show.endMeanDifference, raw.endMeanDifference, "");
    printf("%-50s %12.3f %12.3f %10s\n", "|clock - music| after 1 s, 99th percentile (ms)",
           show.p99Difference, raw.p99Difference, "");
    printf("%-50s %12.3f %12.3f %10s\n", "|clock - music| after 1 s, worst (ms)",
           show.worstDifference, raw.worstDifference, "");
    const bool met =
        show.repeats == 0 && show.p99Deviation < 1.0 && std::fabs(show.endDifference) < 5.0;
    printf("\ngoals %s\n", met ? "met" : "NOT met");
    // SHOW_CLOCK_DUMP=path: every step and frame, for a closer look.
    if (const char* dump = getenv("SHOW_CLOCK_DUMP")) {
        if (FILE* f = fopen(dump, "w")) {
            for (const Step& s : steps) fprintf(f, "S %.6f %.6f\n", s.at, s.position);
            for (const Frame& fr : frames)
                fprintf(f, "F %.6f %.6f %.6f %.6f\n", fr.at, fr.row / kRowRate, fr.raw / kRowRate,
                        fr.lead);
            fclose(f);
        }
    }

    Rocket_Disconnect();
    Music_Stop(music);
    Music_DeleteData(music);
    free(music);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}
