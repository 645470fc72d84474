// Writing the rendered track: 16-bit PCM WAV for inspection and Ogg Vorbis
// (libvorbisenc) for the show. Both are written whole or not at all
// (ruvo-file: a temporary file beside the target, renamed into place), so a
// failed run never leaves a half-written asset behind. Return false after
// printing one line naming the file and the reason to stderr.
#pragma once

#include "dsp.h"

bool Wav_Write(const char* path, const Stereo& mix);
// VBR at `quality` (libvorbis scale -0.1..1; the tool's 0.55 averages about
// 160 kbit/s on this track) in a logical stream with the fixed `serial`, so
// the same samples always give the same bytes.
bool Ogg_Write(const char* path, const Stereo& mix, float quality, int serial);
