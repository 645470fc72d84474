// The instruments of radio-tekno: each call synthesises one hit or note and
// adds it into a stereo bus at a frame position. Velocities run 0..1;
// `brightness` (0..1) opens an instrument's filter; `seed` picks the noise of
// one hit so every hit is fixed but not identical to its neighbours.
#pragma once

#include "dsp.h"

// Four notes of a chord, as MIDI note numbers.
struct Chord {
    float notes[4];
};

// Pitch-swept sine with a click on top; `seconds` is the length of the body.
void Kick_Render(Stereo& out, size_t at, float velocity, float seconds);
// Three quick noise bursts and a tail through a band-pass.
void Clap_Render(Stereo& out, size_t at, float velocity, uint32_t seed);
// Snare for rolls and fills; `pitch` scales its tone so a roll can climb.
void Snare_Render(Stereo& out, size_t at, float velocity, float pitch, uint32_t seed);
// Metallic hat: six detuned square waves and noise above 7 kHz.
void Hat_Render(Stereo& out, size_t at, float velocity, bool open, float pan, uint32_t seed);
// Ride bell and wash, long and quiet.
void Ride_Render(Stereo& out, size_t at, float velocity, uint32_t seed);
// Wide crash: decorrelated noise in each channel with a long decay.
void Crash_Render(Stereo& out, size_t at, float velocity, uint32_t seed);
// Short pitched percussion: a rim click when `rim`, else a conga-like tone.
void Perc_Render(Stereo& out, size_t at, float velocity, bool rim, float pan, uint32_t seed);
// Tom for fills, tuned to `hz`.
void Tom_Render(Stereo& out, size_t at, float velocity, float hz, float pan);
// Sub boom and a dark noise burst that lands a drop.
void Impact_Render(Stereo& out, size_t at, float velocity, uint32_t seed);
// Noise sweeping up over `frames`, ending at the frame before at + frames.
void Riser_Render(Stereo& out, size_t at, size_t frames, uint32_t seed);
// Noise and sub sweeping down from `at` over `frames`.
void Downlifter_Render(Stereo& out, size_t at, size_t frames, uint32_t seed);
// Plucked saw bass with a sine sub under it.
void Bass_Render(Stereo& out, size_t at, size_t frames, float note, float velocity,
                 float brightness);
// Detuned-saw chord stab through a resonant low-pass with a fast envelope.
void Stab_Render(Stereo& out, size_t at, const Chord& chord, float velocity, float brightness,
                 float seconds);
// Slow supersaw pad whose filter opens from `brightnessFrom` to `brightnessTo`.
void Pad_Render(Stereo& out, size_t at, size_t frames, const Chord& chord, float velocity,
                float brightnessFrom, float brightnessTo);
// Acid line note: saw through a high-resonance low-pass, driven.
void Acid_Render(Stereo& out, size_t at, size_t frames, float note, bool accent, float brightness,
                 float pan);
