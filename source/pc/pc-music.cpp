// pc-music: Ogg Vorbis decoded whole into one OpenAL buffer, WAV through a
// Sound, and the transport of the music's source.
#include "ruvo/pc-music.h"
#include "ruvo/pc-sound.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-compat.h"
#include "ruvo/ruvo-log.h"

#include <AL/al.h>
// Our own callback set below replaces the header's static ones.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

static const char* kPath = "source/pc/pc-music";
static const int kReadRequestBytes = 4096;

// The state of the Ogg load in progress; one at a time.
static struct {
    // The most recent load's buffer name, also copied into Music.buffer.
    ALuint buffer; // buffer of the most recent Ogg load
    FILE* file;    // open only during a load
    uint8_t channels;
    int32_t sampleRate;
    uint8_t bitsPerSample; // always 16
    ALuint source;         // source of the most recent Ogg load
    ALenum format;
    OggVorbis_File vorbisFile;
    bool vorbisOpen; // vorbisFile holds decoder state to clear
    // The logical bitstream index that ov_read writes back on each call.
    int32_t section;
} audioData;

// The PCM block of the load in progress. It is null outside a load, so _Music_EndLoad's free has
// nothing to release.
static char* pcmBuffer = nullptr;

// libvorbisfile's stdio callbacks without a close: the loader closes the file.
static size_t _Music_OggRead(void* ptr, size_t size, size_t count, void* file) {
    return fread(ptr, size, count, (FILE*)file);
}
static int _Music_OggSeek(void* file, ogg_int64_t offset, int whence) {
    if (!file) return -1;
    return _fseeki64((FILE*)file, offset, whence);
}
static long _Music_OggTell(void* file) {
    return ftell((FILE*)file);
}
// The close slot is null, so ov_clear leaves the FILE open and each loader closes it itself.
static const ov_callbacks kNoCloseCallbacks = {_Music_OggRead, _Music_OggSeek, nullptr,
                                               _Music_OggTell};

static void _Music_WriteLine(FILE* stream, const char* text) {
    fputs(text, stream);
    fputc('\n', stream);
    fflush(stream);
}

static bool LoadAudioDataFilePtr(const char* path) {
    audioData.file = fopen(path, "rb");
    if (!audioData.file) {
        RUVO_ASSERTF(false, kPath, "Music_Load did not find %s\n", path);
        return false;
    }
    return true;
}

// Marks the decoder open only on success, so _Music_EndLoad calls ov_clear just when there is
// decoder state to clear.
static bool OpenOggNoCallbacks() {
    if (ov_open_callbacks(audioData.file, &audioData.vorbisFile, nullptr, 0, kNoCloseCallbacks) <
        0) {
        _Music_WriteLine(stderr, "OGG Error: could not use ov_open_callbacks");
        return false;
    }
    audioData.vorbisOpen = true;
    return true;
}

static bool ReadOggProperties() {
    // Passing -1 asks for the current bitstream's info. Only 1 or 2 channels are accepted, always
    // read as 16-bit; for example, a 6-channel stream logs the error and returns false.
    vorbis_info* info = ov_info(&audioData.vorbisFile, -1);
    audioData.channels = (uint8_t)info->channels;
    audioData.sampleRate = (int32_t)info->rate;
    audioData.bitsPerSample = 16;
    if (info->channels == 1) {
        audioData.format = AL_FORMAT_MONO16;
    } else if (info->channels == 2) {
        audioData.format = AL_FORMAT_STEREO16;
    } else {
        fprintf(stderr, "ERROR: unrecognised ogg format: %d channels, %d bps\n", info->channels,
                (int)audioData.bitsPerSample);
        fflush(stderr);
        return false;
    }
    return true;
}

// Bytes of 16-bit PCM the whole stream decodes to, or -1 (with the reason in
// `error`) when a signed 32-bit count cannot hold them.
static int64_t _Music_PCMBytes(OggVorbis_File* vorbisFile, int channels, char* error,
                               size_t errorSize) {
    // Worked example: three minutes of stereo at 44100 Hz is 7,938,000 samples, giving 31,752,000
    // bytes. The INT32_MAX limit is about 536.8 million stereo samples, roughly 3.4 hours at that
    // rate.
    int64_t samples = ov_pcm_total(vorbisFile, -1);
    // A negative total from ov_pcm_total stays -1. The product is taken in 64 bits so it can be
    // compared with INT32_MAX before any narrowing.
    int64_t size = samples < 0 ? -1 : (int64_t)channels * samples * 2;
    if (size < 0 || size > INT32_MAX) {
        snprintf(error, errorSize, "ERROR: ogg stream too large to decode at once: %lld samples",
                 (long long)samples);
        return -1;
    }
    return size;
}
static int64_t _Music_PCMSize() {
    char error[128];
    int64_t size = _Music_PCMBytes(&audioData.vorbisFile, audioData.channels, error, sizeof error);
    if (size < 0) _Music_WriteLine(stderr, error);
    return size;
}

// The PCM block is written once, front to back, and dropped right after the
// upload. A show's music decodes to tens of megabytes; backed by huge pages the
// block costs a few dozen page faults instead of thousands, a large share of
// what a load spends beyond decoding. Released with free().
static char* _Music_AllocatePCM(int64_t size) {
    // 2 << 20 is 2,097,152 bytes. aligned_alloc is given a size that is a whole number of these
    // pages: 31,752,000 bytes rounds up to 16 pages, or 33,554,432 bytes. A block under one page,
    // or an aligned_alloc that fails, falls back to malloc.
    const int64_t kHugePage = 2 << 20;
    if (size >= kHugePage) {
        size_t rounded = (size_t)((size + kHugePage - 1) / kHugePage * kHugePage);
        if (void* block = aligned_alloc((size_t)kHugePage, rounded)) {
            // The result is not checked. Without huge pages the block still works as ordinary
            // memory.
            madvise(block, rounded, MADV_HUGEPAGE);
            return (char*)block;
        }
    }
    // A zero size asks for 1 byte, so a null result means only that memory ran out.
    return (char*)malloc(size ? (size_t)size : 1);
}

static const char* _Music_SeekError(int code) {
    switch (code) {
        case OV_ENOSEEK: return "ERROR: OV_ENOSEEK found when trying to loop";
        case OV_EBADLINK: return "ERROR: OV_EBADLINK found when trying to loop";
        case OV_EINVAL: return "ERROR: OV_EINVAL found when trying to loop";
        case OV_EFAULT: return "ERROR: OV_EFAULT found when trying to loop";
        case OV_EREAD: return "ERROR: OV_EREAD found when trying to loop";
        case OV_EOF: return "ERROR: OV_EOF found when trying to loop";
        default: return "ERROR: Unknown error in ov_raw_seek";
    }
}

// Fills the block with little-endian signed 16-bit samples in requests of at
// most 4096 bytes, then rewinds the stream. Returns the byte count, or -1 on a
// decoder error (its line in `error`) or when `cancel` is set between reads.
static int32_t _Music_ReadPCM(OggVorbis_File* vorbisFile, int* section, char* block, int32_t size,
                              const std::atomic<bool>* cancel, const char** error) {
    int32_t count = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            *error = "cancelled";
            return -1;
        }
        // Each request is the smaller of the space left and 4096 bytes: with 10,000 bytes left it
        // asks for 4096, and with 1,000 left it asks for 1,000.
        int request = size - count < kReadRequestBytes ? size - count : kReadRequestBytes;
        // The arguments ask for little-endian (0), 2-byte words (2), signed (1). Positive results
        // are byte counts that are added to count.
        long result = ov_read(vorbisFile, block + count, request, 0, 2, 1, section);
        if (result > 0) {
            count += (int32_t)result;
        } else if (result == 0) {
            // At end of stream the decoder is rewound to the start. Only a successful rewind
            // returns the byte count; a failed one returns -1 with its error line.
            int seek = ov_raw_seek(vorbisFile, 0);
            if (seek == 0) return count;
            *error = _Music_SeekError(seek);
            return -1;
        } else if (result == OV_HOLE) {
            *error = "ERROR: OV_HOLE found in update of buffer ";
            return -1;
        } else if (result == OV_EBADLINK) {
            *error = "ERROR: OV_EBADLINK found in update of buffer ";
            return -1;
        } else if (result == OV_EINVAL) {
            *error = "ERROR: OV_EINVAL found in update of buffer ";
            return -1;
        } else {
            return count;
        }
    }
}
static int32_t ReadOggToPCMBuffer(char* block, int32_t size) {
    const char* error = nullptr;
    int32_t count =
        _Music_ReadPCM(&audioData.vorbisFile, &audioData.section, block, size, nullptr, &error);
    if (count < 0) _Music_WriteLine(stderr, error);
    return count;
}

// Judges the whole load by whether the generated name is a source, and reports the outcome on
// stdout or stderr.
static bool VerifyALSource() {
    ALboolean isSource = alIsSource(audioData.source);
    check_al_errors(kPath, __LINE__);
    if (isSource) {
        _Music_WriteLine(stdout, "Ogg file loaded ok");
    } else {
        fprintf(stderr, "Audiodata did not get valid AL source ID%u\n", audioData.source);
        fflush(stderr);
    }
    return isSource;
}

// Puts the source at the origin with no velocity, unit pitch and gain, and copies the Music's
// looping flag onto it.
static void SetALSourceToOrigo(Music* music) {
    alSourcef(audioData.source, AL_PITCH, 1.0f);
    check_al_errors(kPath, __LINE__);
    alSourcef(audioData.source, AL_GAIN, 1.0f);
    check_al_errors(kPath, __LINE__);
    alSource3f(audioData.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    check_al_errors(kPath, __LINE__);
    alSource3f(audioData.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    check_al_errors(kPath, __LINE__);
    alSourcei(audioData.source, AL_LOOPING, music->looping ? AL_TRUE : AL_FALSE);
    check_al_errors(kPath, __LINE__);
}

// Releases what a load holds while it runs: the PCM block, the file, the decoder.
static void _Music_EndLoad() {
    // Each release checks or clears its own piece, so this can run after any step of a load and
    // again afterwards without repeating work.
    free(pcmBuffer);
    pcmBuffer = nullptr;
    if (audioData.file) fclose(audioData.file);
    audioData.file = nullptr;
    if (audioData.vorbisOpen) ov_clear(&audioData.vorbisFile);
    audioData.vorbisOpen = false;
}

static bool LoadFileNonStreaming(const char* path, Music* music) {
    // Clears any pending AL error, so the check_al_errors calls below report only this load's
    // errors.
    alGetError();
    if (!LoadAudioDataFilePtr(path)) {
        Log_Error("Music_Load failed to open file\n");
        return false;
    }
    if (!OpenOggNoCallbacks()) {
        _Music_EndLoad();
        Log_Error("Music_Load failed to open ogg callbacks\n");
        return false;
    }
    if (!ReadOggProperties()) {
        _Music_EndLoad();
        Log_Error("Music_Load failed to read ogg properties\n");
        return false;
    }
    int64_t size = _Music_PCMSize();
    // A size of -1 has already been reported by _Music_PCMSize; only a failed allocation still
    // needs its own message.
    if (size < 0 || !(pcmBuffer = _Music_AllocatePCM(size))) {
        if (size >= 0) {
            fprintf(stderr, "ERROR: out of memory for %lld bytes of PCM\n", (long long)size);
            fflush(stderr);
        }
        _Music_EndLoad();
        return false;
    }

    // A generation that fails leaves the names alone: cleared first, the
    // names of the previous load are never taken for this one's.
    audioData.buffer = 0;
    audioData.source = 0;
    alGenBuffers(1, &audioData.buffer);
    check_al_errors(kPath, __LINE__);
    alGenSources(1, &audioData.source);
    check_al_errors(kPath, __LINE__);
    music->source = audioData.source;
    music->buffer = audioData.buffer;

    // The narrowing cannot lose bytes because _Music_PCMBytes caps the size at INT32_MAX.
    int32_t count = ReadOggToPCMBuffer(pcmBuffer, (int32_t)size);
    // With zero bytes decoded, nothing is uploaded and the source keeps no buffer; VerifyALSource
    // still decides the result.
    if (count > 0) {
        Log_Info("PCM data buffered\n");
        alBufferData(audioData.buffer, audioData.format, pcmBuffer, count, audioData.sampleRate);
        check_al_errors(kPath, __LINE__);
        alSourcei(audioData.source, AL_BUFFER, (ALint)audioData.buffer);
        check_al_errors(kPath, __LINE__);
    }
    bool ok = VerifyALSource();
    // The PCM block can be freed right after alBufferData, because OpenAL copies the data into its
    // buffer.
    _Music_EndLoad();
    if (!ok) {
        // On failure both names are deleted and zeroed. The Music still holds the copies taken
        // earlier, but the caller frees it on a false return.
        alDeleteSources(1, &audioData.source);
        alDeleteBuffers(1, &audioData.buffer);
        audioData.source = 0;
        audioData.buffer = 0;
        return false;
    }
    SetALSourceToOrigo(music);
    return true;
}

Music* Music_LoadOgg(const char* path) {
    Log_InfoF("Loading music from %s\n", path);
    // calloc leaves looping false, so a new Ogg source starts without looping.
    Music* music = (Music*)calloc(1, sizeof(Music));
    pcmBuffer = nullptr;
    if (!music || !LoadFileNonStreaming(path, music)) {
        free(music);
        return nullptr;
    }
    music->type = MusicOgg;
    return music;
}

// The decoder's line without its "ERROR: " and trailing space.
static void _Music_Reason(char* reason, size_t reasonSize, const char* path, const char* what,
                          const char* detail) {
    // Writes nothing when there is no reason buffer.
    if (!reason || !reasonSize) return;
    if (strncmp(detail, "ERROR: ", 7) == 0) detail += 7;
    int length = (int)strlen(detail);
    while (length > 0 && detail[length - 1] == ' ') --length;
    // For example, path "a.ogg" with detail "ERROR: OV_HOLE found in update of buffer " gives
    // "\"a.ogg\" cannot be decoded: OV_HOLE found in update of buffer". An empty detail gives no
    // colon.
    snprintf(reason, reasonSize, "\"%s\" %s%s%.*s", path, what, length ? ": " : "", length, detail);
}

// Works only on locals and the caller's MusicPCM, never on audioData or OpenAL. Any block it hands
// back belongs to the caller and is released with Music_FreePCM.
bool Music_DecodeOgg(const char* path, MusicPCM* pcm, char* reason, size_t reasonSize,
                     const std::atomic<bool>* cancel) {
    *pcm = MusicPCM{};
    if (reason && reasonSize) reason[0] = '\0';
    FILE* file = fopen(path, "rb");
    if (!file) {
        _Music_Reason(reason, reasonSize, path, "cannot be opened", strerror(errno));
        return false;
    }
    OggVorbis_File vorbisFile;
    if (ov_open_callbacks(file, &vorbisFile, nullptr, 0, kNoCloseCallbacks) < 0) {
        fclose(file);
        _Music_Reason(reason, reasonSize, path, "is not Ogg Vorbis", "");
        return false;
    }
    const char* what = "cannot be decoded";
    char detail[128] = "";
    char* block = nullptr;
    int32_t count = -1;
    vorbis_info* info = ov_info(&vorbisFile, -1);
    if (!info || (info->channels != 1 && info->channels != 2)) {
        what = "is neither mono nor stereo";
        if (info) snprintf(detail, sizeof detail, "%d channels", info->channels);
    } else {
        int64_t size = _Music_PCMBytes(&vorbisFile, info->channels, detail, sizeof detail);
        // When size is negative, detail already holds _Music_PCMBytes' line, block stays null and
        // count stays -1.
        if (size >= 0 && !(block = _Music_AllocatePCM(size)))
            snprintf(detail, sizeof detail, "out of memory for %lld bytes of PCM", (long long)size);
        if (block) {
            int section = 0;
            const char* error = "";
            count = _Music_ReadPCM(&vorbisFile, &section, block, (int32_t)size, cancel, &error);
            if (count < 0) snprintf(detail, sizeof detail, "%s", error);
        }
    }
    if (count >= 0) {
        pcm->samples = (int16_t*)block;
        pcm->channels = info->channels;
        // Frames are bytes divided by two bytes per sample per channel: 31,752,000 stereo bytes
        // gives 7,938,000 frames.
        pcm->frames = count / (2 * info->channels);
        pcm->rate = (int32_t)info->rate;
    } else {
        free(block);
        _Music_Reason(reason, reasonSize, path, what, detail);
    }
    // The decoder is cleared before the file is closed. With no close callback, ov_clear leaves
    // the file to this fclose.
    ov_clear(&vorbisFile);
    fclose(file);
    return count >= 0;
}

// Pairs with _Music_AllocatePCM's blocks, which come from malloc or aligned_alloc and are both
// released with free.
void Music_FreePCM(MusicPCM* pcm) {
    free(pcm->samples);
    *pcm = MusicPCM{};
}

Music* Music_LoadWav(const char* path) {
    Log_InfoF("Loading music from %s\n", path);
    Sound* sound = Sound_Load(path);
    if (!sound) return nullptr;
    // A WAV Music borrows the Sound's source and leaves buffer at 0; Music_DeleteData sends it
    // back to Sound_DeleteData.
    Music* music = (Music*)calloc(1, sizeof(Music));
    if (!music) return nullptr;
    pcmBuffer = nullptr;
    music->type = MusicWav;
    music->sound = sound;
    music->source = sound->source;
    return music;
}

void Music_Init(Music* music) {
    music->looping = false;
    pcmBuffer = nullptr;
}

bool Music_Play(Music* music, bool) {
    alSourcePlay(music->source);
    check_al_errors(kPath, __LINE__);
    return true;
}

// Only moves between playing and paused. A source that is stopped or has never played is not
// started by unpausing.
void Music_SetPaused(Music* music, bool pause) {
    ALint state = AL_INITIAL;
    alGetSourcei(music->source, AL_SOURCE_STATE, &state);
    if (pause && state == AL_PLAYING) {
        alSourcePause(music->source);
        check_al_errors(kPath, __LINE__);
    } else if (!pause && state == AL_PAUSED) {
        alSourcePlay(music->source);
        check_al_errors(kPath, __LINE__);
    }
}

void Music_SetPitch(Music* music, float pitch) {
    alSourcef(music->source, AL_PITCH, pitch);
    check_al_errors(kPath, __LINE__);
}

void Music_Stop(Music* music) {
    alSourceStop(music->source);
    check_al_errors(kPath, __LINE__);
}

// The flag is kept on the Music as well as on the source, and Music_GetLooping reads it back from
// there.
void Music_SetLooping(Music* music, bool looping) {
    music->looping = looping;
    alSourcei(music->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    check_al_errors(kPath, __LINE__);
}

bool Music_GetLooping(const Music* music) {
    return music->looping;
}

float Music_GetElapsedSeconds(const Music* music) {
    ALfloat seconds = 0.0f;
    // If the query fails, seconds keeps its 0.
    alGetSourcef(music->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void Music_SetElapsedSeconds(Music* music, float seconds) {
    alSourcef(music->source, AL_SEC_OFFSET, seconds);
    check_al_errors(kPath, __LINE__);
}

AudioStatus Music_GetStatus(const Music* music) {
    return Sound_GetSourceStatus(music->source);
}

void Music_DeleteData(Music* music) {
    if (music->sound) {
        Sound_DeleteData(music->sound);
    } else {
        // The source first: a buffer still queued on it cannot be deleted.
        alDeleteSources(1, &music->source);
        check_al_errors(kPath, __LINE__);
        alDeleteBuffers(1, &music->buffer);
        check_al_errors(kPath, __LINE__);
    }
    music->source = 0;
    music->buffer = 0;
}
