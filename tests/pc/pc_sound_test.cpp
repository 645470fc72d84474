// Sound effects and the OpenAL error check, on OpenAL Soft's null output.
#include "ruvo/pc-sound.h"
#include "ruvo/ruvo-log.h"
#include "support/test_audio.h"
#include "support/test_support.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// A shared fixture for the sound tests. One temporary directory is made once for the whole suite
// and removed after its last test. Every test starts by calling REQUIRE_AUDIO().
class SoundTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { dir_ = TestPath_TempDir("sound"); }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override { REQUIRE_AUDIO(); }
    // Gives a path inside the suite directory. It only works after SetUpTestSuite has filled dir_.
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
};
// A static data member needs this definition outside the class before it can be used.
std::string SoundTest::dir_;

struct BufferInfo {
    ALint size, channels, bits, frequency;
};
// Reads back what OpenAL itself holds for the sound's buffer: its size in bytes, its channel
// count, its bits per sample and its rate. The tests compare these against what Sound_Load claims.
BufferInfo _BufferOf(const Sound* sound) {
    BufferInfo info = {};
    alGetBufferi(sound->buffer, AL_SIZE, &info.size);
    alGetBufferi(sound->buffer, AL_CHANNELS, &info.channels);
    alGetBufferi(sound->buffer, AL_BITS, &info.bits);
    alGetBufferi(sound->buffer, AL_FREQUENCY, &info.frequency);
    return info;
}

struct LoadCase {
    const char* name;
    int channels, rate, format;
    int64_t size;
};

// Every sample format arrives as 16-bit mono or stereo.
TEST_F(SoundTest, LoadsMonoAndStereoOfEverySampleFormat) {
    // Each file holds 1000 frames, and every format is expected to come out as 16-bit. So the
    // expected size is 1000 × channels × 2 bytes: 2000 for mono and 4000 for stereo, whatever the
    // source format or rate.
    const LoadCase cases[] = {
        {"mono16.wav", 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2000},
        {"stereo16.wav", 2, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000},
        {"mono8.wav", 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2000},
        {"stereo24.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4000},
        {"monofloat.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2000},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestAudio_WriteWav(Path(c.name), c.channels, c.rate, 1000, c.format));
        // The capture begins just before the load, so the expected text starts with the "Loading
        // sound" line.
        LogCapture log;
        Sound* sound = Sound_Load(Path(c.name).c_str());
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->size, c.size);
        EXPECT_FALSE(sound->looping);
        BufferInfo info = _BufferOf(sound);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bits, 16);
        EXPECT_EQ(info.frequency, c.rate);
        ALint attached = 0;
        alGetSourcei(sound->source, AL_BUFFER, &attached);
        // AL_BUFFER comes back as a signed ALint. It is cast so it can be compared with the
        // unsigned buffer name.
        EXPECT_EQ((ALuint)attached, sound->buffer);
        EXPECT_EQ(log.text, "Loading sound from " + Path(c.name) + "\nSound loaded\n");
        EXPECT_EQ(Sound_GetStatus(sound), AudioInitial);
        // The OpenAL objects are released by Sound_DeleteData. The struct returned by Sound_Load
        // is released separately with free.
        Sound_DeleteData(sound);
        free(sound);
    }
}

// The samples themselves: whatever the file's format, the same tone plays at
// the same level (a file read as raw bytes would play noise or garbage).
TEST_F(SoundTest, ConvertedSamplesPlayAtTheLevelOfSixteenBit) {
    // PCM_16 must stay first, because its peak becomes the reference that every later format is
    // held to within 2%.
    const int formats[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT};
    float reference = 0.0f;
    for (int format : formats) {
        SCOPED_TRACE(format);
        std::string path = Path("level" + std::to_string(format) + ".wav");
        ASSERT_TRUE(TestAudio_WriteWav(path, 1, 22050, 22050, SF_FORMAT_WAV | format));
        Sound* sound = nullptr;
        // Sound_Load and Sound_Play run inside the callback. A failing ASSERT_NE in there only
        // returns from the lambda, not from the test. A negative result means there was no
        // loopback device.
        float peak = TestAudio_RenderPeak(22050, 11025, [&] {
            sound = Sound_Load(path.c_str());
            ASSERT_NE(sound, nullptr);
            Sound_Play(sound);
        });
        // The struct is freed before the skip check, so it is released on the skip path as well.
        free(sound); // its OpenAL names went with the loopback device
        if (peak < 0) GTEST_SKIP() << "no loopback device";
        // For the first format, the near check below compares the peak with itself. The real check
        // is that the peak is above 0.1.
        if (format == SF_FORMAT_PCM_16) reference = peak;
        EXPECT_GT(peak, 0.1f);
        EXPECT_NEAR(peak, reference, 0.02f * reference);
    }
}

TEST_F(SoundTest, RefusesMoreThanTwoChannels) {
    ASSERT_TRUE(TestAudio_WriteWav(Path("six.wav"), 6, 22050, 1000));
    ::testing::internal::CaptureStderr();
    Sound* sound = Sound_Load(Path("six.wav").c_str());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(err, "ERROR: Sound_Load cannot play 6 channels (mono or stereo only): " +
                       Path("six.wav") + "\n");
}

// Missing files and files libsndfile cannot read share one report.
TEST_F(SoundTest, UnreadableFilesRaiseTheAssertionAndGiveNull) {
    // This file has a .wav name but holds text, so it exists but cannot be read as sound.
    ASSERT_TRUE(TestAudio_WriteText(Path("notes.wav"), "these are not samples\n"));
    for (const std::string& path : {Path("missing.wav"), Path("notes.wav")}) {
        // Fresh captures are made for each path, so the two failures are checked separately.
        AssertCapture asserts;
        LogCapture log;
        EXPECT_EQ(Sound_Load(path.c_str()), nullptr);
        TestAudio_ExpectReport(asserts, "source/pc/pc-sound",
                               "Sound_Load did not find " + path + "\n");
        // The log stops after the "Loading" line. Without a "Sound loaded" line, the load ended
        // early.
        EXPECT_EQ(log.text, "Loading sound from " + path + "\n");
    }
}

// A file cut short loads what is there; the rest of the buffer is silence.
TEST_F(SoundTest, TruncatedFileLoadsWithoutCrashing) {
    ASSERT_TRUE(TestAudio_WriteWav(Path("whole.wav"), 2, 22050, 1000));
    // The copy keeps the 44-byte header plus 1000 data bytes. In stereo 16-bit, 1000 bytes is 250
    // frames of 4 bytes each.
    ASSERT_TRUE(TestAudio_Truncate(Path("whole.wav"), Path("cut.wav"), 44 + 1000));
    Sound* sound = Sound_Load(Path("cut.wav").c_str());
    ASSERT_NE(sound, nullptr);
    // A size that is a multiple of 4 means only whole stereo 16-bit frames were kept.
    EXPECT_EQ(sound->size % 4, 0);
    EXPECT_EQ(_BufferOf(sound).size, sound->size);
    Sound_DeleteData(sound);
    free(sound);
}

TEST_F(SoundTest, TransportAndStatus) {
    // 22050 × 4 frames at 22050 Hz is four seconds. That is long enough to keep playing through
    // the steps and to seek to 2.5 s later.
    ASSERT_TRUE(TestAudio_WriteWav(Path("long.wav"), 1, 22050, 22050 * 4));
    Sound* sound = Sound_Load(Path("long.wav").c_str());
    ASSERT_NE(sound, nullptr);
    // The steps run in order on the same sound, so each expected status depends on the action
    // before it.
    TestAudio_ExpectSteps(
        {
            {"fresh", [] {}, AudioInitial},
            {"play", [&] { Sound_Play(sound); }, AudioPlaying},
            {"pause", [&] { Sound_SetPaused(sound, true); }, AudioPaused},
            {"un-pause", [&] { Sound_SetPaused(sound, false); }, AudioPlaying},
            {"stop", [&] { Sound_Stop(sound); }, AudioStopped},
            // Unlike music, un-pausing a stopped sound starts it again.
            {"un-pause, stopped", [&] { Sound_SetPaused(sound, false); }, AudioPlaying},
            {"play again", [&] { Sound_PlayEx(sound); }, AudioPlaying},
        },
        [&] { return Sound_GetStatus(sound); });

    Sound_SetLooping(sound, true);
    EXPECT_TRUE(Sound_GetLooping(sound));
    ALint looping = 0;
    alGetSourcei(sound->source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);

    // OpenAL reports the offset of a playing or paused source only.
    Sound_SetPaused(sound, true);
    // A position of 2.5 s is within the four-second sound. The tolerance is one sample period at
    // 22050 Hz.
    Sound_SetElapsedSeconds(sound, 2.5f);
    EXPECT_NEAR(Sound_GetElapsedSeconds(sound), 2.5f, 1.0f / 22050);

    Sound_DeleteData(sound);
    // After Sound_DeleteData, OpenAL no longer recognises the source or buffer names.
    EXPECT_FALSE(alIsSource(sound->source));
    EXPECT_FALSE(alIsBuffer(sound->buffer));
    // Sound_Init zeroes the fields while the struct's memory stays allocated until the free below.
    Sound_Init(sound);
    EXPECT_EQ(sound->buffer, 0u);
    EXPECT_EQ(sound->source, 0u);
    EXPECT_EQ(sound->size, 0);
    EXPECT_FALSE(sound->looping);
    free(sound);
}

// Without a context nothing can play: the status says stopped.
TEST_F(SoundTest, StatusWithoutContextIsStopped) {
    NoAudioContext silence;
    // 1 is just a source name passed in while the guard holds, so the status is asked for with no
    // context in place.
    EXPECT_EQ(Sound_GetSourceStatus(1), AudioStopped);
}

TEST_F(SoundTest, ErrorCheckNamesTheSiteAndTheError) {
    ALuint source = 0;
    alGenSources(1, &source);
    // This clears any pending OpenAL error, so each case's call is the only error the check can
    // see.
    alGetError();
    struct Case {
        std::function<void()> provoke;
        const char* text;
    };
    // Each case makes one OpenAL call that is expected to fail, paired with the text
    // check_al_errors should log for it.
    const Case cases[] = {
        {[] { alSourcePlay(0xDEAD); },
         "AL_INVALID_NAME: a bad name (ID) was passed to an OpenAL function"},
        {[&] { alSourcei(source, 0x7777, 0); },
         "AL_INVALID_ENUM: an invalid enum value was passed to an OpenAL function"},
        {[&] { alSourcef(source, AL_GAIN, -1.0f); },
         "AL_INVALID_VALUE: an invalid value was passed to an OpenAL function"},
    };
    // Sets the log level to 3 for the rest of the test, so that check_al_errors's lines reach the
    // capture.
    LogLevel errors(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.provoke();
        // The capture starts after the failing call, so it holds only what the check logs. That is
        // the site, " : ", the line, and then the error text with no space in between.
        LogCapture log;
        check_al_errors("source/pc/pc-sound", 42);
        EXPECT_EQ(log.text, std::string("OpenAL error at source/pc/pc-sound : 42") + c.text);
    }
    LogCapture log;
    // The last case's error was already read by its check. With none pending, this check logs
    // nothing.
    check_al_errors("source/pc/pc-sound", 43);
    EXPECT_EQ(log.text, "");
    alDeleteSources(1, &source);
}

} // namespace
