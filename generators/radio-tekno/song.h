// The show's track: arrangement, patterns and mix of radio-tekno.
//
// Timing: 140 beats per minute, 4 rows per beat, 16 rows per bar. One row is
// exactly 4725 frames at 44.1 kHz, so every row, beat and bar starts on a whole
// frame and row 0 is the first downbeat. The show ends at row 1048 on a final
// hit; the track runs on to kEndRow so the hit's tail decays in the music.
#pragma once

#include "dsp.h"

constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 16;
constexpr size_t kFramesPerRow = (size_t)kSampleRate * 60 / 140 / kRowsPerBeat;
constexpr int kShowEndRow = 1048;
constexpr int kEndRow = 1100;

// Renders the whole track, mixed, limited and faded, as 44.1 kHz stereo.
Stereo Song_Render();
