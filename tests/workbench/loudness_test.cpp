// The music's loudness strip: a generated sound with kicks and hats on known
// rows, encoded as Ogg Vorbis, measured on the worker, each hit found on its
// row and in its band; files that cannot be measured; stopping and starting
// again; and the show's music, whose kick is on the beats.
#include "loudness.h"

#include "demo.h"
#include "show_time.h"
#include "support/test_audio.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits for the worker to finish; a worker that never does fails here
// instead of hanging the test.
LoudnessState _Wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Loudness_State() == LoudnessWorking && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Loudness_State();
}

const double kTwoPi = 6.283185307179586;

// A kick: a 60 Hz sine, 3 ms in, gone after 60 ms.
float _Kick(double t) {
    if (t < 0.0 || t >= 0.060) return 0.0f;
    double in = t < 0.003 ? 0.5 - 0.5 * std::cos(kTwoPi * t / 0.006) : 1.0;
    return (float)(0.7 * in * std::exp(-t / 0.030) * std::sin(kTwoPi * 60.0 * t));
}

// A hat: noise with its low end taken away (each sample less the one
// before), 25 ms long.
float _Hat(double t, unsigned& noise) {
    if (t < 0.0 || t >= 0.025) return 0.0f;
    noise = noise * 1664525u + 1013904223u;
    return (float)(0.4 * std::exp(-t / 0.006) * ((double)(noise >> 8) / (1u << 24) - 0.5));
}

struct Clicks {
    std::set<int> kicks, hats;
};

// `rows` rows of silence with kicks and hats starting on the first frame of
// their rows, the same on every channel.
std::vector<float> _ClickSound(const Clicks& clicks, int rows, int channels, int rate) {
    int64_t frames = std::llround(ShowTime_SecondsAt(rows) * rate);
    std::vector<float> mono((size_t)frames, 0.0f);
    for (int row : clicks.kicks) {
        int64_t at = std::llround(ShowTime_SecondsAt(row) * rate);
        for (int64_t i = at; i < frames; ++i) mono[i] += _Kick((double)(i - at) / rate);
    }
    for (int row : clicks.hats) {
        int64_t at = std::llround(ShowTime_SecondsAt(row) * rate);
        unsigned noise = 12345u + (unsigned)row;
        float previous = 0.0f;
        for (int64_t i = at; i < frames; ++i) {
            float n = _Hat((double)(i - at) / rate, noise);
            mono[i] += n - previous;
            previous = n;
        }
    }
    std::vector<float> samples;
    for (float v : mono) samples.insert(samples.end(), (size_t)channels, v);
    return samples;
}

class LoudnessTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { dir_ = TestPath_TempDir("loudness"); }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void TearDown() override { Loudness_Stop(); }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
};
std::string LoudnessTest::dir_;

// Every row at or above half in a band, for one of the figures.
std::set<int> _RowsAbove(bool (*figures)(int, float*, float*), bool low) {
    std::set<int> rows;
    for (int row = 0; row < Loudness_Rows(); ++row) {
        float l = 0.0f, h = 0.0f;
        figures(row, &l, &h);
        if ((low ? l : h) >= 0.5f) rows.insert(row);
    }
    return rows;
}

// A hat right after a kick and right before one, a kick and a hat on one
// row, hits on rows whose first frame is not a whole multiple of anything.
TEST_F(LoudnessTest, ClicksShowOnTheirRowsInTheirBands) {
    const Clicks clicks = {{4, 10, 21, 30, 36}, {5, 9, 16, 22, 33, 36}};
    struct Case {
        int channels, rate;
    };
    const Case cases[] = {{1, 44100}, {2, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        std::string path = Path("clicks" + std::to_string(c.rate) + ".ogg");
        ASSERT_TRUE(TestAudio_WriteOggSamples(path, c.channels, c.rate,
                                              _ClickSound(clicks, 40, c.channels, c.rate)));
        Loudness_Start(path.c_str());
        ASSERT_EQ(_Wait(), LoudnessReady) << Loudness_Reason();
        EXPECT_EQ(Loudness_Rows(), 40);

        // The level and the rise each put a hit on its row alone: not on the
        // row before (the encoder smears a little ahead of a hit), nor on
        // the row after (where the filters ring out).
        EXPECT_EQ(_RowsAbove(Loudness_At, true), clicks.kicks);
        EXPECT_EQ(_RowsAbove(Loudness_At, false), clicks.hats);
        EXPECT_EQ(_RowsAbove(Loudness_HitAt, true), clicks.kicks);
        EXPECT_EQ(_RowsAbove(Loudness_HitAt, false), clicks.hats);
        for (int row : {4, 10, 21, 30}) {
            float low, high;
            ASSERT_TRUE(Loudness_At(row, &low, &high));
            EXPECT_GT(low, 0.9f) << "kick on row " << row;
            EXPECT_LT(high, 0.2f) << "kick on row " << row;
        }
        for (int row : {5, 9, 16, 22, 33}) {
            float low, high;
            ASSERT_TRUE(Loudness_At(row, &low, &high));
            EXPECT_LT(low, 0.2f) << "hat on row " << row;
            EXPECT_GT(high, 0.9f) << "hat on row " << row;
        }
        float low = -1.0f, high = -1.0f;
        EXPECT_FALSE(Loudness_At(40, &low, &high));
        EXPECT_EQ(low + high, 0.0f);
        EXPECT_FALSE(Loudness_At(-1, &low, &high));
    }
}

// A file that cannot be measured fails with its reason, the path first, and
// answers no row; the state stays failed until the next start or stop.
TEST_F(LoudnessTest, BadFilesFailWithAReason) {
    std::string tone = Path("tone.ogg"), holed = Path("holed.ogg");
    ASSERT_TRUE(TestAudio_WriteOgg(tone, 2, 44100, 44100 * 20));
    ASSERT_TRUE(TestAudio_Truncate(tone, Path("cut.ogg"), 100)); // inside the headers
    ASSERT_TRUE(TestAudio_WriteOgg(Path("six.ogg"), 6, 22050, 4000));
    ASSERT_TRUE(TestAudio_WriteText(Path("text.ogg"), "OggS? no, just text\n"));
    ASSERT_TRUE(TestAudio_WriteText(Path("empty.ogg"), ""));
    // Pages damaged in the middle of the stream: the decoder finds a hole.
    std::vector<char> bytes(std::filesystem::file_size(tone));
    FILE* in = fopen(tone.c_str(), "rb");
    ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    fclose(in);
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 600; ++i) bytes[i] ^= 0x5A;
    FILE* out = fopen(holed.c_str(), "wb");
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    fclose(out);

    struct Case {
        std::string name, reason;
    };
    const Case cases[] = {
        {"missing.ogg", "cannot be opened: No such file or directory"},
        {"text.ogg", "is not Ogg Vorbis"},
        {"empty.ogg", "is not Ogg Vorbis"},
        {"cut.ogg", "is not Ogg Vorbis"},
        {"six.ogg", "is neither mono nor stereo: 6 channels"},
        {"holed.ogg", "cannot be decoded: OV_HOLE found in update of buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loudness_Start(Path(c.name).c_str());
        ASSERT_EQ(_Wait(), LoudnessFailed);
        EXPECT_EQ(std::string(Loudness_Reason()), "\"" + Path(c.name) + "\" " + c.reason);
        EXPECT_EQ(Loudness_Rows(), 0);
        float low, high;
        EXPECT_FALSE(Loudness_At(0, &low, &high));
        EXPECT_FALSE(Loudness_HitAt(0, &low, &high));
    }
    Loudness_Stop();
    EXPECT_EQ(Loudness_State(), LoudnessIdle);
    EXPECT_STREQ(Loudness_Reason(), "");
}

// A stream cut inside its audio is measured as far as it decodes.
TEST_F(LoudnessTest, CutStreamIsMeasuredAsFarAsItGoes) {
    std::string whole = Path("tone.ogg"), cut = Path("cut-audio.ogg");
    ASSERT_TRUE(TestAudio_WriteOgg(whole, 2, 44100, 44100 * 20));
    ASSERT_TRUE(TestAudio_Truncate(whole, cut, (long)std::filesystem::file_size(whole) / 2));
    Loudness_Start(whole.c_str());
    ASSERT_EQ(_Wait(), LoudnessReady);
    int wholeRows = Loudness_Rows();
    EXPECT_EQ(wholeRows, (int)std::ceil(ShowTime_RowAt(20.0))); // 187
    Loudness_Start(cut.c_str());
    ASSERT_EQ(_Wait(), LoudnessReady) << Loudness_Reason();
    EXPECT_GT(Loudness_Rows(), wholeRows / 4);
    EXPECT_LT(Loudness_Rows(), wholeRows * 3 / 4);
    float low, high;
    EXPECT_TRUE(Loudness_At(Loudness_Rows() - 1, &low, &high));
    EXPECT_FALSE(Loudness_At(Loudness_Rows(), &low, &high));
}

// Stop in the middle of a decode, a start over a running one, a stop with
// nothing running: each leaves a defined state, and the next start works.
TEST_F(LoudnessTest, StopsAndStartsAgain) {
    std::string path = Path("tone.ogg");
    ASSERT_TRUE(TestAudio_WriteOgg(path, 2, 44100, 44100 * 20));
    Loudness_Stop();
    EXPECT_EQ(Loudness_State(), LoudnessIdle);
    Loudness_Start(path.c_str());
    Loudness_Stop();
    EXPECT_EQ(Loudness_State(), LoudnessIdle);
    EXPECT_EQ(Loudness_Rows(), 0);
    Loudness_Start(Path("missing.ogg").c_str());
    Loudness_Start(path.c_str());
    ASSERT_EQ(_Wait(), LoudnessReady) << Loudness_Reason();
    EXPECT_GT(Loudness_Rows(), 180);
    double decode = -1.0, measure = -1.0;
    Loudness_Seconds(&decode, &measure);
    EXPECT_GT(decode, 0.0);
    EXPECT_GT(measure, 0.0);
}

// The show's music: its kick plays on the beats and its accented hat on the
// eighth between them (generators/radio-tekno), so within a beat the low
// band is loudest on the beat's row and the high band two rows later, and
// the low band's rises start on the beat, not on the row before. The breaks
// without drums keep the shares below all.
TEST_F(LoudnessTest, ShowMusicHasItsKickOnTheBeats) {
    Loudness_Start(kDemoMusicPath);
    ASSERT_EQ(_Wait(), LoudnessReady) << Loudness_Reason();
    ASSERT_GE(Loudness_Rows(), 1048);
    double decode, measure;
    Loudness_Seconds(&decode, &measure);
    printf("%s: %d rows, decoded in %.0f ms, measured in %.0f ms\n", kDemoMusicPath,
           Loudness_Rows(), decode * 1e3, measure * 1e3);

    int beats = 0, lowOnBeat = 0, highOnEighth = 0, riseOnBeat = 0, riseBefore = 0;
    for (int beat = 0; beat < 1048; beat += kShowRowsPerBeat, ++beats) {
        float low[kShowRowsPerBeat + 1], high[kShowRowsPerBeat + 1], rise[kShowRowsPerBeat + 1];
        for (int i = 0; i <= kShowRowsPerBeat; ++i) {
            float unused;
            Loudness_At(beat + i - 1, &low[i], &high[i]);
            Loudness_HitAt(beat + i - 1, &rise[i], &unused);
        }
        // low[1] is the beat's row, low[0] the row before it.
        int loudestLow = 1, loudestHigh = 1;
        for (int i = 2; i <= kShowRowsPerBeat; ++i) {
            if (low[i] > low[loudestLow]) loudestLow = i;
            if (high[i] > high[loudestHigh]) loudestHigh = i;
        }
        lowOnBeat += loudestLow == 1;
        highOnEighth += loudestHigh == 3;
        riseOnBeat += rise[1] >= 0.5f;
        riseBefore += rise[0] >= 0.5f;
    }
    EXPECT_EQ(beats, 262);
    EXPECT_GE(lowOnBeat, beats * 3 / 4);
    EXPECT_GE(highOnEighth, beats * 17 / 20);
    EXPECT_GE(riseOnBeat, beats * 7 / 10);
    EXPECT_LE(riseBefore, beats / 20);
}

} // namespace
