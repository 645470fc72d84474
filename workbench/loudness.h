// loudness: the music's loudness per row of the show, in a low band (where a
// kick sounds) and a high band (where a hi-hat sounds), for the strip beside
// the track view's rows, where a demo-maker finds the hits to put keys on.
//
// The show hands its decoded music to OpenAL and keeps none of it, and OpenAL
// cannot give it back; so the workbench decodes the music file once more
// (Music_DecodeOgg, the engine's own decoder) on a worker thread of this
// module, at a lower priority than the frame loop, then measures it there.
// The frame loop only asks Loudness_State and reads Loudness_At: neither
// waits, and neither needs to know of the thread. There is one analysis per
// process; Loudness_Start begins it, Loudness_Stop ends it (at the latest,
// the end of the process does). The decoded music (some 20 MB for the show's)
// lives only while the worker measures it; the figures are 16 bytes a row.
//
// The measuring: the mono mix of the music through two fourth-order
// Butterworth filters (a low-pass at kLoudnessLowHz, a high-pass at
// kLoudnessHighHz), each squared and smoothed into an energy envelope (a
// one-pole of a few milliseconds). A row's span of music runs from its show
// time (ShowTime_SecondsAt) less kLoudnessLeadSeconds to the next row's less
// the same: the encoder smears a few milliseconds of a hit ahead of it, and
// that smear counts on the hit's row, not on the row before.
//
// Two figures a band and a row, each 0..1:
//   level  the envelope's peak over the span, in decibels: 1 the file's
//          loudest row in the band, 0 kLoudnessRangeDb below it (or -80 dBFS,
//          silence, when that is higher).
//   hit    how far the envelope rises within the span above where it stood
//          at the span's start (or above the level's floor): 1 at
//          kLoudnessHitDb or more. A hit's row has it; the rows after it,
//          where the sound rings out, do not. The show's kick is long: the row
//          after a kick is within 2 dB of the kick's row in level, while its
//          hit is 0, so the level shows the music's shape and the hit puts a
//          drum on one row (bars as long as the level, brighter by the hit).
//
// Failure: a file that is missing, not Ogg Vorbis, neither mono nor stereo,
// damaged in its stream or without a sound gives LoudnessFailed and a reason
// (Loudness_Reason), nothing else; no assertion, no log line. A stream cut
// inside its audio is measured as far as it decodes (Loudness_Rows).
#pragma once

#include <cstdint>
#include <vector>

const double kLoudnessLowHz = 150.0;
const double kLoudnessHighHz = 5000.0;
const double kLoudnessLeadSeconds = 0.010;
const double kLoudnessRangeDb = 24.0;
const double kLoudnessHitDb = 12.0;

enum LoudnessState {
    LoudnessIdle,    // never started, or stopped
    LoudnessWorking, // the worker decodes and measures
    LoudnessReady,   // Loudness_At answers
    LoudnessFailed,  // Loudness_Reason says why
};

// One row's figures, each 0..1.
struct LoudnessRow {
    float low, high;       // the level in each band
    float lowHit, highHit; // the hit in each band
};

// Starts decoding and measuring the Ogg Vorbis file at `path` on the worker
// (an earlier analysis is stopped first); returns at once, LoudnessWorking.
void Loudness_Start(const char* path);
LoudnessState Loudness_State();
// Why it failed: one line, the path quoted first; "" in any other state.
// Valid until the next Loudness_Start or Loudness_Stop.
const char* Loudness_Reason();
// How many rows start inside the music (the last one perhaps cut short) once
// ready; 0 otherwise.
int Loudness_Rows();
// A row's levels once ready: true with low and high in 0..1; false (both 0)
// before then, after a failure, and for a row outside 0 .. Loudness_Rows()-1.
bool Loudness_At(int row, float* low, float* high);
// A row's hits, as Loudness_At.
bool Loudness_HitAt(int row, float* low, float* high);
// The worker's wall time once ready: the decode and the measuring, seconds.
void Loudness_Seconds(double* decode, double* measure);
// Stops the worker (a decode under way ends within one read; the measuring,
// a tenth of a second for the show's music, runs to its end), waits for it
// and forgets the figures: LoudnessIdle.
void Loudness_Stop();

// The measuring alone, on the calling thread: interleaved 16-bit samples of
// `channels` (1 or 2) at `rate` frames a second, one row of figures for each
// row whose show time falls inside them. Empty when there are no frames.
std::vector<LoudnessRow> Loudness_Measure(const int16_t* samples, int64_t frames, int channels,
                                          int rate);
