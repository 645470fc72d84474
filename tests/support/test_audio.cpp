// Audio test helpers: OpenAL context and generated sound fixtures.
#include "support/test_audio.h"
#include "ruvo/ruvo-log.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Helpers for the audio tests. TestAudio_Init tries once per process to open an OpenAL device,
// preferring the null driver, and on each later call makes that context current again;
// NoAudioContext and LogLevel save the current context or log level in their constructor and put
// it back in their destructor. TestAudio_RenderPeak renders through a loopback device of its own
// and restores the previous context afterwards. The writers build fixtures: Ogg Vorbis through
// libvorbisenc and libogg pages, other formats through libsndfile, raw bytes through stdio; each
// returns false when opening, writing or closing its output fails.
bool TestAudio_Init() {
    static ALCcontext* context = nullptr;
    // tried makes the attempt once: a device that failed to open is not retried, and every later
    // call returns false.
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The last argument 0 keeps any ALSOFT_DRIVERS already in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        if (ALCdevice* device = alcOpenDevice(nullptr)) {
            context = alcCreateContext(device, nullptr);
            // If no context can be made the device is closed and context stays null.
            if (!context) alcCloseDevice(device);
        }
    }
    if (!context) return false;
    // Made current on every call, so a test that left no context current gets this one back.
    alcMakeContextCurrent(context);
    // Reading the error clears any pending one, so the caller's first check sees only its own
    // errors.
    alGetError();
    return true;
}

// saved_ holds the current context, possibly null, as void*; the destructor makes it current
// again.
NoAudioContext::NoAudioContext() : saved_(alcGetCurrentContext()) {
    alcMakeContextCurrent(nullptr);
}
NoAudioContext::~NoAudioContext() {
    alcMakeContextCurrent(static_cast<ALCcontext*>(saved_));
}

float TestAudio_RenderPeak(int rate, long frames, const std::function<void()>& play) {
    // The loopback functions belong to the ALC_SOFT_loopback extension and are looked up by name;
    // if either is missing the result is -1.
    auto openLoopback =
        (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!openLoopback || !render) return -1.0f;
    ALCdevice* device = openLoopback(nullptr);
    if (!device) return -1.0f;
    // Zero-terminated attribute pairs: stereo, 32-bit float samples, `rate` Hz.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return -1.0f;
    }
    // The caller's context is saved so it is current again before this one is destroyed.
    ALCcontext* saved = alcGetCurrentContext();
    alcMakeContextCurrent(context);
    play();
    // Two floats per frame, left and right interleaved: 1000 frames need 2000 floats.
    std::vector<float> output((size_t)frames * 2);
    // play has already run, so its sources are playing when these samples are rendered.
    render(device, output.data(), (ALCsizei)frames);
    float peak = 0.0f;
    for (float v : output) peak = fabsf(v) > peak ? fabsf(v) : peak;
    alcMakeContextCurrent(saved);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return peak;
}

// Steps run in order, and a failed status check names the step through its label.
void TestAudio_ExpectSteps(const std::vector<AudioStep>& steps,
                           const std::function<AudioStatus()>& status) {
    for (const AudioStep& step : steps) {
        step.act();
        EXPECT_EQ(status(), step.status) << step.what;
    }
}

void TestAudio_ExpectReport(const AssertCapture& asserts, const std::string& path,
                            const std::string& message) {
    // ASSERT returns here unless there is exactly one report, so reports[0] below exists.
    ASSERT_EQ(asserts.reports.size(), 1u);
    const std::string& report = asserts.reports[0];
    EXPECT_EQ(report.rfind(path + ":", 0), 0u) << report;
    // A report reads path, colon, line, colon, message: for "src/a.c:12:boom" the search starts
    // after "src/a.c:", finds the colon after 12, and the message is "boom"; with no such colon an
    // empty string is compared.
    size_t line = report.find(':', path.size() + 1);
    EXPECT_EQ(line == std::string::npos ? "" : report.substr(line + 1), message) << report;
}

// The level in force is saved before the new one is set.
LogLevel::LogLevel(int level) : saved_(Log_GetLevel()) {
    Log_SetLevel(level);
}
LogLevel::~LogLevel() {
    Log_SetLevel(saved_);
}

static float _TestAudio_Sample(long frame, int channel, int rate) {
    const double kTwoPi = 6.283185307179586;
    // Channel 0 plays at 0.5, channel 1 at 0.25, channel 2 at about 0.167, all at 440 Hz, with
    // frame / rate giving seconds.
    double level = 0.5 / (1 + channel);
    return (float)(level * sin(kTwoPi * 440.0 * (double)frame / rate));
}

static bool _TestAudio_WritePages(FILE* file, ogg_stream_state* stream, bool flush) {
    ogg_page page;
    // With flush every buffered packet goes out, ending on a partial page; otherwise only full
    // pages. A short write of a header or body returns false.
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (fwrite(page.header, 1, page.header_len, file) != (size_t)page.header_len ||
            fwrite(page.body, 1, page.body_len, file) != (size_t)page.body_len)
            return false;
    }
    return true;
}

// Encodes `frames` frames of `channels` whose samples `sample` gives.
static bool _TestAudio_EncodeOgg(const std::string& path, int channels, int rate, long frames,
                                 const std::function<float(long frame, int channel)>& sample) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    // VBR quality 0.3; if setup fails ok is false, no encoder state is made, and only info and
    // comment are cleared before the file closes.
    bool ok = vorbis_encode_init_vbr(&info, channels, rate, 0.3f) == 0;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    if (ok) {
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        // A fixed serial number rather than a random one keeps the bytes the same from call to
        // call.
        ogg_stream_init(&stream, 1234);
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentHeader);
        ogg_stream_packetin(&stream, &codeHeader);
        // The three header packets are flushed onto their own pages before any audio page.
        ok = _TestAudio_WritePages(file, &stream, true);

        const long kChunk = 1024;
        // The loop runs one pass past the last frame: with 2500 frames the chunks are 1024, 1024
        // and 452, then a pass with n = 0 tells the encoder the stream ended and done becomes
        // 2501, ending the loop; with 0 frames that end pass comes first.
        for (long done = 0; ok && done <= frames;) {
            long n = frames - done < kChunk ? frames - done : kChunk;
            if (n > 0) {
                float** pcm = vorbis_analysis_buffer(&dsp, (int)n);
                for (int c = 0; c < channels; ++c)
                    for (long i = 0; i < n; ++i) pcm[c][i] = sample(done + i, c);
            }
            vorbis_analysis_wrote(&dsp, (int)n); // 0 marks the end of the stream
            done += n > 0 ? n : 1;
            // Each ready block is analysed and its packets moved into the stream, writing any page
            // they fill.
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                    ogg_stream_packetin(&stream, &packet);
                    // After a failed write ok stays false and no more pages are written, but
                    // packets are still drained.
                    ok = ok && _TestAudio_WritePages(file, &stream, false);
                }
            }
        }
        // The final flush writes the last partial page, which holds the end of the stream.
        ok = ok && _TestAudio_WritePages(file, &stream, true);
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The file is closed even on failure, and a failed close also returns false.
    return fclose(file) == 0 && ok;
}

bool TestAudio_WriteOgg(const std::string& path, int channels, int rate, long frames) {
    return _TestAudio_EncodeOgg(path, channels, rate, frames, [rate](long frame, int channel) {
        return _TestAudio_Sample(frame, channel, rate);
    });
}

bool TestAudio_WriteOggSamples(const std::string& path, int channels, int rate,
                               const std::vector<float>& samples) {
    // Frames are samples.size() / channels rounded down, so samples past the last whole frame are
    // not encoded: 6 samples on 4 channels give one frame.
    return _TestAudio_EncodeOgg(
        path, channels, rate, (long)(samples.size() / channels),
        [&](long frame, int channel) { return samples[(size_t)frame * channels + channel]; });
}

bool TestAudio_WriteWav(const std::string& path, int channels, int rate, long frames, int format) {
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    // A format of 0 selects 16-bit PCM WAV.
    info.format = format ? format : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> samples((size_t)frames * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[(size_t)i * channels + c] = _TestAudio_Sample(i, c, rate);
    // sf_writef_float counts frames, not samples.
    bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

bool TestAudio_Truncate(const std::string& from, const std::string& to, long bytes) {
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    // At most `bytes` bytes are read from the source.
    std::vector<char> data((size_t)bytes);
    size_t got = fread(data.data(), 1, data.size(), in);
    fclose(in);
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) return false;
    // A source shorter than `bytes` is still copied as far as it goes, but the result is false.
    bool ok = fwrite(data.data(), 1, got, out) == got && got == (size_t)bytes;
    return fclose(out) == 0 && ok;
}

bool TestAudio_WriteText(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && ok;
}
