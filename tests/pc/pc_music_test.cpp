// Music playback on OpenAL Soft's null output, with generated Ogg and WAV files.
#include "ruvo/pc-music.h"
#include "ruvo/ruvo-log.h"
#include "support/test_audio.h"
#include "support/test_support.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// What one load printed, on each of its three outlets.
struct LoadOutput {
    // This is the loader's result, null when the load failed.
    Music* music;
    // log is what the log capture gathered; out and err are the captured stdout and stderr.
    std::string log, out, err;
};
// The level and capture guards live for the whole call. Both gtest captures start before the
// loader runs and end after it, so all three outlets of one load are recorded apart from the
// test's own output.
LoadOutput _Load(Music* (*loader)(const char*), const std::string& path) {
    LogLevel errors(3);
    LogCapture log;
    CaptureStdout();
    CaptureStderr();
    LoadOutput result;
    result.music = loader(path.c_str());
    result.out = GetCapturedStdout();
    result.err = GetCapturedStderr();
    result.log = log.text;
    return result;
}

// The fixture writes the audio files once per suite into a temporary directory, and ok_ records
// whether every write worked. Each test stops in SetUp when a write failed, and the directory is
// removed when the suite ends.
class MusicTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = TestPath_TempDir("music");
        // mono.ogg is 30000 frames at 22050 Hz, and stereo.ogg is one second at 44100 Hz. six.ogg
        // has a channel count the loader refuses, long.ogg is twelve seconds at 8000 Hz, and
        // text.ogg only carries the extension. The chain stops at the first failed write.
        ok_ = TestAudio_WriteOgg(Path("mono.ogg"), 1, 22050, 30000) &&
              TestAudio_WriteOgg(Path("stereo.ogg"), 2, 44100, 44100) &&
              TestAudio_WriteOgg(Path("six.ogg"), 6, 22050, 4000) &&
              TestAudio_WriteOgg(Path("long.ogg"), 1, 8000, 8000 * 12) &&
              TestAudio_WriteWav(Path("music.wav"), 2, 22050, 2000) &&
              TestAudio_WriteText(Path("text.ogg"), "OggS? no, just text\n");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        REQUIRE_AUDIO();
        ASSERT_TRUE(ok_);
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
    static bool ok_;
};
std::string MusicTest::dir_;
bool MusicTest::ok_;

// The helper finds the buffer attached to the source and reads one property of it; -1 comes back
// when the query writes nothing.
ALint _BufferValue(ALuint source, ALenum what) {
    ALint buffer = 0, value = -1;
    alGetSourcei(source, AL_BUFFER, &buffer);
    alGetBufferi((ALuint)buffer, what, &value);
    return value;
}

TEST_F(MusicTest, OggDecodesWholeIntoOneBuffer) {
    struct Case {
        const char* name;
        int channels, rate, frames;
    };
    const Case cases[] = {{"mono.ogg", 1, 22050, 30000}, {"stereo.ogg", 2, 44100, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOutput load = _Load(Music_LoadOgg, Path(c.name));
        ASSERT_NE(load.music, nullptr);
        EXPECT_EQ(load.music->type, MusicOgg);
        EXPECT_EQ(load.music->sound, nullptr);
        EXPECT_FALSE(load.music->looping);
        // Samples are 16-bit, so bytes are 2 × channels × frames: 60000 for mono.ogg and 176400
        // for stereo.ogg.
        EXPECT_EQ(_BufferValue(load.music->source, AL_SIZE), 2 * c.channels * c.frames);
        EXPECT_EQ(_BufferValue(load.music->source, AL_CHANNELS), c.channels);
        EXPECT_EQ(_BufferValue(load.music->source, AL_BITS), 16);
        EXPECT_EQ(_BufferValue(load.music->source, AL_FREQUENCY), c.rate);
        EXPECT_EQ(load.log, "Loading music from " + Path(c.name) + "\nPCM data buffered\n");
        EXPECT_EQ(load.out, "Ogg file loaded ok\n");
        EXPECT_EQ(load.err, "");

        // The source starts from the origin, at full gain and pitch, not looping.
        ALfloat gain = 0, pitch = 0, position[3] = {1, 1, 1};
        ALint looping = -1;
        alGetSourcef(load.music->source, AL_GAIN, &gain);
        alGetSourcef(load.music->source, AL_PITCH, &pitch);
        alGetSourcefv(load.music->source, AL_POSITION, position);
        alGetSourcei(load.music->source, AL_LOOPING, &looping);
        EXPECT_EQ(gain, 1.0f);
        EXPECT_EQ(pitch, 1.0f);
        EXPECT_EQ(position[0] + position[1] + position[2], 0.0f);
        EXPECT_EQ(looping, AL_FALSE);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);

        // Deleting the data releases the OpenAL source, but the Music struct itself stays
        // allocated and is freed by the caller.
        Music_DeleteData(load.music);
        EXPECT_FALSE(alIsSource(load.music->source));
        free(load.music);
    }
}

TEST_F(MusicTest, FailedLoadsReportAndGiveNull) {
    std::string cut = Path("cut.ogg");
    // Keeping only the first 100 bytes cuts the stream inside its headers.
    ASSERT_TRUE(TestAudio_Truncate(Path("stereo.ogg"), cut, 100)); // inside the headers
    struct Case {
        std::string path, err, log;
    };
    // The six-channel file opens but fails the format check. The text file and the cut file both
    // fail at opening, with the same messages.
    const Case cases[] = {
        {Path("six.ogg"), "ERROR: unrecognised ogg format: 6 channels, 16 bps\n",
         "Music_Load failed to read ogg properties\n"},
        {Path("text.ogg"), "OGG Error: could not use ov_open_callbacks\n",
         "Music_Load failed to open ogg callbacks\n"},
        {cut, "OGG Error: could not use ov_open_callbacks\n",
         "Music_Load failed to open ogg callbacks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AssertCapture asserts;
        LoadOutput load = _Load(Music_LoadOgg, c.path);
        EXPECT_EQ(load.music, nullptr);
        EXPECT_EQ(load.err, c.err);
        EXPECT_EQ(load.out, "");
        EXPECT_EQ(load.log, "Loading music from " + c.path + "\n" + c.log);
        // These failures are reported through stderr and the log only, never through an assertion.
        EXPECT_TRUE(asserts.reports.empty());
    }
}

TEST_F(MusicTest, MissingFileRaisesTheAssertion) {
    AssertCapture asserts;
    std::string path = Path("missing.ogg");
    LoadOutput load = _Load(Music_LoadOgg, path);
    EXPECT_EQ(load.music, nullptr);
    // Only a missing file goes through the assertion, reported from the pc-music site with the
    // path in its message.
    TestAudio_ExpectReport(asserts, "source/pc/pc-music", "Music_Load did not find " + path + "\n");
    EXPECT_EQ(load.log, "Loading music from " + path + "\nMusic_Load failed to open file\n");
}

// Answering "i" silences a loader's check for the rest of the run: a second
// load of a missing file reports nothing but its log lines.
TEST(MusicDeathTest, IgnoredMissingFileAssertionStaysSilent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each loader gets its own child process, so a site silenced under one loader starts fresh
    // under the next.
    Music* (*const loaders[])(const char*) = {Music_LoadOgg, Music_LoadWav};
    for (auto loader : loaders) {
        // Only one "i" is supplied. If the second load prompted again it would read end of input
        // and abort, which the exit-code check would catch. On failure the captured stdout is
        // printed for diagnosis.
        EXPECT_EXIT(
            {
                FILE* answers = tmpfile();
                fputs("i\n", answers);
                rewind(answers);
                dup2(fileno(answers), 0);
                CaptureStdout();
                loader("missing-music-file");
                loader("missing-music-file");
                std::string out = GetCapturedStdout();
                size_t first = out.find("Assert failed!");
                bool once = first != std::string::npos &&
                            out.find("Assert failed!", first + 1) == std::string::npos;
                fprintf(stderr, once ? "reported once" : "reported %s", out.c_str());
                exit(0);
            },
            ::testing::ExitedWithCode(0), "reported once");
    }
}

// A stream cut inside its audio plays what decodes before the cut.
TEST_F(MusicTest, TruncatedStreamLoadsWhatIsThere) {
    std::string cut = Path("cut-audio.ogg");
    FILE* whole = fopen(Path("long.ogg").c_str(), "rb");
    ASSERT_NE(whole, nullptr);
    fseek(whole, 0, SEEK_END);
    long size = ftell(whole);
    fclose(whole);
    // Cutting at three quarters of the file size lands inside the audio, past the headers.
    ASSERT_TRUE(TestAudio_Truncate(Path("long.ogg"), cut, size * 3 / 4));
    LoadOutput load = _Load(Music_LoadOgg, cut);
    ASSERT_NE(load.music, nullptr);
    EXPECT_EQ(load.err, "");
    // Mono 16-bit at 8000 Hz is 16000 bytes a second. The buffer must hold more than six seconds
    // (96000 bytes) and less than the full twelve (192000 bytes).
    EXPECT_GT(_BufferValue(load.music->source, AL_SIZE), 2 * 8000 * 6);
    EXPECT_LT(_BufferValue(load.music->source, AL_SIZE), 2 * 8000 * 12);
    // The partial buffer must still be accepted for playback before it is deleted.
    Music_Play(load.music, false);
    Music_DeleteData(load.music);
    free(load.music);
}

// What one decode into memory gave: its samples, its reason and what it
// printed, logged or asserted (nothing, ever).
struct DecodeOutput {
    // ok is the decoder's return value.
    bool ok;
    // channels and rate are read from the record after the decode, whether it succeeded or not.
    int channels, rate;
    // samples is a copy taken before the record is freed, interleaved frame by frame.
    std::vector<int16_t> samples;
    // reason is the decoder's reason text; printed is stdout, stderr, log and assertion reports
    // joined in that order.
    std::string reason, printed;
};
// The helper puts every guard and capture around one decode, copies what it produced, frees the
// record and checks that freeing clears the sample pointer. The cancel flag is passed through as
// given.
DecodeOutput _Decode(const std::string& path, const std::atomic<bool>* cancel = nullptr) {
    LogLevel errors(3);
    LogCapture log;
    AssertCapture asserts;
    CaptureStdout();
    CaptureStderr();
    MusicPCM pcm;
    char reason[256];
    DecodeOutput out;
    out.ok = Music_DecodeOgg(path.c_str(), &pcm, reason, sizeof reason, cancel);
    out.printed = GetCapturedStdout() + GetCapturedStderr() + log.text;
    for (const std::string& report : asserts.reports) out.printed += report;
    out.channels = pcm.channels;
    out.rate = pcm.rate;
    // An interleaved record holds frames × channels samples; a null pointer leaves the copy empty.
    if (pcm.samples) out.samples.assign(pcm.samples, pcm.samples + pcm.frames * pcm.channels);
    out.reason = reason;
    Music_FreePCM(&pcm);
    EXPECT_EQ(pcm.samples, nullptr);
    return out;
}

// The samples the loader gives OpenAL, into memory: as many, each channel in
// its place (the fixture's tone is 0.5 on the first, 0.25 on the second),
// with no OpenAL context at all.
TEST_F(MusicTest, OggDecodesIntoMemoryAsTheLoaderDecodes) {
    struct Case {
        const char* name;
        int channels, rate, frames;
    };
    const Case cases[] = {{"mono.ogg", 1, 22050, 30000}, {"stereo.ogg", 2, 44100, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading through OpenAL first gives the byte count the loader buffered. The load is
        // released before the context is taken away.
        Music* music = Music_LoadOgg(Path(c.name).c_str());
        ASSERT_NE(music, nullptr);
        ALint loaded = _BufferValue(music->source, AL_SIZE);
        Music_DeleteData(music);
        free(music);

        NoAudioContext silence;
        DecodeOutput d = _Decode(Path(c.name));
        ASSERT_TRUE(d.ok) << d.reason;
        EXPECT_EQ(d.printed, "");
        EXPECT_EQ(d.reason, "");
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.samples.size(), (size_t)c.frames * c.channels);
        // Two bytes per decoded sample must equal the loader's buffer size, so both paths decode
        // the same amount.
        EXPECT_EQ((ALint)(d.samples.size() * 2), loaded);
        for (int channel = 0; channel < c.channels; ++channel) {
            int peak = 0;
            // Stepping by the channel count visits one channel's sample in every frame.
            for (size_t i = channel; i < d.samples.size(); i += c.channels)
                peak = std::max(peak, std::abs((int)d.samples[i]));
            // Full scale 32768 gives 16384 for 0.5 on the first channel and 8192 for 0.25 on the
            // second. The tolerance of 1600 allows for lossy encoding.
            EXPECT_NEAR(peak, 16384 / (1 + channel), 1600) << "channel " << channel;
        }
    }
}

// A decode that fails says why in its reason alone: no assertion, log line
// or printed line (it runs on worker threads, where none may stop the
// program), and leaves the record empty.
TEST_F(MusicTest, FailedDecodesGiveAReasonAndNothingElse) {
    std::string cut = Path("cut-decode.ogg");
    ASSERT_TRUE(TestAudio_Truncate(Path("stereo.ogg"), cut, 100));
    // The flag is already set when the decode starts, so the decode is cancelled at once.
    std::atomic<bool> cancelled{true};
    struct Case {
        std::string path, reason;
        const std::atomic<bool>* cancel;
    };
    const Case cases[] = {
        {Path("missing.ogg"), "cannot be opened: No such file or directory", nullptr},
        {Path("text.ogg"), "is not Ogg Vorbis", nullptr},
        {cut, "is not Ogg Vorbis", nullptr},
        {Path("six.ogg"), "is neither mono nor stereo: 6 channels", nullptr},
        {Path("long.ogg"), "cannot be decoded: cancelled", &cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DecodeOutput d = _Decode(c.path, c.cancel);
        EXPECT_FALSE(d.ok);
        // Each reason is the quoted path followed by its cause, for example "\"…/text.ogg\" is not
        // Ogg Vorbis".
        EXPECT_EQ(d.reason, "\"" + c.path + "\" " + c.reason);
        EXPECT_EQ(d.printed, "");
        EXPECT_TRUE(d.samples.empty());
        // After a failure, channels and rate are expected to add up to zero.
        EXPECT_EQ(d.channels + d.rate, 0);
    }
}

// Decodes on two threads at once, beside a load on this one, give what each
// gives alone: they share no state with each other nor with the loader.
TEST_F(MusicTest, DecodesRunSideBySide) {
    const std::string names[] = {"stereo.ogg", "long.ogg"};
    std::vector<int16_t> alone[2], together[2];
    // The reference samples are decoded one file at a time before any threads start.
    for (int i = 0; i < 2; ++i) alone[i] = _Decode(Path(names[i])).samples;
    // Each thread uses its own record and reason buffer and writes only its own slot of together.
    auto decode = [&](int i) {
        MusicPCM pcm;
        char reason[256];
        if (Music_DecodeOgg(Path(names[i]).c_str(), &pcm, reason, sizeof reason))
            together[i].assign(pcm.samples, pcm.samples + pcm.frames * pcm.channels);
        Music_FreePCM(&pcm);
    };
    std::thread first(decode, 0), second(decode, 1);
    // The load on this thread overlaps both decodes.
    Music* music = Music_LoadOgg(Path("long.ogg").c_str());
    first.join();
    second.join();
    ASSERT_NE(music, nullptr);
    // The overlapped load must still buffer exactly as many bytes as the lone decode gave.
    EXPECT_EQ(_BufferValue(music->source, AL_SIZE), (ALint)(alone[1].size() * 2));
    Music_DeleteData(music);
    free(music);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(alone[i].empty());
        EXPECT_TRUE(together[i] == alone[i]) << names[i];
    }
}

TEST_F(MusicTest, WavMusicPlaysThroughItsSound) {
    LoadOutput load = _Load(Music_LoadWav, Path("music.wav"));
    ASSERT_NE(load.music, nullptr);
    EXPECT_EQ(load.music->type, MusicWav);
    ASSERT_NE(load.music->sound, nullptr);
    // WAV music plays through its sound and uses the sound's source.
    EXPECT_EQ(load.music->source, load.music->sound->source);
    // 2000 stereo frames give 8000 bytes, four per frame.
    EXPECT_EQ(load.music->sound->size, 8000);
    EXPECT_EQ(load.log, "Loading music from " + Path("music.wav") + "\nLoading sound from " +
                            Path("music.wav") + "\nSound loaded\n");
    Music_Play(load.music, false);
    EXPECT_EQ(Music_GetStatus(load.music), AudioPlaying);
    // WAV music is released through its sound: the sound's data, then the sound struct, then the
    // music struct.
    Sound_DeleteData(load.music->sound);
    free(load.music->sound);
    free(load.music);

    AssertCapture asserts;
    // A missing WAV gives null and raises the assertion exactly once.
    EXPECT_EQ(Music_LoadWav(Path("missing.wav").c_str()), nullptr);
    EXPECT_EQ(asserts.reports.size(), 1u);
}

TEST_F(MusicTest, DeleteTakesOnlyTheMusicsOwnBufferAndSource) {
    Music* first = Music_LoadOgg(Path("mono.ogg").c_str());
    Music* second = Music_LoadOgg(Path("stereo.ogg").c_str());
    Music* wav = Music_LoadWav(Path("music.wav").c_str());
    ASSERT_TRUE(first && second && wav);
    // The ids are saved first, because deleting the data zeroes the struct's fields.
    const ALuint firstBuffer = first->buffer, firstSource = first->source;
    const ALuint wavBuffer = wav->sound->buffer;
    ASSERT_NE(firstBuffer, second->buffer);

    Music_DeleteData(first);
    EXPECT_FALSE(alIsBuffer(firstBuffer));
    EXPECT_FALSE(alIsSource(firstSource));
    EXPECT_EQ(first->buffer, 0u);
    EXPECT_EQ(first->source, 0u);
    // Deleting one music leaves another load's buffer alive and playable.
    EXPECT_TRUE(alIsBuffer(second->buffer)) << "the later load's buffer is not touched";
    Music_Play(second, false);
    EXPECT_EQ(Music_GetStatus(second), AudioPlaying);

    // Deleting WAV music deletes its sound's buffer, but it leaves the other Ogg music alone.
    Music_DeleteData(wav);
    EXPECT_FALSE(alIsBuffer(wavBuffer)) << "WAV music deletes its sound's buffer";
    EXPECT_TRUE(alIsBuffer(second->buffer));
    Music_DeleteData(second);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The data calls free no structs, so the WAV's sound and all three musics are freed here.
    free(wav->sound);
    for (Music* m : {first, second, wav}) free(m);
}

TEST_F(MusicTest, PauseRulesAndStatusCodes) {
    Music* music = Music_LoadOgg(Path("long.ogg").c_str());
    ASSERT_NE(music, nullptr);
    // Music_SetPaused pauses only a playing music and resumes only a paused one.
    TestAudio_ExpectSteps(
        {
            {"fresh", [] {}, AudioInitial},
            {"un-pause, never played", [&] { Music_SetPaused(music, false); }, AudioInitial},
            {"pause, never played", [&] { Music_SetPaused(music, true); }, AudioInitial},
            {"play", [&] { EXPECT_TRUE(Music_Play(music, false)); }, AudioPlaying},
            {"pause", [&] { Music_SetPaused(music, true); }, AudioPaused},
            {"pause again", [&] { Music_SetPaused(music, true); }, AudioPaused},
            {"un-pause", [&] { Music_SetPaused(music, false); }, AudioPlaying},
            {"stop", [&] { Music_Stop(music); }, AudioStopped},
            {"un-pause, stopped", [&] { Music_SetPaused(music, false); }, AudioStopped},
        },
        [&] { return Music_GetStatus(music); });
    Music_DeleteData(music);
    free(music);
}

TEST_F(MusicTest, OffsetSetAndReadBack) {
    Music* music = Music_LoadOgg(Path("long.ogg").c_str());
    ASSERT_NE(music, nullptr);
    Music_Play(music, false);
    // Pausing keeps the offset from moving between setting it and reading it back.
    Music_SetPaused(music, true);
    Music_SetElapsedSeconds(music, 10.0f);
    // The tolerance is one sample at 8000 Hz.
    EXPECT_NEAR(Music_GetElapsedSeconds(music), 10.0f, 1.0f / 8000);
    Music_SetElapsedSeconds(music, 0.5f);
    EXPECT_NEAR(Music_GetElapsedSeconds(music), 0.5f, 1.0f / 8000);
    Music_DeleteData(music);
    free(music);
}

TEST_F(MusicTest, LoopingFlagIsStoredEvenWhenOpenALRefusesIt) {
    Music* music = Music_LoadOgg(Path("mono.ogg").c_str());
    ASSERT_NE(music, nullptr);
    Music_SetLooping(music, true);
    EXPECT_TRUE(Music_GetLooping(music));
    ALint looping = 0;
    alGetSourcei(music->source, AL_LOOPING, &looping);
    // OpenAL's own looping state matches while the source exists.
    EXPECT_EQ(looping, AL_TRUE);
    Music_DeleteData(music);
    // The source is gone now: OpenAL rejects the setting, the flag is kept.
    Music_SetLooping(music, false);
    EXPECT_FALSE(Music_GetLooping(music));
    // Music_Init resets the stored flag to false.
    Music_Init(music);
    EXPECT_FALSE(music->looping);
    free(music);
}

// With no audio device the Ogg loader cannot make a source and gives null;
// a status query then reports a music that does not play.
TEST_F(MusicTest, NoContextGivesNullAndStoppedStatus) {
    NoAudioContext silence;
    LoadOutput load = _Load(Music_LoadOgg, Path("mono.ogg"));
    EXPECT_EQ(load.music, nullptr);
    // rfind from position 0 checks that stderr starts with this message.
    EXPECT_EQ(load.err.rfind("Audiodata did not get valid AL source ID", 0), 0u);
    // A zeroed Music carries source 0, which must read as stopped with no elapsed time.
    Music idle = {};
    EXPECT_EQ(Music_GetStatus(&idle), AudioStopped);
    EXPECT_EQ(Music_GetElapsedSeconds(&idle), 0.0f);
}

} // namespace
