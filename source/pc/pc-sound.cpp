// pc-sound: sample files through libsndfile into OpenAL buffers, the status
// code and the OpenAL error check.
#include "ruvo/pc-sound.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"

#include <AL/al.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static const char* kPath = "source/pc/pc-sound";

void check_al_errors(const char* path, int64_t line) {
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    Log_ErrorF("OpenAL error at %s : %lld", path, (long long)line);
    switch (error) {
        case AL_INVALID_NAME:
            Log_Error("AL_INVALID_NAME: a bad name (ID) was passed to an OpenAL function");
            break;
        case AL_INVALID_ENUM:
            Log_Error("AL_INVALID_ENUM: an invalid enum value was passed to an OpenAL function");
            break;
        case AL_INVALID_VALUE:
            Log_Error("AL_INVALID_VALUE: an invalid value was passed to an OpenAL function");
            break;
        case AL_INVALID_OPERATION:
            Log_Error("AL_INVALID_OPERATION: the requested operation is not valid");
            break;
        case AL_OUT_OF_MEMORY:
            Log_Error("AL_OUT_OF_MEMORY: the requested operation resulted in OpenAL running out "
                      "of memory");
            break;
        default: Log_ErrorF("UNKNOWN AL ERROR: %d", error); break;
    }
}

AudioStatus Sound_GetSourceStatus(uint32_t source) {
    // alGetSourcei leaves the value alone when it cannot answer.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
        case AL_STOPPED: return AudioStopped;
        case AL_PLAYING: return AudioPlaying;
        case AL_PAUSED: return AudioPaused;
        default: return AudioInitial;
    }
}

// Refuses what cannot become one mono or stereo 16-bit buffer: other channel
// counts, and sizes a signed 32-bit byte count cannot hold. Returns the byte
// count, or -1 after writing the reason to standard error.
static int64_t _Sound_CheckFormat(const char* path, const SF_INFO& info) {
    if (info.channels < 1 || info.channels > 2) {
        fprintf(stderr, "ERROR: Sound_Load cannot play %d channels (mono or stereo only): %s\n",
                info.channels, path);
        fflush(stderr);
        return -1;
    }
    int64_t size = (int64_t)info.channels * (int64_t)info.frames * 2;
    if (info.frames < 0 || size > INT32_MAX) {
        fprintf(stderr, "ERROR: Sound_Load cannot hold %lld frames in one buffer: %s\n",
                (long long)info.frames, path);
        fflush(stderr);
        return -1;
    }
    return size;
}

// Reads up to `count` samples as 16-bit, whatever the file stores. libsndfile
// hands every format out as floats in -1..1 (integer formats divided by their
// full scale, so 16-bit data comes back exactly); converting those here keeps
// float files at their level, where libsndfile's own float-to-short read
// would either truncate them to near silence or rescale them to their peak.
static void _Sound_ReadShorts(SNDFILE* file, short* out, int64_t count) {
    const sf_count_t kChunk = 4096;
    float chunk[kChunk];
    while (count > 0) {
        sf_count_t got = sf_read_float(file, chunk, count < kChunk ? count : kChunk);
        if (got <= 0) return;
        for (sf_count_t i = 0; i < got; ++i) {
            float scaled = chunk[i] * 32768.0f;
            scaled = scaled > 32767.0f ? 32767.0f : scaled < -32768.0f ? -32768.0f : scaled;
            *out++ = (short)lrintf(scaled);
        }
        count -= got;
    }
}

Sound* Sound_Load(const char* path) {
    Log_InfoF("Loading sound from %s\n", path);
    SF_INFO info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        RUVO_ASSERTF(false, kPath, "Sound_Load did not find %s\n", path);
        return nullptr;
    }
    int64_t size = _Sound_CheckFormat(path, info);
    if (size < 0) {
        sf_close(file);
        return nullptr;
    }

    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    check_al_errors(kPath, __LINE__);
    alGenSources(1, &source);
    check_al_errors(kPath, __LINE__);

    // Zeroed, so that frames a short file does not deliver play as silence.
    short* block = (short*)calloc(size ? (size_t)size : 1, 1);
    Sound* sound = block ? (Sound*)calloc(1, sizeof(Sound)) : nullptr;
    if (!sound) {
        RUVO_ASSERT(false, kPath, "Out of memory!");
        free(block);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        sf_close(file);
        return nullptr;
    }
    sound->buffer = buffer;
    sound->source = source;
    sound->size = size;
    sound->looping = false;

    _Sound_ReadShorts(file, block, info.frames * info.channels);
    ALenum format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, block, (ALsizei)size, info.samplerate);
    check_al_errors(kPath, __LINE__);
    alSourcei(source, AL_BUFFER, (ALint)buffer);
    check_al_errors(kPath, __LINE__);

    free(block);
    sf_close(file);
    Log_Info("Sound loaded\n");
    return sound;
}

void Sound_Init(Sound* sound) {
    sound->buffer = 0;
    sound->source = 0;
    sound->size = 0;
    sound->looping = false;
}

void Sound_DeleteData(Sound* sound) {
    alDeleteSources(1, &sound->source);
    alDeleteBuffers(1, &sound->buffer);
}

void Sound_Play(Sound* sound) {
    alSourcePlay(sound->source);
}

void Sound_PlayEx(Sound* sound) {
    Sound_Play(sound);
}

void Sound_Stop(Sound* sound) {
    alSourceStop(sound->source);
}

void Sound_SetPaused(Sound* sound, bool pause) {
    if (pause)
        alSourcePause(sound->source);
    else
        alSourcePlay(sound->source);
}

void Sound_SetLooping(Sound* sound, bool looping) {
    sound->looping = looping;
    alSourcei(sound->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

bool Sound_GetLooping(const Sound* sound) {
    return sound->looping;
}

void Sound_SetElapsedSeconds(Sound* sound, float seconds) {
    alSourcef(sound->source, AL_SEC_OFFSET, seconds);
}

float Sound_GetElapsedSeconds(const Sound* sound) {
    ALfloat seconds = 0.0f;
    alGetSourcef(sound->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

AudioStatus Sound_GetStatus(const Sound* sound) {
    return Sound_GetSourceStatus(sound->source);
}
