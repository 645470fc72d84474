// ruvo-rocket: the sync controller, its clock and its track getters.
#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-assert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

static const char* kPath = "rocket/ruvo-rocket";

// Steering of the show clock (the header says how they act).
static const double kSteerSeconds = 0.25;  // an offset is worked off at offset / this a second
static const double kMostFaster = 0.10;    // share of the clock's advance added at most
static const double kMostSlower = 0.50;    // share taken away at most: never still
static const double kJumpBehind = 0.050;   // further behind the music: jump to it
static const double kUnknownPeriod = 0.05; // mixing period assumed before one is seen
static const double kMovedBack = 0.5;      // a position this far back was moved
static const double kWindow = 1.0;         // the estimates keep what 1 to 2 s of updates saw

static RocketSync* instance = nullptr;

// The platform's running clock; the controller only takes differences of it.
static double _Rocket_PlatformClock() {
    return Platform_GetClockSeconds();
}
static RocketClock clock_ = _Rocket_PlatformClock;
static RocketMusicPosition musicPosition_ = Music_GetElapsedSeconds;
// The music's speed (Rocket_SetPlaybackRate).
static float playbackRate_ = 1.0f;

void Rocket_SetClock(RocketClock clock) {
    clock_ = clock ? clock : _Rocket_PlatformClock;
}

void Rocket_SetMusicPosition(RocketMusicPosition position) {
    musicPosition_ = position ? position : Music_GetElapsedSeconds;
}

void Rocket_FrameNote(char* text, size_t size) {
    if (instance)
        snprintf(text, size, "%.6f %.6f %d", instance->row, (double)instance->time,
                 (int)instance->state);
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

static bool _Rocket_FromMusic(const RocketSync* sync) {
    return sync->music && !sync->onClock;
}

// Show time at clock reading `now` on the clock: it runs only while playing.
static double _Rocket_ClockTime(const RocketSync* sync, double now) {
    if (sync->state != RocketPlaying) return sync->anchorTime;
    return sync->anchorTime + (now - sync->anchorClock) * playbackRate_;
}

static void _Rocket_Anchor(RocketSync* sync, double now, double time) {
    sync->anchorClock = now;
    sync->anchorTime = time;
}

// Sets the show clock exactly, at clock reading `now`, to `seconds`; the music
// was read at `position` then, which starts the estimate of its lead afresh.
static void _Rocket_SetShowClock(RocketSync* sync, double now, double seconds, float position) {
    sync->seconds = seconds;
    sync->secondsAt = now;
    sync->time = position;
    sync->musicLead = sync->leadNow = sync->leadBefore = (double)position - now;
    sync->windowSince = now;
}

// Takes in the position read at `now`: the music's lead over the clock is at
// least (position - now), and the mixing period is the smallest advance of the
// position between two updates. Both are kept over the current and the
// previous window, so that what a moved or stalled music left behind is
// forgotten again.
static void _Rocket_Observe(RocketSync* sync, double now, float position, float previous) {
    const double lower = (double)position - now;
    if (now - sync->windowSince >= kWindow || now < sync->windowSince) {
        sync->leadBefore = sync->leadNow;
        sync->leadNow = lower;
        sync->periodBefore = sync->periodNow;
        sync->periodNow = 0.0;
        sync->windowSince = now;
    } else {
        sync->leadNow = std::max(sync->leadNow, lower);
    }
    if (position > previous) {
        const double advance = (double)position - previous;
        if (sync->periodNow == 0.0 || advance < sync->periodNow) sync->periodNow = advance;
    }
    sync->musicPeriod = sync->periodBefore == 0.0 ? sync->periodNow
                        : sync->periodNow == 0.0  ? sync->periodBefore
                                                  : std::min(sync->periodBefore, sync->periodNow);
}

// The show clock from the music's position read at `now` (the header has the
// rules).
static void _Rocket_Follow(RocketSync* sync, double now, float position) {
    const float previous = sync->time;
    if (sync->state != RocketPlaying || position < previous - kMovedBack || playbackRate_ != 1.0f) {
        _Rocket_SetShowClock(sync, now, position, position);
        return;
    }
    sync->time = position;
    _Rocket_Observe(sync, now, position, previous);
    const double elapsed = now > sync->secondsAt ? now - sync->secondsAt : 0.0;
    // The music is at least where it reads; a mixer more than a period late
    // has stalled, so the estimate holds at two periods beyond the position.
    const double period = sync->musicPeriod > 0.0 ? sync->musicPeriod : kUnknownPeriod;
    const double lead =
        std::min(std::max(sync->leadNow, sync->leadBefore), (double)position + 2.0 * period - now);
    sync->musicLead = lead;
    const double music = now + lead;
    const double coasting = sync->seconds + elapsed;
    const double behind = music - coasting;
    if (behind > kJumpBehind) {
        sync->seconds = music;
    } else {
        const double share = std::min(kMostFaster, std::max(-kMostSlower, behind / kSteerSeconds));
        sync->seconds = coasting + elapsed * share;
    }
    sync->secondsAt = now;
}

// Every state change re-anchors the clock, so time on the clock freezes on a
// pause and runs on from the same value on resume. From the music, a change
// sets the show clock to the music's position at once.
static void _Rocket_SetState(RocketSync* sync, RocketState state) {
    const double now = clock_();
    const bool running = sync->state == RocketPlaying && state == RocketPlaying;
    if (_Rocket_FromMusic(sync)) {
        if (!running) {
            const float position = musicPosition_(sync->music);
            _Rocket_SetShowClock(sync, now, position, position);
        }
        _Rocket_Anchor(sync, now, sync->seconds);
    } else {
        _Rocket_Anchor(sync, now, _Rocket_ClockTime(sync, now));
    }
    sync->state = state;
}

double Rocket_RowsPerSecond(double beatsPerMinute, int rowsPerBeat) {
    return beatsPerMinute / 60.0 * rowsPerBeat;
}

bool Rocket_Init(Music* music, float beatsPerMinute, int rowsPerBeat) {
    if (!music) perror("No music pointer given to RocketSync\n");
    sync_device* device = sync_create_device("sync");
    RocketSync* sync = _Rocket_GetSingleton();
    sync->device = device;
    sync->bpm = (double)beatsPerMinute;
    sync->music = music;
    sync->rowsPerBeat = rowsPerBeat;
    sync->rowRate = Rocket_RowsPerSecond(sync->bpm, sync->rowsPerBeat);
    sync->onClock = music == nullptr;
    sync->musicPeriod = sync->periodNow = sync->periodBefore = 0.0;
    const double now = clock_();
    sync->windowSince = now;
    _Rocket_Anchor(sync, now, sync->seconds);
    sync->secondsAt = now;
    Platform_SetFrameNote(Rocket_FrameNote);
    return true;
}

void Rocket_SetBeatsPerMinute(float beatsPerMinute) {
    RocketSync* sync = _Rocket_GetSingleton();
    sync->bpm = (double)beatsPerMinute;
    sync->rowRate = Rocket_RowsPerSecond(sync->bpm, sync->rowsPerBeat);
}

void Rocket_SetRowsPerBeat(int rowsPerBeat) {
    RocketSync* sync = _Rocket_GetSingleton();
    sync->rowsPerBeat = rowsPerBeat;
    sync->rowRate = Rocket_RowsPerSecond(sync->bpm, sync->rowsPerBeat);
}

void Rocket_Play() {
    // One check site for every way of starting (StartSync, Pause, the callbacks).
    bool canPlay = instance && (instance->music || instance->onClock);
    RUVO_ASSERT(canPlay, kPath, "No music loaded");
    if (!canPlay) return;
    if (_Rocket_FromMusic(instance)) Music_Play(instance->music, false);
    _Rocket_SetState(instance, RocketPlaying);
}

void Rocket_StartSync() {
    RUVO_ASSERT(instance, kPath, "No RocketSync instance");
    if (!instance) return;
    Rocket_Play();
}

void Rocket_Pause(bool pause) {
    if (_Rocket_FromMusic(instance)) Music_SetPaused(instance->music, pause);
    if (pause)
        _Rocket_SetState(instance, RocketPaused);
    else if (instance->state == RocketStopped)
        Rocket_Play();
    else
        _Rocket_SetState(instance, RocketPlaying);
}

void Rocket_SetPlaybackRate(float rate) {
    if (instance && _Rocket_FromMusic(instance)) {
        Music_SetPitch(instance->music, rate);
    } else if (instance) {
        // The clock's time so far at the old rate.
        const double now = clock_();
        _Rocket_Anchor(instance, now, _Rocket_ClockTime(instance, now));
    }
    playbackRate_ = rate;
}

float Rocket_PlaybackRate() {
    return playbackRate_;
}

void Rocket_Pause_CB(int pause) {
    Rocket_Pause(pause != 0);
}

void Rocket_SetRow(int row) {
    RocketSync* sync = instance;
    sync->row = (double)row;
    // Without a tempo no position belongs to the row: the time stays.
    if (sync->rowRate == 0.0) return;
    const double seconds = row / sync->rowRate;
    const double now = clock_();
    if (_Rocket_FromMusic(sync)) {
        Music_SetElapsedSeconds(sync->music, (float)seconds);
        // Read back, so the next update does not take the position's
        // rounding to a sample for a move.
        _Rocket_SetShowClock(sync, now, seconds, musicPosition_(sync->music));
    } else {
        sync->seconds = seconds;
        sync->secondsAt = now;
    }
    _Rocket_Anchor(sync, now, seconds);
    // Standing still, the clock reads the position read back here.
    sync->rowHeld = true;
    sync->heldSeconds = _Rocket_FromMusic(sync) ? (double)sync->time : sync->seconds;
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
    Platform_SetFrameNote(nullptr);
    if (instance->device) sync_destroy_device(instance->device);
    free(instance->tracks);
    free(instance);
    instance = nullptr;
}

void Rocket_UpdateRow() {
    RocketSync* sync = instance;
    const double now = clock_();
    if (_Rocket_FromMusic(sync)) {
        const float position = musicPosition_(sync->music);
        // A music that ended reads 0 again. The status is asked only when the
        // position did not move on, so a playing show costs one query.
        if (position <= sync->time && Music_GetStatus(sync->music) == AudioStopped) {
            // On from the show clock of the last update, at that update's clock.
            sync->onClock = true;
            _Rocket_Anchor(sync, sync->secondsAt, sync->seconds);
        } else {
            _Rocket_Follow(sync, now, position);
        }
    }
    if (sync->onClock) {
        sync->seconds = _Rocket_ClockTime(sync, now);
        sync->secondsAt = now;
        sync->time = (float)sync->seconds;
    }
    // Still where a move left it, paused: the row moved to, exactly.
    sync->rowHeld = sync->rowHeld && sync->seconds == sync->heldSeconds;
    if (!(sync->rowHeld && sync->state == RocketPaused)) sync->row = sync->seconds * sync->rowRate;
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

double Rocket_GetShowTime() {
    return instance->seconds;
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

int Rocket_ToInt(double value) {
    const double whole = floor(value);
    if (whole != whole) return 0;
    if (whole >= (double)INT_MAX) return INT_MAX;
    if (whole <= (double)INT_MIN) return INT_MIN;
    return (int)whole;
}

int Rocket_Int(const sync_track* track) {
    return Rocket_ToInt(sync_get_val(track, instance->row));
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
