// loudness: the music decoded again on a worker thread and measured per row
// in a low and a high band; see loudness.h.
#include "loudness.h"

#include "ruvo/pc-music.h"
#include "show_time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// One section of a filter, in transposed direct form II. Double precision:
// at 150 Hz of 44.1 kHz the poles sit close to 1, where floats lose the low end.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double Step(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// A second-order low- or high-pass section (the audio cookbook's) at `hz`
// with quality q.
Biquad _Loudness_Section(bool highPass, double hz, double q, int rate) {
    const double kTwoPi = 6.283185307179586;
    double w = kTwoPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    Biquad s;
    s.b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
    s.b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * c / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

// A fourth-order Butterworth filter as two sections, and the energy envelope
// of what it passes.
struct Band {
    Biquad first, second;
    double smoothing; // the one-pole's step toward each new squared sample
    double energy = 0.0;
    Band(bool highPass, double hz, double seconds, int rate)
        : first(_Loudness_Section(highPass, hz, 0.5411961, rate)),
          second(_Loudness_Section(highPass, hz, 1.3065630, rate)),
          smoothing(1.0 - std::exp(-1.0 / (seconds * rate))) {}
    double Step(double x) {
        double y = second.Step(first.Step(x));
        energy += smoothing * (y * y - energy);
        return energy;
    }
};

// Envelope time constants: a few periods of the low band's lowest notes,
// a few milliseconds for the high band's short hits.
const double kLowSmoothingSeconds = 0.010;
const double kHighSmoothingSeconds = 0.004;
// The worker's niceness (Linux gives each thread its own).
const int kWorkerNice = 10;
// Below this a band is silent, whatever its loudest row.
const double kSilenceDb = -80.0;

// The first frame of a row's span.
int64_t _Loudness_SpanStart(int row, int rate) {
    double seconds = ShowTime_SecondsAt(row) - kLoudnessLeadSeconds;
    return std::max<int64_t>(0, (int64_t)std::llround(seconds * rate));
}

// A band's rows in decibels: the envelope's peak over each row's span and its
// value where the span starts.
struct BandRows {
    std::vector<double> peak, start;
};

double _Loudness_Db(double energy) {
    return energy > 0.0 ? 10.0 * std::log10(energy) : -300.0;
}

// One band's figures: the level, decibels over the band's floor, and the hit,
// the rise within the row from where it started (or from the floor).
void _Loudness_Scale(const BandRows& band, std::vector<LoudnessRow>& rows,
                     float LoudnessRow::*level, float LoudnessRow::*hit) {
    double loudest = kSilenceDb;
    for (double p : band.peak) loudest = std::max(loudest, _Loudness_Db(p));
    double floor = std::max(loudest - kLoudnessRangeDb, kSilenceDb);
    for (size_t r = 0; r < rows.size(); ++r) {
        double peak = _Loudness_Db(band.peak[r]);
        double start = std::max(_Loudness_Db(band.start[r]), floor);
        double l = loudest > floor ? (peak - floor) / (loudest - floor) : 0.0;
        double h = (peak - start) / kLoudnessHitDb;
        rows[r].*level = (float)std::min(1.0, std::max(0.0, l));
        rows[r].*hit = (float)std::min(1.0, std::max(0.0, h));
    }
}

// The worker's record. The worker writes the figures, the reason and the
// times, then publishes them with the state (release); the frame loop reads
// them only after seeing the state (acquire). Start and Stop, on the frame
// loop's thread, are the only other writers, and only while no worker runs.
struct Analysis {
    std::thread worker;
    std::atomic<int> state{LoudnessIdle};
    std::atomic<bool> cancel{false};
    std::vector<LoudnessRow> rows;
    std::string reason;
    double decodeSeconds = 0.0, measureSeconds = 0.0;

    ~Analysis() { Stop(); }
    void Stop() {
        cancel.store(true);
        if (worker.joinable()) worker.join();
        cancel.store(false);
        rows.clear();
        reason.clear();
        decodeSeconds = measureSeconds = 0.0;
        state.store(LoudnessIdle);
    }
};
Analysis analysis_;

double _Loudness_Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void _Loudness_Work(std::string path) {
    // The strip can wait; the frame loop beside it cannot.
    setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), kWorkerNice);
    auto start = std::chrono::steady_clock::now();
    MusicPCM pcm;
    char reason[512];
    if (!Music_DecodeOgg(path.c_str(), &pcm, reason, sizeof reason, &analysis_.cancel)) {
        analysis_.reason = reason;
        analysis_.state.store(LoudnessFailed, std::memory_order_release);
        return;
    }
    analysis_.decodeSeconds = _Loudness_Since(start);
    start = std::chrono::steady_clock::now();
    analysis_.rows = Loudness_Measure(pcm.samples, pcm.frames, pcm.channels, pcm.rate);
    Music_FreePCM(&pcm);
    analysis_.measureSeconds = _Loudness_Since(start);
    if (analysis_.rows.empty()) {
        analysis_.reason = "\"" + path + "\" holds no sound";
        analysis_.state.store(LoudnessFailed, std::memory_order_release);
        return;
    }
    analysis_.state.store(LoudnessReady, std::memory_order_release);
}

} // namespace

std::vector<LoudnessRow> Loudness_Measure(const int16_t* samples, int64_t frames, int channels,
                                          int rate) {
    std::vector<LoudnessRow> rows;
    if (!samples || frames <= 0 || channels < 1 || rate <= 0) return rows;
    // The rows whose show time falls inside the music; the last few
    // milliseconds may belong to the span of the row after them.
    int rowCount = 0;
    while (std::llround(ShowTime_SecondsAt(rowCount) * rate) < frames) ++rowCount;
    BandRows lowRows{std::vector<double>(rowCount, 0.0), std::vector<double>(rowCount, 0.0)};
    BandRows highRows = lowRows;

    Band low(false, kLoudnessLowHz, kLowSmoothingSeconds, rate);
    Band high(true, kLoudnessHighHz, kHighSmoothingSeconds, rate);
    const double kScale = 1.0 / (32768.0 * channels);
    int row = 0;
    int64_t rowEnd = _Loudness_SpanStart(1, rate);
    for (int64_t i = 0; i < frames; ++i) {
        const int16_t* frame = samples + i * channels;
        double x = frame[0];
        if (channels > 1) x += frame[1];
        x *= kScale;
        double l = low.Step(x), h = high.Step(x);
        if (i >= rowEnd) {
            while (i >= rowEnd) rowEnd = _Loudness_SpanStart(++row + 1, rate);
            if (row >= rowCount) break;
            lowRows.start[row] = l;
            highRows.start[row] = h;
        }
        lowRows.peak[row] = std::max(lowRows.peak[row], l);
        highRows.peak[row] = std::max(highRows.peak[row], h);
    }
    rows.resize(rowCount);
    _Loudness_Scale(lowRows, rows, &LoudnessRow::low, &LoudnessRow::lowHit);
    _Loudness_Scale(highRows, rows, &LoudnessRow::high, &LoudnessRow::highHit);
    return rows;
}

void Loudness_Start(const char* path) {
    analysis_.Stop();
    analysis_.state.store(LoudnessWorking);
    // std::thread reports a thread it cannot start only by throwing; the
    // strip then says so instead of ending the workbench.
    try {
        analysis_.worker = std::thread(_Loudness_Work, std::string(path));
    } catch (const std::system_error& error) {
        analysis_.reason = std::string("cannot start the worker: ") + error.what();
        analysis_.state.store(LoudnessFailed);
    }
}

LoudnessState Loudness_State() {
    return (LoudnessState)analysis_.state.load(std::memory_order_acquire);
}

const char* Loudness_Reason() {
    return Loudness_State() == LoudnessFailed ? analysis_.reason.c_str() : "";
}

int Loudness_Rows() {
    return Loudness_State() == LoudnessReady ? (int)analysis_.rows.size() : 0;
}

bool Loudness_At(int row, float* low, float* high) {
    *low = *high = 0.0f;
    if (row < 0 || row >= Loudness_Rows()) return false;
    *low = analysis_.rows[row].low;
    *high = analysis_.rows[row].high;
    return true;
}

bool Loudness_HitAt(int row, float* low, float* high) {
    *low = *high = 0.0f;
    if (row < 0 || row >= Loudness_Rows()) return false;
    *low = analysis_.rows[row].lowHit;
    *high = analysis_.rows[row].highHit;
    return true;
}

void Loudness_Seconds(double* decode, double* measure) {
    bool ready = Loudness_State() == LoudnessReady;
    *decode = ready ? analysis_.decodeSeconds : 0.0;
    *measure = ready ? analysis_.measureSeconds : 0.0;
}

void Loudness_Stop() {
    analysis_.Stop();
}
