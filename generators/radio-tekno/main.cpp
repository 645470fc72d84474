// radio-tekno: synthesises the show's music and writes it as Ogg Vorbis (for
// the show) and, on request, as WAV (for listening and checking with sox).
//
//   radio-tekno --ogg assets/radio_tekno.ogg [--wav mix.wav] [--quality 0.55]
//
// The output is the same bytes on every run: all noise comes from fixed seeds,
// the Ogg stream serial is fixed and nothing records a time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "encode.h"
#include "song.h"

namespace {

const int kStreamSerial = 0x0140BEA7;

int _Usage() {
    std::fprintf(stderr, "usage: radio-tekno [--ogg FILE] [--wav FILE] [--quality Q]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* oggPath = nullptr;
    const char* wavPath = nullptr;
    float quality = 0.55f;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc) return _Usage();
        if (std::strcmp(argv[i], "--ogg") == 0)
            oggPath = argv[++i];
        else if (std::strcmp(argv[i], "--wav") == 0)
            wavPath = argv[++i];
        else if (std::strcmp(argv[i], "--quality") == 0)
            quality = (float)std::atof(argv[++i]);
        else
            return _Usage();
    }
    if (!oggPath && !wavPath) return _Usage();
    if (!(quality >= -0.1f && quality <= 1.0f)) {
        std::fprintf(stderr, "radio-tekno: quality must lie in -0.1..1\n");
        return 2;
    }

    auto start = std::chrono::steady_clock::now();
    Stereo mix = Song_Render();
    auto rendered = std::chrono::steady_clock::now();

    double peak = 0.0, sum = 0.0;
    for (size_t i = 0; i < mix.Frames(); ++i) {
        peak = std::max(peak, (double)std::max(std::fabs(mix.left[i]), std::fabs(mix.right[i])));
        sum += (double)mix.left[i] * mix.left[i] + (double)mix.right[i] * mix.right[i];
    }
    double rms = std::sqrt(sum / (2.0 * mix.Frames()));

    if (wavPath && !Wav_Write(wavPath, mix)) return 1;
    if (oggPath && !Ogg_Write(oggPath, mix, quality, kStreamSerial)) return 1;
    auto end = std::chrono::steady_clock::now();

    using Seconds = std::chrono::duration<double>;
    std::printf("radio-tekno: %.2f s, peak %.2f dBFS, RMS %.2f dBFS; synthesis %.2f s, "
                "writing %.2f s\n",
                (double)mix.Frames() / kSampleRate, 20.0 * std::log10(peak), 20.0 * std::log10(rms),
                Seconds(rendered - start).count(), Seconds(end - rendered).count());
    return 0;
}
