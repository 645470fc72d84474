// The sync controller: rows from the music's position, transport, value
// getters, and the platform clock when the music cannot carry the time.
#include "rocket/ruvo-rocket.h"
#include "support/test_audio.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

const double kRowRate = 140.0 / 60.0 * 4; // 9.333... rows a second

double fakeNow = 0.0;
double _FakeClock() {
    return fakeNow;
}
double _SteadyClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A controller without music, its "No music pointer" line kept off the console.
void _InitOnClock() {
    CaptureStderr();
    Rocket_Init(nullptr, 140.0f, 4);
    GetCapturedStderr();
}

class RocketTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = TestPath_TempDir("rocket");
        ok_ = TestAudio_WriteOgg(Path("long.ogg"), 1, 8000, 8000 * 12) &&
              TestAudio_WriteOgg(Path("short.ogg"), 1, 8000, 2000) &&
              TestAudio_WriteWav(Path("short.wav"), 1, 8000, 2000);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        ASSERT_TRUE(ok_);
        fakeNow = 1000.0;
        Rocket_SetClock(_FakeClock);
    }
    void TearDown() override {
        Rocket_Disconnect();
        Rocket_SetClock(nullptr);
        Rocket_SetMusicPosition(nullptr);
        for (Music* music : musics_) {
            Music_DeleteData(music);
            free(music);
        }
    }
    Music* Load(const char* name) {
        Music* music = Music_LoadOgg(Path(name).c_str());
        if (music) musics_.push_back(music);
        return music;
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
    static bool ok_;
    std::vector<Music*> musics_;
};
std::string RocketTest::dir_;
bool RocketTest::ok_;

TEST_F(RocketTest, RowFollowsTheMusicPosition) {
    REQUIRE_AUDIO();
    Music* music = Load("long.ogg");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(Rocket_Init(music, 140.0f, 4));
    EXPECT_DOUBLE_EQ(_Rocket_GetSingleton()->rowRate, kRowRate);
    EXPECT_EQ(Rocket_GetRow(), 0.0);
    Rocket_StartSync();
    EXPECT_EQ(Music_GetStatus(music), AudioPlaying);
    Rocket_Pause(true);
    Music_SetElapsedSeconds(music, 10.0f);
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetTime(), 10.0f, 1e-4);
    EXPECT_NEAR(Rocket_GetRow(), 93.3333, 1e-3);
    EXPECT_EQ(Rocket_GetRowInt(), 93);

    // Setting a row moves the music and the row at once.
    Rocket_SetRow(93);
    EXPECT_EQ(Rocket_GetRow(), 93.0);
    EXPECT_NEAR(Music_GetElapsedSeconds(music), (float)(93 / kRowRate), 1.0f / 8000);
    Rocket_SetRow_CB(28);
    EXPECT_NEAR(Music_GetElapsedSeconds(music), 3.0f, 1.0f / 8000);
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetRow(), 28.0, 1e-2);
}

TEST_F(RocketTest, TransportStates) {
    REQUIRE_AUDIO();
    Music* music = Load("long.ogg");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(Rocket_Init(music, 140.0f, 4));
    EXPECT_EQ(Rocket_GetState(), RocketStopped);
    EXPECT_EQ(Rocket_IsPlaying_CB(), 0);
    // Un-pausing a fresh controller starts the music.
    Rocket_Pause(false);
    EXPECT_EQ(Rocket_GetState(), RocketPlaying);
    EXPECT_EQ(Rocket_IsPlaying_CB(), 1);
    EXPECT_EQ(Music_GetStatus(music), AudioPlaying);
    Rocket_Pause(true);
    EXPECT_EQ(Rocket_GetState(), RocketPaused);
    EXPECT_EQ(Rocket_IsPlaying_CB(), 0);
    EXPECT_EQ(Music_GetStatus(music), AudioPaused);
    Rocket_Pause_CB(0);
    EXPECT_EQ(Rocket_GetState(), RocketPlaying);
    EXPECT_EQ(Music_GetStatus(music), AudioPlaying);
    Rocket_Pause_CB(7);
    EXPECT_EQ(Rocket_GetState(), RocketPaused);
    Rocket_Play();
    EXPECT_EQ(Rocket_GetState(), RocketPlaying);
}

TEST_F(RocketTest, TempoSetters) {
    Rocket_SetBeatsPerMinute(120.0f);
    EXPECT_EQ(_Rocket_GetSingleton()->rowRate, 0.0); // no rows per beat yet
    Rocket_SetRowsPerBeat(8);
    EXPECT_DOUBLE_EQ(_Rocket_GetSingleton()->rowRate, 16.0);
    Rocket_SetBeatsPerMinute(90.0f);
    EXPECT_DOUBLE_EQ(_Rocket_GetSingleton()->rowRate, 12.0);
    EXPECT_EQ(Rocket_GetState(), RocketStopped);
}

TEST_F(RocketTest, StartingWithoutControllerOrMusicRaisesAssertions) {
    {
        AssertCapture asserts;
        Rocket_StartSync();
        TestAudio_ExpectReport(asserts, "rocket/ruvo-rocket", "No RocketSync instance");
    }
    Rocket_SetBeatsPerMinute(140.0f); // a controller, but no music given
    AssertCapture asserts;
    Rocket_StartSync();
    Rocket_Pause(false);
    ASSERT_EQ(asserts.reports.size(), 2u);
    EXPECT_NE(asserts.reports[0].find(":No music loaded"), std::string::npos);
    EXPECT_EQ(asserts.reports[0], asserts.reports[1]); // one shared check site
    EXPECT_EQ(Rocket_GetState(), RocketStopped);
    Rocket_UpdateRow();
    EXPECT_EQ(Rocket_GetRow(), 0.0);
}

TEST_F(RocketTest, ValueGettersRoundAndCompare) {
    _InitOnClock();
    struct Case {
        float value;
        int asInt;
        bool asBool;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, the infinities and floors beyond int's range are defined too.
    const Case cases[] = {
        {2.7f, 2, true},       {-0.5f, -1, false},      {0.0f, 0, false},
        {0.001f, 0, true},     {-3.0f, -3, false},      {99.0f, 99, true},
        {nan, 0, false},       {inf, INT_MAX, true},    {-inf, INT_MIN, false},
        {3e9f, INT_MAX, true}, {-3e9f, INT_MIN, false}, {2147483520.0f, 2147483520, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        track_key key = {0, c.value, KEY_STEP};
        sync_track track = {"test:value", &key, 1};
        EXPECT_EQ(Rocket_Int(&track), c.asInt);
        EXPECT_EQ(Rocket_Bool(&track), c.asBool);
        if (std::isnan(c.value)) continue;
        EXPECT_EQ(Rocket_Float(&track), c.value);
        EXPECT_EQ(Rocket_Double(&track), (double)c.value);
    }
    sync_track empty = {"test:empty", nullptr, 0};
    EXPECT_EQ(Rocket_Float(&empty), 0.0f);

    // Read at the controller's row, between two keys.
    track_key ramp[] = {{0, 0.0f, KEY_LINEAR}, {10, 10.0f, KEY_STEP}};
    sync_track linear = {"test:linear", ramp, 2};
    Rocket_SetRow(4);
    EXPECT_EQ(Rocket_Float(&linear), 4.0f);
}

TEST_F(RocketTest, TrackRegistryIsEmpty) {
    _InitOnClock();
    track_key key = {0, 1.0f, KEY_STEP};
    sync_track track = {"test:any", &key, 1};
    EXPECT_EQ(Rocket_GetTrack(512), nullptr);
    EXPECT_EQ(Rocket_GetTrack(511), nullptr);
    EXPECT_EQ(Rocket_GetTrack(0), nullptr);
    EXPECT_EQ(Rocket_GetTrackIndex(&track), -1);
    EXPECT_EQ(Rocket_AddTrack("test:any"), nullptr);
    EXPECT_EQ(Rocket_AddTempTrack("test:any"), nullptr);
    Rocket_SaveTrack(&track);
    Rocket_SetToBeSaved(&track);
    Rocket_StartSaveToHeader("sync.h", "sync.cpp");
    Rocket_EndSaveToHeader("sync.h", "sync.cpp");
    Rocket_SaveAllTracks();
    EXPECT_EQ(Rocket_GetTrackIndex(&track), -1);
    EXPECT_NE(_Rocket_GetSingleton()->device, nullptr);
}

// No music (no audio device, or a load that failed): the show runs on the
// platform clock from its start, so it still reaches its end.
TEST_F(RocketTest, WithoutMusicTheClockDrivesTheRow) {
    CaptureStderr();
    bool ok = Rocket_Init(nullptr, 140.0f, 4);
    std::string err = GetCapturedStderr();
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.rfind("No music pointer given to RocketSync\n: ", 0), 0u);

    fakeNow += 3.0; // before the start the row stays
    Rocket_UpdateRow();
    EXPECT_EQ(Rocket_GetRow(), 0.0);
    Rocket_StartSync();
    EXPECT_EQ(Rocket_GetState(), RocketPlaying);
    fakeNow += 10.0;
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetRow(), 93.3333, 1e-3);
    fakeNow += 112.3 - 10.0;
    Rocket_UpdateRow();
    EXPECT_GT(Rocket_GetRow(), 1048.0); // the show's last row comes

    // Pausing freezes the time, resuming runs it on, setting a row moves it.
    Rocket_Pause(true);
    double paused = Rocket_GetRow();
    fakeNow += 5.0;
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetRow(), paused, 1e-3);
    Rocket_Pause(false);
    fakeNow += 1.5;
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetRow(), paused + 1.5 * kRowRate, 1e-3);
    Rocket_SetRow(140);
    fakeNow += 3.0;
    Rocket_UpdateRow();
    EXPECT_NEAR(Rocket_GetRow(), 140 + 3.0 * kRowRate, 1e-3);
}

// With no audio device a WAV music still loads, on a source that cannot play:
// the clock takes over at the start.
TEST_F(RocketTest, SilentMusicHandsOverToTheClock) {
    REQUIRE_AUDIO();
    NoAudioContext silence;
    Music* music = Music_LoadWav(Path("short.wav").c_str());
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(Rocket_Init(music, 140.0f, 4));
    Rocket_StartSync();
    for (int i = 1; i <= 3; ++i) {
        fakeNow += 2.0;
        Rocket_UpdateRow();
        EXPECT_NEAR(Rocket_GetRow(), 2.0 * i * kRowRate, 1e-3);
    }
    free(music->sound);
    free(music);
}

// A music shorter than the show: when it ends, the row runs on from where it
// was instead of jumping back to 0.
TEST_F(RocketTest, RowKeepsRunningAfterAShortMusicEnds) {
    REQUIRE_AUDIO();
    Rocket_SetClock(_SteadyClock);
    Music* music = Load("short.ogg"); // 0.25 s
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(Rocket_Init(music, 140.0f, 4));
    double start = _SteadyClock();
    Rocket_StartSync();
    double previous = 0.0;
    bool ended = false;
    while (_SteadyClock() - start < 0.8) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Rocket_UpdateRow();
        EXPECT_GT(Rocket_GetRow(), previous); // through the hand-over too
        previous = Rocket_GetRow();
        ended = ended || Music_GetStatus(music) == AudioStopped;
    }
    EXPECT_TRUE(ended);
    // Well past the music's end (0.25 s), and not ahead of the time that
    // passed by more than the mixer runs ahead of the clock.
    double elapsed = _SteadyClock() - start;
    EXPECT_GT(Rocket_GetRow(), (0.25 + 0.3) * kRowRate);
    EXPECT_LE(Rocket_GetRow(), (elapsed + 0.05) * kRowRate);
}

// ---- the show clock, against a music whose position moves in mixing periods

// OpenAL Soft's period: 1024 samples at 44.1 kHz.
const double kPeriod = 1024.0 / 44100.0;

// A music position as OpenAL reports it: it stays at `base` from `since` on
// until the first step, `phase` later, and then steps one period every period.
// Between stallFrom and stallTo the mixer holds still and then catches up.
struct FakeMusic {
    double since = 0.0, base = 0.0, phase = kPeriod;
    double stallFrom = 1e300, stallTo = 1e300;
    float At(double now) const {
        const double t = now >= stallFrom && now < stallTo ? stallFrom : now;
        const double steps =
            t < since + phase ? 0.0 : std::floor((t - since - phase) / kPeriod) + 1;
        return (float)(base + steps * kPeriod);
    }
    // The music's true position: the line through the moments of its steps.
    double Line(double now) const { return base + (now - since) + (kPeriod - phase); }
    void Start(double now, double position, double firstStep) {
        since = now;
        base = position;
        phase = firstStep;
        stallFrom = stallTo = 1e300;
    }
};
FakeMusic fakeMusic;
float _FakePosition(const Music*) {
    return fakeMusic.At(fakeNow);
}

// Frames come at uneven intervals of 12 to 22 ms (a fixed sequence).
double _FrameInterval() {
    static uint32_t state = 12345u;
    state = state * 1664525u + 1013904223u;
    return 0.012 + 0.010 * (double)(state >> 8) / (double)(1u << 24);
}

class ShowClockTest : public RocketTest {
  protected:
    // Plays `music` from fake time 1000 s; the music's first step comes
    // `firstStep` after the start.
    void Start(double firstStep = kPeriod) {
        Music* music = Load("long.ogg");
        ASSERT_NE(music, nullptr);
        Rocket_SetMusicPosition(_FakePosition);
        ASSERT_TRUE(Rocket_Init(music, 140.0f, 4));
        fakeMusic.Start(fakeNow, 0.0, firstStep);
        Rocket_StartSync();
        Rocket_UpdateRow();
        last_ = {fakeNow, Rocket_GetShowTime()};
    }
    struct Sample {
        double now, seconds;
    };
    // One frame after an uneven interval; checks what holds for every frame
    // while playing: the row rises, it is the show clock's, the time is the
    // position read, and the advance is within [50 %, 110 %] of the
    // interval. Returns the advance minus the interval, in seconds.
    double Frame() {
        fakeNow += _FrameInterval();
        Rocket_UpdateRow();
        const Sample now = {fakeNow, Rocket_GetShowTime()};
        const double interval = now.now - last_.now, advance = now.seconds - last_.seconds;
        EXPECT_GT(advance, 0.0) << "at " << now.now;
        EXPECT_GE(advance, 0.5 * interval - 1e-9);
        EXPECT_LE(advance, 1.1 * interval + 1e-9);
        EXPECT_DOUBLE_EQ(Rocket_GetRow(), now.seconds * kRowRate);
        EXPECT_EQ(Rocket_GetTime(), _FakePosition(nullptr));
        last_ = now;
        return advance - interval;
    }
    // Frames for `seconds`; returns the largest |advance - interval|.
    double Frames(double seconds) {
        double worst = 0.0;
        const double end = fakeNow + seconds;
        while (fakeNow < end) worst = std::max(worst, std::fabs(Frame()));
        return worst;
    }
    double Error() const { return Rocket_GetShowTime() - fakeMusic.Line(fakeNow); }
    void Restart() { last_ = {fakeNow, Rocket_GetShowTime()}; }
    Sample last_{};
};

// Steady playing: every frame moves on by the time since the last one, while
// the position read repeats itself in about one frame in three.
TEST_F(ShowClockTest, RowsRiseEveryFrameWithTheMusic) {
    REQUIRE_AUDIO();
    Start();
    int repeats = 0, frames = 0;
    float previous = Rocket_GetTime();
    double worstAdvance = 0.0, worstError = 0.0;
    while (fakeNow < 1010.0) {
        worstAdvance = std::max(worstAdvance, std::fabs(Frame()));
        worstError = std::max(worstError, std::fabs(Error()));
        repeats += Rocket_GetTime() == previous;
        previous = Rocket_GetTime();
        frames++;
    }
    EXPECT_GT(repeats, frames / 5) << "the position read repeats itself";
    EXPECT_LT(worstAdvance, 0.001) << "each advance within 1 ms of the time between frames";
    EXPECT_LT(worstError, 0.002) << "the show clock stays with the music";
    EXPECT_LT(std::fabs(Error()), 0.001);
}

// The music's first step comes early in its period, as it does when the
// source starts between two mixes: the clock starts behind and catches up.
TEST_F(ShowClockTest, CatchesUpWithAMusicThatStartedEarly) {
    REQUIRE_AUDIO();
    Start(0.3 * kPeriod);
    Frames(1.0);
    EXPECT_LT(std::fabs(Error()), 0.001);
    EXPECT_LT(Frames(2.0), 0.001);
}

// Put 30 ms behind the music, and then 30 ms ahead of it: the clock converges
// within three and a half seconds (ahead, it first waits up to two seconds for
// the lead it saw before to be forgotten), never going back or holding still.
TEST_F(ShowClockTest, ConvergesFromThirtyMillisecondsOff) {
    REQUIRE_AUDIO();
    Start();
    Frames(2.0);
    for (double shift : {0.030, -0.030}) {
        SCOPED_TRACE(shift);
        fakeMusic.base += shift;
        Frames(0.1);
        EXPECT_GT(std::fabs(Error()), 0.005) << "a correction spread over frames";
        Frames(3.4);
        EXPECT_LT(std::fabs(Error()), 0.001);
        EXPECT_LT(Frames(2.0), 0.001);
        EXPECT_LT(std::fabs(Error()), 0.001);
    }
}

// Behind by more than 50 ms, the clock jumps to the music; a stalled mixer
// slows it down, and when the mixer catches up, the clock follows.
TEST_F(ShowClockTest, JumpsForwardWhenFarBehindAndSlowsForAStall) {
    REQUIRE_AUDIO();
    Start();
    Frames(2.0);
    fakeMusic.base += 0.200;
    fakeNow += 0.016;
    Rocket_UpdateRow();
    EXPECT_LT(std::fabs(Error()), kPeriod) << "one jump, within a period of the music";
    Restart();
    Frames(2.0);
    EXPECT_LT(std::fabs(Error()), 0.001);

    fakeMusic.stallFrom = fakeNow;
    fakeMusic.stallTo = fakeNow + 0.3;
    const double before = Rocket_GetShowTime();
    while (fakeNow + 0.022 < fakeMusic.stallTo) Frame();
    const double stalled = fakeNow - fakeMusic.stallFrom;
    EXPECT_LT(Rocket_GetShowTime() - before, 0.8 * stalled) << "slower while the mixer stalls";
    // The mixer catches up: the clock, far behind, jumps to the music.
    fakeNow = fakeMusic.stallTo + 0.005;
    const double slowed = Rocket_GetShowTime();
    Rocket_UpdateRow();
    EXPECT_GT(Rocket_GetShowTime(), slowed + 0.05);
    EXPECT_LT(std::fabs(Error()), kPeriod);
    Restart();
    Frames(2.0);
    EXPECT_LT(std::fabs(Error()), 0.001);
}

// Rocket_SetRow, a pause and a resume set the clock exactly and at once.
TEST_F(ShowClockTest, SetRowPauseAndResumeActAtOnce) {
    REQUIRE_AUDIO();
    Start();
    Frames(1.0);
    // Rows within the real music's 12 s, which plays on beside the fake.
    for (int row : {50, 20}) {
        SCOPED_TRACE(row);
        fakeMusic.Start(fakeNow, (float)(row / kRowRate), 0.5 * kPeriod);
        Rocket_SetRow(row);
        EXPECT_EQ(Rocket_GetRow(), (double)row);
        Restart();
        Frame();
        EXPECT_NEAR(Rocket_GetRow(), row + (fakeNow - fakeMusic.since) * kRowRate, 1e-3 * kRowRate);
        Frames(1.5);
        EXPECT_LT(std::fabs(Error()), 0.001);
    }

    const float pausedAt = fakeMusic.At(fakeNow);
    fakeMusic.stallFrom = fakeNow;
    fakeMusic.stallTo = 1e300;
    Rocket_Pause(true);
    for (int i = 0; i < 5; i++) {
        fakeNow += _FrameInterval();
        Rocket_UpdateRow();
        EXPECT_EQ(Rocket_GetRow(), (double)pausedAt * kRowRate) << "the position read, exactly";
        EXPECT_EQ(Rocket_GetTime(), pausedAt);
    }
    // A move while paused: the row moved to exactly, though the position
    // read back in samples lies a hair before it; playing, the clock again.
    for (int row : {41, 97}) {
        SCOPED_TRACE(row);
        const float samples = std::floor(row / kRowRate * 44100.0f - 0.5f) / 44100.0f;
        fakeMusic.Start(fakeNow, samples, kPeriod);
        fakeMusic.stallFrom = fakeNow;
        Rocket_SetRow(row);
        for (int i = 0; i < 3; i++) {
            fakeNow += _FrameInterval();
            Rocket_UpdateRow();
            EXPECT_EQ(Rocket_GetRow(), (double)row);
        }
    }
    fakeMusic.Start(fakeNow, pausedAt, kPeriod);
    Rocket_Pause(false);
    Restart();
    EXPECT_LT(std::fabs(Frame()), 0.001);
    EXPECT_NEAR(Rocket_GetShowTime(), pausedAt + (fakeNow - fakeMusic.since), 1e-3);
    EXPECT_LT(Frames(2.0), 0.001);
    EXPECT_LT(std::fabs(Error()), 0.001);
}

} // namespace
