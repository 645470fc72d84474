// ruvo-rocket: the sync controller. Turns the music's playing position into
// the current row and answers what a track's value is at that row.
//
// One process-wide RocketSync, made by the first Rocket_Init,
// Rocket_SetBeatsPerMinute, Rocket_SetRowsPerBeat or _Rocket_GetSingleton and
// freed only by Rocket_Disconnect. It does not own the music.
//
// Units: time in seconds, rows per second = beats per minute / 60 * rows per
// beat (140 BPM at 4 rows per beat: 9.333... rows a second). Rocket_UpdateRow
// reads the music's position once and every track read until the next update
// sees that one fractional row; the row is never rounded.
//
// The show clock. row = seconds * rows per second, where seconds is the show
// clock (RocketSync::seconds, Rocket_GetShowTime), not the position read from
// the music: OpenAL advances a source's position only once per mixing period
// (1024 samples, 23.2 ms at 44.1 kHz), so frames 16 ms apart would read the
// same position about one time in three and draw the same moment twice.
// `time` and Rocket_GetTime keep the position read. While the music plays the
// show clock advances with the platform clock (Platform_GetClockSeconds,
// monotonic, sub-millisecond; replaceable through Rocket_SetClock) and is
// steered towards the music's position:
// - The music's position at an update is estimated as the clock reading plus
//   the music's lead over the clock: the largest (position read - clock
//   reading) of the last 1 to 2 s, since the music is at least where it
//   reads. That follows the steps that came on time, the device's own clock:
//   a mixer thread that runs late (on OpenAL Soft's null output the position
//   moves up to about 15 ms late) does not drag it back. A mixer more than a period late has
//   stalled: the estimate then holds at two mixing periods beyond the position read. The mixing
//   period is the smallest advance of the position between two updates over the same 1 to 2 s (50
//   ms before one was seen).
// - The show clock's advance is the clock's advance, plus (estimate - where the
//   clock would be) / 0.25 s of it, that share held between -50 % and +10 %:
//   small offsets are worked off over several frames, and while playing the
//   clock never runs backwards and never holds still. Ahead of the music it
//   slows down until the music catches up; behind by more than 50 ms (a
//   resume, a stall of the audio device that ended) it jumps to the estimate.
// - Rocket_SetRow sets it exactly and at once (a seek back is the one way it
//   goes backwards), and so do Rocket_Play, Rocket_Pause and the start: while
//   not playing it is the position read. A music that reads more than 0.5 s
//   behind the last read was moved (sought or looped): the clock follows it
//   at once.
// A second after the start it stays within a few milliseconds of the music's
// position on the device's clock, typically 1 to 3 ms behind it (the
// estimate's lag); bench/show_clock_bench measures it.
//
// The platform clock carries the time on its own when the music cannot:
// - Rocket_Init without music (no audio device, or the music failed to load)
//   runs the whole show on the clock from Rocket_StartSync on, so a silent
//   show still reaches its end. The "No music pointer given to RocketSync"
//   line is still reported, but the answer is true.
// - When the music stops on its own while the show plays (a file shorter than
//   the show, or a source that cannot play), the time runs on from the show
//   clock of the last update, instead of jumping back to the 0 OpenAL then
//   reports.
// On the clock, pausing freezes the time, resuming runs it on, and
// Rocket_SetRow moves it; `time` is the show clock there.
//
// Paused on a row Rocket_SetRow set, the row stays that whole number for as
// long as the show clock stands where the move left it: a position read back
// in samples may lie a hair before the row (33.5357 s is 1478924.9 samples),
// and a key on that row must be what the paused picture shows.
//
// Failure: starting without a controller raises "No RocketSync instance",
// starting or resuming a controller made without Rocket_Init raises "No music
// loaded" (assertions of "rocket/ruvo-rocket"); after an ignored assertion the
// call does nothing. The other calls expect an existing controller.
//
// This build has no editor link: the track registry stays empty, and the add
// and save operations do nothing.
#pragma once

#include "rocket/device.h"
#include "rocket/track.h"
#include "ruvo/pc-music.h"

#include <cstdint>

enum RocketState : int32_t {
    RocketPlaying = 0, // started or resumed
    RocketPaused = 1,  // paused by Rocket_Pause
    RocketStopped = 2, // a new controller
};

enum { RocketMaxTracks = 512 };

struct RocketSync {
    sync_device* device; // track files under "sync"; unused otherwise
    Music* music;        // not owned; null when the clock drives the show
    double bpm;
    int32_t rowsPerBeat;
    double row;
    double rowRate; // rows per second
    RocketState state;
    float time;          // music position read by the last update (the clock's time on the clock)
    sync_track** tracks; // RocketMaxTracks slots, null where nothing is registered
    uint16_t trackCount; // always 0 in this build
    bool onClock;        // the platform clock carries the time, not the music
    double anchorClock;  // clock reading at the anchor (on the clock)
    double anchorTime;   // show time at the anchor (on the clock)
    double seconds;      // the show clock at the last update: row = seconds * rowRate
    double secondsAt;    // clock reading of that update
    double musicLead;    // the estimate of the music's position minus the clock reading
    double musicPeriod;  // the music's mixing period as seen; 0 before one was
    double leadNow;      // largest (position read - clock reading) in the current window
    double leadBefore;   // the same in the window before
    double periodNow;    // smallest advance of the position in the current window; 0: none
    double periodBefore; // the same in the window before
    double windowSince;  // clock reading at the start of the current window
    bool rowHeld;        // paused on a row Rocket_SetRow set: that row exactly
    double heldSeconds;  // the show clock Rocket_SetRow left
};

// Seconds on a steady clock; only differences count.
typedef double (*RocketClock)();
// Replaces the platform clock; null restores it. Tests drive time this way.
void Rocket_SetClock(RocketClock clock);
// Reads the music's position in seconds.
typedef float (*RocketMusicPosition)(const Music* music);
// Replaces Music_GetElapsedSeconds as the reader of the music's position; null
// restores it. Tests feed a position that moves in mixing periods this way;
// the transport still goes to the music.
void Rocket_SetMusicPosition(RocketMusicPosition position);

RocketSync* _Rocket_GetSingleton();

// Rows per second at a tempo: beatsPerMinute / 60 * rowsPerBeat, in double
// (140 at 4 rows a beat: 9.333...). The controller's rowRate, and the one
// rule for turning show seconds into rows wherever they are turned.
double Rocket_RowsPerSecond(double beatsPerMinute, int rowsPerBeat);

bool Rocket_Init(Music* music, float beatsPerMinute, int rowsPerBeat);
void Rocket_SetBeatsPerMinute(float beatsPerMinute);
void Rocket_SetRowsPerBeat(int rowsPerBeat);
void Rocket_StartSync();
void Rocket_Play();
void Rocket_Pause(bool pause);
// Plays the music at `rate` times its speed, its pitch following; 1 restores
// it. At another rate the show clock is the music's position as read at
// every update, without the steering that smooths it at full speed; on the
// platform clock the clock's time runs at the rate.
void Rocket_SetPlaybackRate(float rate);
float Rocket_PlaybackRate();
void Rocket_Pause_CB(int pause);
void Rocket_SetRow(int row);
void Rocket_SetRow_CB(int row);
// 1 playing, 0 paused or stopped.
int Rocket_IsPlaying_CB();
void Rocket_Disconnect();

void Rocket_UpdateRow();
double Rocket_GetRow();
int Rocket_GetRowInt();      // floor
float Rocket_GetTime();      // the music position read by the last update
double Rocket_GetShowTime(); // the show clock at the last update: row / rows per second
int Rocket_GetState();
// The frame log's note (pc-platform.h), which Rocket_Init installs: "ROW
// MUSIC_S STATE", the row drawn, the music position read and the state.
// Nothing without a controller. A program that adds to the note calls it
// from its own.
void Rocket_FrameNote(char* text, size_t size);

float Rocket_Float(const sync_track* track);
double Rocket_Double(const sync_track* track);
int Rocket_Int(const sync_track* track);   // Rocket_ToInt of the value
bool Rocket_Bool(const sync_track* track); // strictly above 0.0: NaN is false
// The value's floor (-0.5 gives -1), defined for every double: NaN gives 0,
// a floor beyond int's range the nearest end of it.
int Rocket_ToInt(double value);

// Null above index 511 and at any slot nothing was registered in.
sync_track* Rocket_GetTrack(uint16_t index);
// -1 when the track is not registered (always, in this build).
int Rocket_GetTrackIndex(const sync_track* track);

// Editor-link operations; in this build they register and save nothing.
sync_track* Rocket_AddTrack(const char* name);     // null
sync_track* Rocket_AddTempTrack(const char* name); // null
void Rocket_SaveTrack(const sync_track* track);
void Rocket_StartSaveToHeader(const char* headerName, const char* cppName);
void Rocket_EndSaveToHeader(const char* headerName, const char* cppName);
void Rocket_SetToBeSaved(const sync_track* track);
void Rocket_SaveAllTracks();
