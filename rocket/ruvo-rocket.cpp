// ruvo-rocket: the sync controller, its clock and its track getters.
#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-assert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

static const char* kPath = "rocket/ruvo-rocket";

static RocketSync* instance = nullptr;

// The platform's running clock; the controller only takes differences of it.
static double _Rocket_PlatformClock() {
    return Platform_GetClockSeconds();
}
static RocketClock clock_ = _Rocket_PlatformClock;

void Rocket_SetClock(RocketClock clock) {
    clock_ = clock ? clock : _Rocket_PlatformClock;
}

static RocketSync* _Rocket_Create() {
    RocketSync* sync = (RocketSync*)calloc(1, sizeof(RocketSync));
    // Zeroed, so a slot nobody registered a track in reads as null.
    sync->tracks = (sync_track**)calloc(RocketMaxTracks, sizeof(sync_track*));
    sync->state = RocketStopped;
    sync->time = 0.0f;
    sync->trackCount = 0;
    instance = sync;
    return sync;
}

RocketSync* _Rocket_GetSingleton() {
    return instance ? instance : _Rocket_Create();
}

// Show time at clock reading `now`. On the clock it runs only while playing;
// from the music it is the position the last update read.
static float _Rocket_TimeAt(const RocketSync* sync, double now) {
    if (!sync->onClock) return sync->time;
    if (sync->state != RocketPlaying) return sync->anchorTime;
    return sync->anchorTime + (float)(now - sync->anchorClock);
}

static void _Rocket_Anchor(RocketSync* sync, double now, float time) {
    sync->anchorClock = now;
    sync->anchorTime = time;
}

// Every state change re-anchors the clock, so time on the clock freezes on a
// pause and runs on from the same value on resume.
static void _Rocket_SetState(RocketSync* sync, RocketState state) {
    double now = clock_();
    _Rocket_Anchor(sync, now, _Rocket_TimeAt(sync, now));
    sync->state = state;
}

bool Rocket_Init(Music* music, float beatsPerMinute, int rowsPerBeat) {
    if (!music) perror("No music pointer given to RocketSync\n");
    sync_device* device = sync_create_device("sync");
    RocketSync* sync = _Rocket_GetSingleton();
    sync->device = device;
    sync->bpm = (double)beatsPerMinute;
    sync->music = music;
    sync->rowsPerBeat = rowsPerBeat;
    sync->rowRate = sync->bpm / 60.0 * sync->rowsPerBeat;
    sync->onClock = music == nullptr;
    _Rocket_Anchor(sync, clock_(), sync->time);
    return true;
}

void Rocket_SetBeatsPerMinute(float beatsPerMinute) {
    RocketSync* sync = _Rocket_GetSingleton();
    sync->bpm = (double)beatsPerMinute;
    sync->rowRate = sync->rowsPerBeat * (sync->bpm / 60.0);
}

void Rocket_SetRowsPerBeat(int rowsPerBeat) {
    RocketSync* sync = _Rocket_GetSingleton();
    sync->rowsPerBeat = rowsPerBeat;
    sync->rowRate = sync->bpm / 60.0 * sync->rowsPerBeat;
}

void Rocket_Play() {
    // One check site for every way of starting (StartSync, Pause, the callbacks).
    bool canPlay = instance && (instance->music || instance->onClock);
    RUVO_ASSERT(canPlay, kPath, "No music loaded");
    if (!canPlay) return;
    if (instance->music && !instance->onClock) Music_Play(instance->music, false);
    _Rocket_SetState(instance, RocketPlaying);
}

void Rocket_StartSync() {
    RUVO_ASSERT(instance, kPath, "No RocketSync instance");
    if (!instance) return;
    Rocket_Play();
}

void Rocket_Pause(bool pause) {
    if (instance->music && !instance->onClock) Music_SetPaused(instance->music, pause);
    if (pause)
        _Rocket_SetState(instance, RocketPaused);
    else if (instance->state == RocketStopped)
        Rocket_Play();
    else
        _Rocket_SetState(instance, RocketPlaying);
}

void Rocket_Pause_CB(int pause) {
    Rocket_Pause(pause != 0);
}

void Rocket_SetRow(int row) {
    RocketSync* sync = instance;
    sync->row = (double)row;
    // Without a tempo no position belongs to the row: the time stays.
    if (sync->rowRate == 0.0) return;
    float seconds = (float)(row / sync->rowRate);
    if (sync->music && !sync->onClock) Music_SetElapsedSeconds(sync->music, seconds);
    _Rocket_Anchor(sync, clock_(), seconds);
}

void Rocket_SetRow_CB(int row) {
    Rocket_SetRow(row);
}

int Rocket_IsPlaying_CB() {
    switch (instance->state) {
        case RocketPlaying: return 1;
        case RocketPaused:
        case RocketStopped: return 0;
        default: return 2;
    }
}

void Rocket_Disconnect() {
    if (!instance) return;
    if (instance->device) sync_destroy_device(instance->device);
    free(instance->tracks);
    free(instance);
    instance = nullptr;
}

void Rocket_UpdateRow() {
    RocketSync* sync = instance;
    double now = clock_();
    if (!sync->onClock && sync->music) {
        float seconds = Music_GetElapsedSeconds(sync->music);
        // A music that ended reads 0 again. The status is asked only when the
        // position did not move on, so a playing show costs one query.
        if (seconds <= sync->time && Music_GetStatus(sync->music) == AudioStopped) {
            sync->onClock = true; // from the last position read, at that read's clock
        } else {
            sync->time = seconds;
            _Rocket_Anchor(sync, now, seconds);
        }
    }
    if (sync->onClock) sync->time = _Rocket_TimeAt(sync, now);
    sync->row = (double)sync->time * sync->rowRate;
}

double Rocket_GetRow() {
    return instance->row;
}

int Rocket_GetRowInt() {
    return (int)floor(instance->row);
}

float Rocket_GetTime() {
    return instance->time;
}

int Rocket_GetState() {
    return instance->state;
}

float Rocket_Float(const sync_track* track) {
    return (float)sync_get_val(track, instance->row);
}

double Rocket_Double(const sync_track* track) {
    return sync_get_val(track, instance->row);
}

int Rocket_Int(const sync_track* track) {
    return (int)floor(sync_get_val(track, instance->row));
}

bool Rocket_Bool(const sync_track* track) {
    return sync_get_val(track, instance->row) > 0.0;
}

sync_track* Rocket_GetTrack(uint16_t index) {
    if (index >= RocketMaxTracks) return nullptr;
    return instance->tracks[index];
}

int Rocket_GetTrackIndex(const sync_track* track) {
    for (int i = 0; i < instance->trackCount; ++i)
        if (instance->tracks[i] == track) return i;
    return -1;
}

sync_track* Rocket_AddTrack(const char*) {
    return nullptr;
}
sync_track* Rocket_AddTempTrack(const char*) {
    return nullptr;
}
void Rocket_SaveTrack(const sync_track*) {}
void Rocket_StartSaveToHeader(const char*, const char*) {}
void Rocket_EndSaveToHeader(const char*, const char*) {}
void Rocket_SetToBeSaved(const sync_track*) {}
void Rocket_SaveAllTracks() {}
