// WAV and Ogg Vorbis writers of radio-tekno; see encode.h.
#include "encode.h"

#include "ruvo/ruvo-file.h"

#include <cstdio>
#include <string>

#include <vorbis/vorbisenc.h>

namespace {

// RIFF wants little-endian values, so 0x1234 is written as 0x34 then 0x12.
void _Put16(std::FILE* f, uint32_t v) {
    std::fputc((int)(v & 0xFF), f);
    std::fputc((int)((v >> 8) & 0xFF), f);
}
// The low half is written first, keeping the whole 32-bit value little-endian.
void _Put32(std::FILE* f, uint32_t v) {
    _Put16(f, v & 0xFFFF);
    _Put16(f, v >> 16);
}

// Both files are written whole or not at all (ruvo-file); a write that
// failed on the way is reported by the commit.
bool _Finish(FileWrite* write) {
    char reason[4200];
    if (File_Commit(write, reason, sizeof reason)) return true;
    std::fprintf(stderr, "radio-tekno: %s\n", reason);
    return false;
}

// This returns the handle inside the FileWrite. The caller writes through it and then must pass
// the same FileWrite to _Finish.
std::FILE* _Open(FileWrite* write, const char* path) {
    char reason[4200];
    if (File_Open(write, path, reason, sizeof reason)) return write->file;
    std::fprintf(stderr, "radio-tekno: %s\n", reason);
    return nullptr;
}

// The value is clamped, scaled and rounded. 1.0 gives 32767, −1.0 gives −32767 (never −32768), and
// 0.5 gives 16384.
int16_t _ToPcm16(float v) {
    float s = std::round(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
    return (int16_t)s;
}

// With flush set, every buffered packet goes out even on a partial page; otherwise only full pages
// do. ferror is sticky, so the result covers every earlier write too.
bool _WritePages(std::FILE* f, ogg_stream_state* os, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        std::fwrite(page.header, 1, (size_t)page.header_len, f);
        std::fwrite(page.body, 1, (size_t)page.body_len, f);
    }
    return !std::ferror(f);
}

} // namespace

bool Wav_Write(const char* path, const Stereo& mix) {
    FileWrite write;
    std::FILE* f = _Open(&write, path);
    if (!f) return false;
    // At 4 bytes a frame, 44100 frames give 176400. The RIFF size of 36 plus that counts
    // everything after its own field: "WAVE", the 24-byte fmt chunk and the 8-byte data header.
    uint32_t dataBytes = (uint32_t)(mix.Frames() * 4);
    std::fwrite("RIFF", 1, 4, f);
    _Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    _Put32(f, 16);
    _Put16(f, 1); // PCM
    _Put16(f, 2);
    _Put32(f, kSampleRate);
    // The byte rate is 176400, and the block align is 4: two channels of 16 bits.
    _Put32(f, kSampleRate * 4);
    _Put16(f, 4);
    _Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    _Put32(f, dataBytes);
    for (size_t i = 0; i < mix.Frames(); ++i) {
        // Frames are interleaved left then right. The cast keeps the two's-complement bits.
        _Put16(f, (uint16_t)_ToPcm16(mix.left[i]));
        _Put16(f, (uint16_t)_ToPcm16(mix.right[i]));
    }
    return _Finish(&write);
}

bool Ogg_Write(const char* path, const Stereo& mix, float quality, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The encoder is configured before the file opens, so a refused quality creates no file.
    if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, quality) != 0) {
        std::fprintf(stderr, "radio-tekno: the encoder refused quality %.2f\n", quality);
        vorbis_info_clear(&vi);
        return false;
    }
    FileWrite write;
    std::FILE* f = _Open(&write, path);
    if (!f) {
        vorbis_info_clear(&vi);
        return false;
    }

    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Radio Tekno");
    vorbis_comment_add_tag(&vc, "ARTIST", "HALCYRA");
    vorbis_comment_add_tag(&vc, "BPM", "140");

    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, codebooks;
    // The three header packets must open the stream, in this order.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // The audio starts on a fresh page, as decoders expect.
    bool ok = _WritePages(f, &os, true);

    // Feed the samples in chunks; an empty chunk marks the end, after which
    // the last blocks (with the end-of-stream packet) drain out.
    const size_t chunk = 4096;
    size_t done = 0;
    bool last = false;
    while (ok && !last) {
        // done never exceeds the frame count, so this cannot wrap. 10000 frames give chunks of
        // 4096, 4096 and 1808, then 0.
        size_t n = std::min(chunk, mix.Frames() - done);
        last = n == 0;
        if (last) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // This gives two per-channel arrays with room for n frames, channel 0 left and 1
            // right, matching the two channels given at init.
            float** buffer = vorbis_analysis_buffer(&vd, (int)n);
            std::copy(mix.left.begin() + done, mix.left.begin() + done + n, buffer[0]);
            std::copy(mix.right.begin() + done, mix.right.begin() + done + n, buffer[1]);
            vorbis_analysis_wrote(&vd, (int)n);
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // The write runs before the && so pages keep draining, and one failure keeps ok
                // false.
                ok = _WritePages(f, &os, false) && ok;
            }
        }
    }
    // This final flush emits the last partial page that holds the end of the stream.
    ok = _WritePages(f, &os, true) && ok;

    // The encoder state is released in reverse order of its setup, on success and failure alike.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return _Finish(&write);
}
