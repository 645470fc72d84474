// pc-sound: sound effects, each a whole sample file in one OpenAL buffer on a
// source of its own, and what the audio layer shares: the playback status code
// and the OpenAL error check.
//
// Sound_Load reads the file with libsndfile as 16-bit PCM: 16-bit files are
// read as they are, any other sample format (8-bit, 24-bit, float...) is
// converted by libsndfile. Mono and stereo files play; a file with more
// channels is refused. A file shorter than its header says is padded with
// silence. The Sound record belongs to the caller and is never freed here;
// Sound_DeleteData releases its two OpenAL names only.
//
// Failure: a missing or unreadable file raises the "Sound_Load did not find"
// assertion, an unsupported or oversized file writes one "ERROR:" line to
// standard error; both return null, and a load that fails releases everything
// it made (file, names, block).
//
// Only Sound_Load checks OpenAL errors; the other calls make their OpenAL call
// and nothing else. The OpenAL device and context belong to the platform and
// must be current before any call here.
#pragma once

#include <cstdint>

// Playback status of a source (music or sound).
enum AudioStatus : int32_t {
    AudioStopped = 0,
    AudioPlaying = 1,
    AudioPaused = 2,
    AudioInitial = 3, // AL_INITIAL, and any state without a name here
};

struct Sound {
    uint32_t buffer; // OpenAL buffer with the samples
    uint32_t source; // OpenAL source with the buffer attached
    int64_t size;    // bytes of sample data
    bool looping;    // last flag given to Sound_SetLooping
};

Sound* Sound_Load(const char* path);
void Sound_Init(Sound* sound);
void Sound_DeleteData(Sound* sound);
void Sound_Play(Sound* sound);
void Sound_PlayEx(Sound* sound); // the same as Sound_Play on this platform
void Sound_Stop(Sound* sound);
// Pauses, or (pause false) plays whatever the source's state.
void Sound_SetPaused(Sound* sound, bool pause);
void Sound_SetLooping(Sound* sound, bool looping);
bool Sound_GetLooping(const Sound* sound);
void Sound_SetElapsedSeconds(Sound* sound, float seconds);
float Sound_GetElapsedSeconds(const Sound* sound);
AudioStatus Sound_GetStatus(const Sound* sound);

// The status of any OpenAL source. A source OpenAL cannot answer for (no
// current context, a name that is not a source) plays nothing and reports
// AudioStopped.
AudioStatus Sound_GetSourceStatus(uint32_t source);

// Reads alGetError; on an error logs (error level) "OpenAL error at <path> :
// <line>" and the error's text, without line ends. Never stops the caller.
void check_al_errors(const char* path, int64_t line);
