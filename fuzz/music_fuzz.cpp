// Fuzz target: Ogg Vorbis music through Music_LoadOgg (source/pc/pc-music),
// on OpenAL Soft's null output.
//
// An accepted file gives a music whose source OpenAL knows; it is released
// again (Music_DeleteData and the record), so the leak check at the end of
// each input sees what a failed or finished load leaves behind. OpenAL's own
// pools grow once and stay (reachable from the device).
#include "fuzz_support.h"

#include "ruvo/pc-music.h"

#include <AL/al.h>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    if (!Fuzz_OpenAudio()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Music* music = Music_LoadOgg(Fuzz_InputPath(data, size));
    if (!music) return 0;
    FUZZ_CHECK(music->type == MusicOgg && alIsSource(music->source));
    Music_GetElapsedSeconds(music);
    Music_GetStatus(music);
    Music_DeleteData(music);
    free(music);
    return 0;
}
