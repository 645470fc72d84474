// The show's music as the build writes it (assets/radio_tekno.ogg, made by
// generators/radio-tekno), decoded with libvorbisfile: format, length, headroom,
// loudness and the tempo that the show's rows are computed from.
#include "demo.h"
#include "show_time.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The tempo the show counts its rows from.
const double kRowsPerSecond = ShowTime_RowsPerSecond();
const double kBeatSeconds = 60.0 / kShowBeatsPerMinute;
const double kShowEndSeconds = 1048.0 / kRowsPerSecond;

struct DecodedMusic {
    bool opened = false;
    long rate = 0;
    int channels = 0;
    long fileBytes = 0;
    std::vector<float> left, right;
    double Seconds() const { return rate ? (double)left.size() / rate : 0.0; }
};

DecodedMusic _Decode(const char* path) {
    DecodedMusic music;
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0) return music;
    music.opened = true;
    vorbis_info* info = ov_info(&vf, -1);
    music.rate = info->rate;
    music.channels = info->channels;
    music.fileBytes = (long)ov_raw_total(&vf, -1);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        long frames = ov_read_float(&vf, &pcm, 4096, &section);
        if (frames <= 0) break;
        music.left.insert(music.left.end(), pcm[0], pcm[0] + frames);
        const float* right = music.channels > 1 ? pcm[1] : pcm[0];
        music.right.insert(music.right.end(), right, right + frames);
    }
    ov_clear(&vf);
    return music;
}

// Decoded once for the whole program: it takes a moment.
const DecodedMusic& _Music() {
    static const DecodedMusic music = _Decode(kDemoMusicPath);
    return music;
}

#define REQUIRE_MUSIC()                                                                            \
    do {                                                                                           \
        if (!_Music().opened)                                                                      \
            FAIL() << "cannot decode " << kDemoMusicPath << " (is the build done?)";               \
    } while (0)

double _ToDb(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

// Envelope blocks of 44 frames, about a millisecond.
const size_t kBlock = 44;

// The largest magnitude of each block of a signal.
std::vector<float> _Envelope(const std::vector<float>& signal) {
    const size_t block = kBlock;
    std::vector<float> envelope(signal.size() / block, 0.0f);
    for (size_t j = 0; j < envelope.size(); ++j)
        for (size_t i = j * block; i < (j + 1) * block; ++i)
            envelope[j] = std::max(envelope[j], std::fabs(signal[i]));
    return envelope;
}

// Kick onsets in seconds. Kicks are found in the low band (the mono mix under
// 150 Hz, its envelope held over 10 blocks so one cycle of the body fills it):
// the loudest events there, each the peak of its own 300 blocks. The body
// peaks some 40 ms after the hit, so the hit is then timed in two steps: the
// steepest low-band rise before the peak, then the sharp rise of the whole
// band in the 40 blocks before that.
std::vector<double> _KickOnsets(const DecodedMusic& music) {
    std::vector<float> mono(music.left.size()), low(music.left.size());
    const double coef = 1.0 - std::exp(-2.0 * M_PI * 150.0 / music.rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < mono.size(); ++i) {
        mono[i] = 0.5f * (music.left[i] + music.right[i]);
        s1 += coef * (mono[i] - s1);
        s2 += coef * (s1 - s2);
        low[i] = (float)s2;
    }
    std::vector<float> blocks = _Envelope(low);
    std::vector<float> wide = _Envelope(mono);
    const long n = (long)blocks.size();
    std::vector<float> held(blocks.size());
    for (long j = 0; j < n; ++j)
        held[j] = *std::max_element(blocks.begin() + std::max(0L, j - 9), blocks.begin() + j + 1);
    std::vector<float> sorted = held;
    std::sort(sorted.begin(), sorted.end());
    const float loud = sorted[sorted.size() * 99 / 100];

    std::vector<double> onsets;
    for (long j = 0; j < n; ++j) {
        if (held[j] < 0.7f * loud) continue;
        long from = std::max(0L, j - 150), to = std::min(n, j + 151);
        if (std::max_element(held.begin() + from, held.begin() + to) != held.begin() + j) continue;
        // The steepest low-band rise before the peak is the kick's body coming in
        // (what follows it, bass and tails, only adds slowly) ...
        auto lowRise = [&](long k) { return held[k] - held[std::max(0L, k - 10)]; };
        long rise = from;
        for (long k = from; k <= j; ++k)
            if (lowRise(k) > lowRise(rise)) rise = k;
        // ... and its start is the steepest rise on the whole band just before:
        // the click and the first cycles of the sweep.
        auto wideRise = [&](long k) { return wide[k] - (k >= 2 ? wide[k - 2] : 0.0f); };
        long start = std::max(0L, rise - 40), steepest = start;
        for (long k = start; k <= rise; ++k)
            if (wideRise(k) > wideRise(steepest)) steepest = k;
        long k = start;
        while (wideRise(k) < 0.5f * wideRise(steepest)) ++k;
        onsets.push_back((double)(k * kBlock) / music.rate);
    }
    return onsets;
}

double _GridError(double seconds) {
    double beats = seconds / kBeatSeconds;
    return std::fabs(beats - std::round(beats)) * kBeatSeconds;
}

} // namespace

TEST(MusicAsset, FormatLengthAndBitrate) {
    REQUIRE_MUSIC();
    const DecodedMusic& music = _Music();
    EXPECT_EQ(music.rate, 44100);
    EXPECT_EQ(music.channels, 2);
    // Past the show's end (row 1048, 112.29 s) with room for the ending.
    EXPECT_GE(music.Seconds(), 116.0);
    EXPECT_LE(music.Seconds(), 125.0);
    double kbits = music.fileBytes * 8.0 / music.Seconds() / 1000.0;
    EXPECT_GT(kbits, 128.0);
    EXPECT_LT(kbits, 192.0);
}

TEST(MusicAsset, PeakStaysOneDecibelUnderFullScale) {
    REQUIRE_MUSIC();
    const DecodedMusic& music = _Music();
    float peak = 0.0f;
    for (size_t i = 0; i < music.left.size(); ++i)
        peak = std::max(peak, std::max(std::fabs(music.left[i]), std::fabs(music.right[i])));
    EXPECT_LE(_ToDb(peak), -1.0) << "peak " << _ToDb(peak) << " dBFS";
    EXPECT_GT(_ToDb(peak), -6.0) << "the mix is needlessly quiet";
}

// Every bar of the show is there (no drop-outs), breaks included, and none is
// far quieter than the loudest; the ending fades to silence.
TEST(MusicAsset, EvenLoudnessOverTheShow) {
    REQUIRE_MUSIC();
    const DecodedMusic& music = _Music();
    const size_t barFrames = (size_t)(music.rate * kShowRowsPerBar / kRowsPerSecond);
    const size_t showFrames = (size_t)(music.rate * kShowEndSeconds);
    std::vector<double> barDb;
    for (size_t at = 0; at < showFrames; at += barFrames) {
        size_t end = std::min(at + barFrames, showFrames);
        double sum = 0.0;
        for (size_t i = at; i < end; ++i)
            sum += music.left[i] * music.left[i] + music.right[i] * music.right[i];
        barDb.push_back(10.0 * std::log10(sum / (2.0 * (end - at)) + 1e-24));
    }
    double loudest = *std::max_element(barDb.begin(), barDb.end());
    for (size_t bar = 0; bar < barDb.size(); ++bar)
        EXPECT_GT(barDb[bar], loudest - 12.0) << "bar " << bar << " at " << barDb[bar] << " dB";
    EXPECT_LT(loudest, -8.0);
    EXPECT_GT(loudest, -16.0);

    float tail = 0.0f;
    for (size_t i = music.left.size() - music.rate / 10; i < music.left.size(); ++i)
        tail = std::max(tail, std::fabs(music.left[i]));
    EXPECT_LT(_ToDb(tail), -60.0) << "the music should end in silence";
}

// 140 beats per minute with the first downbeat at 0: the kicks land on the beat
// grid within a few milliseconds, their spacing gives the tempo, and the final
// hit falls on row 1048.
TEST(MusicAsset, KicksLandOnTheBeatGridAt140Bpm) {
    REQUIRE_MUSIC();
    std::vector<double> onsets = _KickOnsets(_Music());
    ASSERT_GE(onsets.size(), 150u);

    size_t onGrid = 0;
    bool finalHit = false;
    for (double t : onsets) {
        if (_GridError(t) <= 0.005) ++onGrid;
        if (std::fabs(t - kShowEndSeconds) <= 0.005) finalHit = true;
    }
    // A few of the loudest low events are meant to be off the beat (the impacts
    // at rows 790 and 909, tom fills), and a few kicks in the densest bars are
    // timed off by another hit; a stray onset lands within 5 ms of the grid
    // only about 2% of the time.
    EXPECT_GE((double)onGrid / onsets.size(), 0.9)
        << onGrid << " of " << onsets.size() << " onsets on the grid";
    EXPECT_GE(onGrid, 180u) << "most of the show's kicks";
    EXPECT_NEAR(onsets.front(), 0.0, 0.005);
    EXPECT_TRUE(finalHit) << "no hit at row 1048";

    // The tempo from the spacing of neighbouring kicks alone.
    std::vector<double> spacing;
    for (size_t i = 1; i < onsets.size(); ++i) {
        double d = onsets[i] - onsets[i - 1];
        if (d > 0.3 && d < 0.6) spacing.push_back(d);
    }
    ASSERT_GE(spacing.size(), 100u);
    std::nth_element(spacing.begin(), spacing.begin() + spacing.size() / 2, spacing.end());
    double bpm = 60.0 / spacing[spacing.size() / 2];
    EXPECT_NEAR(bpm, kShowBeatsPerMinute, 0.5);
}
