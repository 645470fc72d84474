// host: starts the show and steps it, for every way it runs: the live window
// (main.cpp), the capture tool, the frame benchmark and the tests.
//
// One start-up: the viewport on the picture, the orthographic projection, the
// grey clear colour, then Demo::Init. One update order: the clock moves on,
// Demo::Update reads the sync row from it and steps the traffic and the
// blips, Demo::Draw draws. What differs between the runs is the clock:
// - The live clock: the music's playing position, or the platform clock when
//   no audio device is open (the sync controller chooses, see ruvo-rocket);
//   the traffic steps by the platform's delta time. The window's loop
//   (pc-platform) calls Host_Update once a tick and Host_Draw once a redisplay.
// - The frame clock: frame k at F frames a second is the show at k / F
//   seconds. Each Host_Update is the next frame's update, and the traffic
//   steps by the time since the one before (1 / F for frame 0). Nothing plays:
//   the frame clock is for processes without an audio device.
//
// Where the show draws: the window, or the offscreen backend (pc-offscreen),
// a surfaceless context and a framebuffer of our own with the logical screen
// letterboxed in it as the window letterboxes it. No display server needed.
//
// The sync controller is driven through its calls only: the frame clock is
// the controller's clock (Rocket_SetClock), Host_Rewind moves its row. Times
// are seconds of show time, rows the controller's (show_time).
//
// A process starts the show once; everything the host keeps is per process.
#pragma once

#include <string>
#include <vector>

// The show reads its assets from "assets/" in the working directory. The
// places that may hold that folder, in the order they are tried: the working
// directory `cwd`; the folder of the program at path `program` and the two
// above it (a build tree, a copied folder); then the installed data folder,
// at its path relative to the program's folder as the build's install rules
// place the two (bin/ and share/halcyra/, the package's games/ or bin/ and
// share/games/halcyra/), so that a moved install still finds it. Paths
// are absolute and without "..": `program` as /proc/self/exe gives it.
std::vector<std::string> Host_AssetPlaces(const std::string& program, const std::string& cwd);
// The first of the places whose assets/ is a folder; "" when none is.
std::string Host_FirstAssetPlace(const std::vector<std::string>& places);
// Makes the first place that holds assets/ the working directory (the
// working directory stays when it has one). False when none has (the show's
// start-up then reports the missing file); *looked, when given, receives
// every place tried.
bool Host_FindAssets(std::vector<std::string>* looked = nullptr);
// The installed data folder Host_FindAssets found the assets in: the show
// runs installed. "" when they came from the working directory or a build
// tree, or were not found.
std::string Host_InstalledDataFolder();

// The live start-up, the program's init callback: the viewport on the
// logical screen, the live clock.
void Host_Start();

// The offscreen backend: makes a surfaceless GL context current with a
// framebuffer of width x height. False, with the reason in a few words in
// *problem, when either cannot be made.
bool Host_OpenOffscreen(int width, int height, const char** problem);
// A framebuffer of another size for the frames that follow; false when the
// driver cannot make it.
bool Host_ResizeOffscreen(int width, int height);

// The same start-up as Host_Start on the frame clock at framesPerSecond,
// standing at 0: into the offscreen framebuffer when one is open, otherwise
// into the current context's logical screen (tests draw on their own).
void Host_StartOnFrameClock(double framesPerSecond);

// The last frame drawn was the show's end (scene 99): the loop stops here,
// before another update.
bool Host_Ended();
// One update on the host's clock.
void Host_Update();
// One frame into the current viewport.
void Host_Draw();

// Frame clock, offscreen: the frame of the show at `seconds`. First every
// frame update up to that time not made yet, as the live loop would have made
// them; a time between two frames then gets an update of its own, and after
// the drawing the show is put back as it was before that update, so the
// frames that follow do not see it. Times must not go backwards.
void Host_DrawFrameAt(double seconds);
// Frame clock: back to frame 0 and row 0, the show not ended, as after the
// start-up (the traffic and the blips stay where they are). The frame clock
// is again the one the sync controller and the traffic read.
void Host_Rewind();
// Frame clock, for tests: every track read until the next update sees this
// row; the show itself is not stepped.
void Host_HoldAtRow(double row);
