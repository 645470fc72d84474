// Small signal-processing blocks the instruments of radio-tekno are built from:
// a seeded noise source, filters, a band-limited saw, a stereo reverb, a
// tempo-synced ping-pong delay and the master limiter.
//
// Conventions: samples are floats in [-1, 1] at kSampleRate; times in seconds,
// frequencies in Hz. Every random value comes from an explicit seed, so the same
// program renders the same samples on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;
constexpr float kPi = 3.14159265358979f;

// One stereo signal, the two channels in separate arrays.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t Frames() const { return left.size(); }
    void Clear() {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    // Adds a mono value placed at pan (-1 left .. +1 right, equal power);
    // frames past the end are dropped so a tail may run off the track.
    void AddPanned(size_t frame, float value, float pan) {
        if (frame >= left.size()) return;
        float angle = (pan + 1.0f) * 0.25f * kPi;
        left[frame] += value * std::cos(angle) * 1.41421356f;
        right[frame] += value * std::sin(angle) * 1.41421356f;
    }
    void Add(size_t frame, float l, float r) {
        if (frame >= left.size()) return;
        left[frame] += l;
        right[frame] += r;
    }
};

// xorshift32 noise: the same seed gives the same sequence everywhere.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t NextBits() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1).
    float Next() { return (float)(NextBits() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
};

// State-variable filter (trapezoidal integration), stable under fast cutoff
// sweeps, which the stabs and the acid line rely on.
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    void Set(float cutoffHz, float q) {
        float limit = 0.45f * kSampleRate;
        if (cutoffHz > limit) cutoffHz = limit;
        if (cutoffHz < 10.0f) cutoffHz = 10.0f;
        float g = std::tan(kPi * cutoffHz / kSampleRate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void Process(float in) {
        float v3 = in - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        high = in - k * v1 - v2;
    }
};

// One-pole low-pass; High() gives the matching high-pass.
struct OnePole {
    float coef = 0.0f, state = 0.0f;
    void Set(float cutoffHz) { coef = 1.0f - std::exp(-2.0f * kPi * cutoffHz / kSampleRate); }
    float Low(float in) { return state += coef * (in - state); }
    float High(float in) { return in - Low(in); }
};

// Saw oscillator with polynomial band-limited steps, so low notes stay free of
// aliasing whistles under the open filter.
struct Saw {
    float phase = 0.0f;
    static float Blep(float t, float dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0f;
        }
        if (t > 1.0f - dt) {
            t = (t - 1.0f) / dt;
            return t * t + t + t + 1.0f;
        }
        return 0.0f;
    }
    float Next(float hz) {
        float dt = hz / kSampleRate;
        float value = 2.0f * phase - 1.0f - Blep(phase, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return value;
    }
};

// Sine oscillator whose pitch may change every sample (kick and tom sweeps).
struct Sine {
    float phase = 0.0f;
    float Next(float hz) {
        phase += hz / kSampleRate;
        if (phase >= 1.0f) phase -= 1.0f;
        return std::sin(2.0f * kPi * phase);
    }
};

inline float MidiToHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}
inline float DbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Stereo room: eight damped feedback combs and four allpasses per channel, the
// right channel's delays slightly longer for width. Input is mono.
class Reverb {
  public:
    Reverb(float roomSize, float damping);
    // Adds the wet signal of `in` (mono) to `out`.
    void Process(const std::vector<float>& in, Stereo& out, float wet);

  private:
    struct Line {
        std::vector<float> data;
        size_t pos = 0;
        float store = 0.0f;
    };
    std::vector<Line> combs_[2], allpasses_[2];
    float feedback_, damping_;
};

// Ping-pong echo: the mono input enters on the left, each repeat crosses to the
// other side, darker and quieter.
void PingPongDelay_Process(const std::vector<float>& in, Stereo& out, size_t delayFrames,
                           float feedback, float toneHz);

// Peak limiter with look-ahead: the gain starts falling a few milliseconds
// before a peak and recovers slowly after it, so no sample exceeds `ceiling`.
void Limiter_Process(Stereo& mix, float ceiling, float attackSeconds, float releaseSeconds);
