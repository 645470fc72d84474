// Audio test helpers: an OpenAL context on OpenAL Soft's null output and small
// generated fixtures (Ogg Vorbis through libvorbisenc, WAV through libsndfile).
#pragma once

#include "ruvo/pc-sound.h"
#include "support/test_support.h"

#include <functional>
#include <string>
#include <vector>

// Opens the default device once per process (the null output unless
// ALSOFT_DRIVERS says otherwise) and makes a context on it current. Returns
// false when no device opens.
bool TestAudio_Init();

#define REQUIRE_AUDIO()                                                                            \
    do {                                                                                           \
        if (!TestAudio_Init()) GTEST_SKIP() << "no OpenAL device";                                 \
    } while (0)

// While alive, no OpenAL context is current: what the engine sees when the
// platform found no audio device. The test's context comes back afterwards.
class NoAudioContext {
  public:
    NoAudioContext();
    ~NoAudioContext();
    NoAudioContext(const NoAudioContext&) = delete;
    NoAudioContext& operator=(const NoAudioContext&) = delete;

  private:
    void* saved_;
};

// Makes the context of a loopback device (stereo float output at `rate` Hz)
// current, runs `play` (which loads and starts sources there), renders
// `frames` frames and returns the largest absolute output sample, or -1 when
// there is no loopback device. The previous context comes back afterwards.
float TestAudio_RenderPeak(int rate, long frames, const std::function<void()>& play);

// One step of a transport table: an action and the status expected after it.
struct AudioStep {
    const char* what;
    std::function<void()> act;
    AudioStatus status;
};
// Runs the steps in order, checking `status` after each.
void TestAudio_ExpectSteps(const std::vector<AudioStep>& steps,
                           const std::function<AudioStatus()>& status);

// Expects exactly one assertion report, from the given source path, with
// that message.
void TestAudio_ExpectReport(const AssertCapture& asserts, const std::string& path,
                            const std::string& message);

// Sets the log level while alive (the audio layer reports OpenAL and load
// errors at the error level, which prints only at level 3).
class LogLevel {
  public:
    explicit LogLevel(int level);
    ~LogLevel();

  private:
    int saved_;
};

// An Ogg Vorbis file of `frames` frames per channel: a 440 Hz tone, a
// different level on every channel. Same bytes on every call.
bool TestAudio_WriteOgg(const std::string& path, int channels, int rate, long frames);

// An Ogg Vorbis file of the given samples (interleaved, -1..1).
bool TestAudio_WriteOggSamples(const std::string& path, int channels, int rate,
                               const std::vector<float>& samples);

// A sound file of `frames` frames in the given libsndfile format (16-bit PCM
// WAV by default), a tone as above.
bool TestAudio_WriteWav(const std::string& path, int channels, int rate, long frames,
                        int format = 0);

// The first `bytes` bytes of one file as another file.
bool TestAudio_Truncate(const std::string& from, const std::string& to, long bytes);

// A file holding the given text.
bool TestAudio_WriteText(const std::string& path, const std::string& text);
