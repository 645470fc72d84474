// ruvo-rocket: the sync controller. Turns the music's playing position into
// the current row and answers what a track's value is at that row.
//
// One process-wide RocketSync, made by the first Rocket_Init,
// Rocket_SetBeatsPerMinute, Rocket_SetRowsPerBeat or _Rocket_GetSingleton and
// freed only by Rocket_Disconnect. It does not own the music.
//
// Units: time in seconds, rows per second = beats per minute / 60 * rows per
// beat (140 BPM at 4 rows per beat: 9.333... rows a second). Rocket_UpdateRow
// reads the position once and every track read until the next update sees
// that one fractional row; the row is never rounded.
//
// The clock: normally the music's own position. The platform clock (GLUT's
// elapsed time, replaceable through Rocket_SetClock) carries the time instead
// when the music cannot:
// - Rocket_Init without music (no audio device, or the music failed to load)
//   runs the whole show on the clock from Rocket_StartSync on, so a silent
//   show still reaches its end. The "No music pointer given to RocketSync"
//   line is still reported, but the answer is true.
// - When the music stops on its own while the show plays (a file shorter than
//   the show, or a source that cannot play), the time runs on from the last
//   position read, instead of jumping back to the 0 OpenAL then reports.
// On the clock, pausing freezes the time, resuming runs it on, and
// Rocket_SetRow moves it.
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
    float time;          // seconds of show time at the last update
    sync_track** tracks; // RocketMaxTracks slots, null where nothing is registered
    uint16_t trackCount; // always 0 in this build
    bool onClock;        // the platform clock carries the time, not the music
    double anchorClock;  // clock reading at the anchor
    float anchorTime;    // show time at the anchor
};

// Seconds on a steady clock; only differences count.
typedef double (*RocketClock)();
// Replaces the platform clock; null restores it. Tests drive time this way.
void Rocket_SetClock(RocketClock clock);

RocketSync* _Rocket_GetSingleton();

bool Rocket_Init(Music* music, float beatsPerMinute, int rowsPerBeat);
void Rocket_SetBeatsPerMinute(float beatsPerMinute);
void Rocket_SetRowsPerBeat(int rowsPerBeat);
void Rocket_StartSync();
void Rocket_Play();
void Rocket_Pause(bool pause);
void Rocket_Pause_CB(int pause);
void Rocket_SetRow(int row);
void Rocket_SetRow_CB(int row);
// 1 playing, 0 paused or stopped.
int Rocket_IsPlaying_CB();
void Rocket_Disconnect();

void Rocket_UpdateRow();
double Rocket_GetRow();
int Rocket_GetRowInt(); // floor
float Rocket_GetTime();
int Rocket_GetState();

float Rocket_Float(const sync_track* track);
double Rocket_Double(const sync_track* track);
int Rocket_Int(const sync_track* track);   // floor: -0.5 gives -1
bool Rocket_Bool(const sync_track* track); // strictly above 0.0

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
