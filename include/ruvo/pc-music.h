// pc-music: one piece of music played through OpenAL; its playing position is
// the show's clock.
//
// Ogg Vorbis music (Music_LoadOgg) is decoded whole, synchronously, at load
// into one 16-bit PCM block that becomes a single OpenAL buffer on a source of
// its own; nothing is streamed, and the decoder, the file and the block live
// only while the load runs. WAV music (Music_LoadWav) is a Sound (pc-sound.h)
// played through this interface.
//
// Music_DecodeOgg decodes the same way into memory the caller keeps, for a
// reader of the samples (OpenAL cannot give back what a music's buffer holds).
//
// The loaders decode one Ogg file at a time; Music_DecodeOgg shares no state
// with them nor with itself, and runs on any thread. Each music keeps the
// names of its own buffer and source: Music_DeleteData deletes those (for WAV
// music, those of its sound) and leaves every other music playable. Music
// records belong to the caller and are never freed here.
//
// Positions are in seconds. Status codes are the AudioStatus of pc-sound.h.
// After almost every OpenAL call the module runs check_al_errors with the path
// "source/pc/pc-music".
//
// Failure: the loaders return null and release everything they made. A missing
// file raises the "Music_Load did not find" assertion and logs "Music_Load
// failed to open file"; a file that is not Ogg Vorbis writes "OGG Error: could
// not use ov_open_callbacks" to standard error; a stream that is neither mono
// nor stereo writes "ERROR: unrecognised ogg format: ..." to standard error; a
// decoded size beyond a signed 32-bit byte count writes "ERROR: ogg stream too
// large..." to standard error. A decoder error while reading (a damaged
// stream) writes one "ERROR: ..." line and gives a music that plays nothing.
//
// Needs a current OpenAL context (the platform opens it); without one the Ogg
// loader fails its source check and returns null.
#pragma once

#include "ruvo/pc-sound.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

enum MusicType : int32_t {
    MusicOgg = 0, // decoded Ogg Vorbis
    MusicWav = 1, // a WAV file played through a Sound
};

struct Music {
    int32_t type;    // MusicType
    uint32_t source; // OpenAL source the music plays on
    uint32_t buffer; // OpenAL buffer holding decoded Ogg music; 0 for WAV
    Sound* sound;    // WAV music: the sound holding buffer and source; null for Ogg
    bool looping;    // last flag given to Music_SetLooping
};

Music* Music_LoadOgg(const char* path);
Music* Music_LoadWav(const char* path);
void Music_Init(Music* music);
// Starts the source. The flag has no effect; always returns true.
bool Music_Play(Music* music, bool flag);
// Pauses a playing music, resumes a paused one; does nothing otherwise.
void Music_SetPaused(Music* music, bool pause);
void Music_Stop(Music* music);
// Plays at `pitch` times the speed, the pitch following (OpenAL's AL_PITCH);
// 1 is as recorded. The position still reads in the music's own seconds.
void Music_SetPitch(Music* music, float pitch);
void Music_SetLooping(Music* music, bool looping);
// The stored flag, not a query of OpenAL.
bool Music_GetLooping(const Music* music);
float Music_GetElapsedSeconds(const Music* music);
void Music_SetElapsedSeconds(Music* music, float seconds);
AudioStatus Music_GetStatus(const Music* music);
// Deletes the music's buffer and source (0 afterwards); the record stays.
void Music_DeleteData(Music* music);

// Ogg Vorbis decoded whole: interleaved little-endian signed 16-bit samples,
// `frames` of them a channel, as Music_LoadOgg gives them to OpenAL.
struct MusicPCM {
    int16_t* samples; // frames * channels; owned by the record, Music_FreePCM
    int64_t frames;
    int32_t channels; // 1 or 2
    int32_t rate;     // frames a second
};

// Decodes the Ogg Vorbis file at `path` into `pcm` on the calling thread.
// Nothing is logged, printed or asserted: a failure returns false with `pcm`
// empty and a one-line reason in `reason` (at most reasonSize bytes, the path
// quoted first): the file cannot be opened, is not Ogg Vorbis, is neither
// mono nor stereo, is too large, or its stream is damaged. A stream cut inside
// its audio decodes to what comes before the cut. When `cancel` is given and
// becomes true on another thread, the decode stops within one read of 4096
// bytes and fails with the reason "cancelled".
bool Music_DecodeOgg(const char* path, MusicPCM* pcm, char* reason, size_t reasonSize,
                     const std::atomic<bool>* cancel = nullptr);
// Frees the samples; the record is empty afterwards.
void Music_FreePCM(MusicPCM* pcm);
