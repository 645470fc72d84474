// Fuzz target: sound files (WAV, AIFF, FLAC, Ogg and whatever else libsndfile
// reads) through Sound_Load (source/pc/pc-sound), on OpenAL Soft's null
// output.
//
// An accepted file gives a sound of at most two channels whose byte count is
// even (16-bit samples); it is released again (Sound_DeleteData and the
// record), so the leak check at the end of each input sees what a failed load
// leaves behind.
#include "fuzz_support.h"

#include "ruvo/pc-sound.h"

#include <AL/al.h>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    if (!Fuzz_OpenAudio()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sound* sound = Sound_Load(Fuzz_InputPath(data, size));
    if (!sound) return 0;
    FUZZ_CHECK(sound->size >= 0 && sound->size % 2 == 0);
    FUZZ_CHECK(alIsSource(sound->source) && alIsBuffer(sound->buffer));
    Sound_GetStatus(sound);
    Sound_DeleteData(sound);
    free(sound);
    return 0;
}
