// Instrument synthesis of radio-tekno; see instruments.h.
#include "instruments.h"

namespace {

// Truncates toward zero, so a length that is not a whole number of frames loses its fraction.
size_t _Frames(float seconds) {
    return (size_t)(seconds * kSampleRate);
}

// Fades the first and last few milliseconds of a hit so no voice starts or
// stops with a step.
float _Edge(size_t i, size_t frames, float fadeIn, float fadeOut) {
    // At i = 0 the gain is exactly 0, so every hit starts from silence. The fade-in ramps linearly
    // up to 1 at `fadeIn` seconds.
    float t = (float)i / kSampleRate;
    // Because i < frames, tEnd is at least one frame, so the last sample is small but not zero.
    // When a hit is shorter than fadeIn + fadeOut, both ramps multiply.
    float tEnd = (float)(frames - i) / kSampleRate;
    float g = 1.0f;
    if (t < fadeIn) g *= t / fadeIn;
    if (tEnd < fadeOut) g *= tEnd / fadeOut;
    return g;
}

// Ratios of the six square oscillators behind the metal sounds (hats, ride,
// crash), picked to be inharmonic.
const float kMetalHz[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};

// Six square oscillators summed with equal weight. Each phase stays in [0, 1), and the output
// stays in [-1, 1].
struct Metal {
    float phase[6] = {0, 0, 0, 0, 0, 0};
    float Next(float scale) {
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) {
            // `scale` multiplies every ratio. For example, the hat's 1.6 puts the top oscillator
            // at 1280 Hz and the crash's 3.1 puts it at 2480 Hz. A single subtraction wraps the
            // phase correctly only while each increment stays below 1.
            phase[k] += kMetalHz[k] * scale / kSampleRate;
            if (phase[k] >= 1.0f) phase[k] -= 1.0f;
            sum += phase[k] < 0.5f ? 1.0f : -1.0f;
        }
        return sum / 6.0f;
    }
};

} // namespace

void Kick_Render(Stereo& out, size_t at, float velocity, float seconds) {
    size_t frames = _Frames(seconds);
    // The kick takes no seed, so every kick gets the same click noise.
    Noise noise(0x4B1C4u);
    Svf click;
    click.Set(3000.0f, 0.8f);
    Sine sine;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // Pitch falls from a punchy attack to a 47 Hz body.
        float hz = 47.0f + 170.0f * std::exp(-t / 0.028f) + 500.0f * std::exp(-t / 0.0025f);
        // The body decays with a time constant of 40% of `seconds`. For the song's 0.41 s kick
        // that is 0.164 s.
        float body = sine.Next(hz) * std::exp(-t / (seconds * 0.4f));
        // Dividing by tanh(1.8) saturates the body while keeping a full-scale peak at 1.
        body = std::tanh(1.8f * body) / std::tanh(1.8f);
        click.Process(noise.Next());
        // The click decays with a 1.8 ms time constant, so it only shapes the attack.
        float transient = click.high * std::exp(-t / 0.0018f) * 0.45f;
        float v = (body * 0.95f + transient) * velocity * _Edge(i, frames, 0.0003f, 0.02f);
        out.Add(at + i, v, v);
    }
}

void Clap_Render(Stereo& out, size_t at, float velocity, uint32_t seed) {
    size_t frames = _Frames(0.4f);
    Noise noise(seed);
    Svf band;
    band.Set(1300.0f, 1.4f);
    const float burstStarts[3] = {0.0f, 0.009f, 0.018f};
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        float env = 0.0f;
        for (float s : burstStarts)
            if (t >= s && t < 0.028f) env = std::max(env, std::exp(-(t - s) / 0.0035f));
        // The tail starts at full level at 27 ms, overlapping the bursts by 1 ms so there is no
        // gap before it.
        if (t >= 0.027f) env = std::max(env, std::exp(-(t - 0.027f) / 0.085f));
        band.Process(noise.Next());
        float v = band.band * env * velocity * 1.6f * _Edge(i, frames, 0.0002f, 0.05f);
        out.Add(at + i, v, v);
    }
}

void Snare_Render(Stereo& out, size_t at, float velocity, float pitch, uint32_t seed) {
    size_t frames = _Frames(0.18f);
    Noise noise(seed);
    Svf hp;
    // `pitch` scales both the noise high-pass and the tone. A roll's top value of 1.5 gives 2700
    // Hz and 285 Hz.
    hp.Set(1800.0f * pitch, 0.7f);
    Sine sine;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // The tone starts 1.5 times higher and falls to its base within a few tens of
        // milliseconds.
        float tone =
            sine.Next(190.0f * pitch * (1.0f + 0.5f * std::exp(-t / 0.01f))) * std::exp(-t / 0.04f);
        hp.Process(noise.Next());
        float snap = hp.high * std::exp(-t / 0.06f);
        float v = (tone * 0.25f + snap * 0.4f) * velocity * _Edge(i, frames, 0.0002f, 0.03f);
        out.Add(at + i, v, v);
    }
}

void Hat_Render(Stereo& out, size_t at, float velocity, bool open, float pan, uint32_t seed) {
    // Open hats get a five-times-longer decay and a longer buffer. Closed hats last 0.09 s.
    float decay = open ? 0.09f : 0.018f;
    size_t frames = _Frames(open ? 0.42f : 0.09f);
    Noise noise(seed);
    Metal metal;
    Svf hp, air;
    hp.Set(7200.0f, 0.9f);
    air.Set(10500.0f, 1.2f);
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        float source = metal.Next(1.6f) * 0.7f + noise.Next() * 0.5f;
        hp.Process(source);
        // The second filter takes the first filter's high output, so the band it adds lies above
        // 7.2 kHz as well.
        air.Process(hp.high);
        float v = (hp.high * 0.6f + air.band * 0.6f) * std::exp(-t / decay) * velocity *
                  _Edge(i, frames, 0.0002f, 0.02f);
        out.AddPanned(at + i, v, pan);
    }
}

void Ride_Render(Stereo& out, size_t at, float velocity, uint32_t seed) {
    size_t frames = _Frames(0.9f);
    Noise noise(seed);
    Metal metal;
    Svf band, hp;
    band.Set(5200.0f, 3.0f);
    hp.Set(5000.0f, 0.7f);
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // A short metallic ping over a longer wash of noise; the wash carries
        // no fixed partials, so repeated hits do not build a standing tone.
        band.Process(metal.Next(2.3f));
        // A little of the metallic band is fed into the noise path, so the wash carries a trace of
        // the ping.
        hp.Process(noise.Next() + band.band * 0.3f);
        float v =
            (band.band * 0.6f * std::exp(-t / 0.03f) + hp.high * 0.25f * std::exp(-t / 0.25f)) *
            velocity * _Edge(i, frames, 0.0002f, 0.1f);
        // The ride's pan is fixed at 0.3. Its seed varies per hit, but its placement does not.
        out.AddPanned(at + i, v, 0.3f);
    }
}

void Crash_Render(Stereo& out, size_t at, float velocity, uint32_t seed) {
    size_t frames = _Frames(3.0f);
    // The right channel's seed is derived from the left one, so the two noises differ and the
    // crash sounds wide. The metallic part `m` is shared by both channels.
    Noise noiseL(seed), noiseR(seed * 2654435761u + 1u);
    Metal metal;
    Svf hpL, hpR;
    hpL.Set(3800.0f, 0.7f);
    hpR.Set(3800.0f, 0.7f);
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        float m = metal.Next(3.1f) * 0.35f;
        hpL.Process(noiseL.Next() + m);
        hpR.Process(noiseR.Next() + m);
        // The envelope starts at 0.7 + 0.3 = 1. The extra 0.3 fades within about 50 ms, leaving a
        // 0.7 s decay.
        float env = std::exp(-t / 0.7f) * (0.7f + 0.3f * std::exp(-t / 0.05f));
        float g = env * velocity * 0.55f * _Edge(i, frames, 0.0004f, 0.5f);
        // Each channel keeps its own high-pass output, so only the shared gain links them.
        out.Add(at + i, hpL.high * g, hpR.high * g);
    }
}

void Perc_Render(Stereo& out, size_t at, float velocity, bool rim, float pan, uint32_t seed) {
    // A rim click lasts 0.06 s; the conga-like tone lasts 0.22 s.
    size_t frames = _Frames(rim ? 0.06f : 0.22f);
    Noise noise(seed);
    Svf band;
    band.Set(rim ? 2400.0f : 900.0f, 2.0f);
    Sine sine;
    float baseHz = rim ? 1650.0f : 310.0f;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // The pitch starts 35% high and drops within a few milliseconds. For the rim that is about
        // 2230 Hz falling to 1650 Hz.
        float tone = sine.Next(baseHz * (1.0f + 0.35f * std::exp(-t / 0.006f))) *
                     std::exp(-t / (rim ? 0.012f : 0.06f));
        band.Process(noise.Next());
        float v = (tone * 0.8f + band.band * 0.5f * std::exp(-t / 0.006f)) * velocity *
                  _Edge(i, frames, 0.0002f, 0.01f);
        out.AddPanned(at + i, v, pan);
    }
}

void Tom_Render(Stereo& out, size_t at, float velocity, float hz, float pan) {
    size_t frames = _Frames(0.35f);
    Sine sine;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // The pitch starts at 1.6 times `hz` and settles over about 30 ms.
        float v = sine.Next(hz * (1.0f + 0.6f * std::exp(-t / 0.03f))) * std::exp(-t / 0.12f) *
                  velocity * _Edge(i, frames, 0.0003f, 0.05f);
        out.AddPanned(at + i, v, pan);
    }
}

void Impact_Render(Stereo& out, size_t at, float velocity, uint32_t seed) {
    size_t frames = _Frames(2.0f);
    Noise noise(seed);
    Svf lp;
    lp.Set(1400.0f, 0.8f);
    Sine sine;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // The boom falls from 104 Hz to 34 Hz while decaying over 0.55 s.
        float boom = sine.Next(34.0f + 70.0f * std::exp(-t / 0.12f)) * std::exp(-t / 0.55f);
        lp.Process(noise.Next());
        float burst = lp.low * std::exp(-t / 0.12f);
        float v = (boom * 0.6f + burst * 0.5f) * velocity * _Edge(i, frames, 0.001f, 0.3f);
        out.Add(at + i, v, v);
    }
}

void Riser_Render(Stereo& out, size_t at, size_t frames, uint32_t seed) {
    Noise noiseL(seed), noiseR(seed ^ 0x5A5A5A5Au);
    Svf bandL, bandR;
    Saw tone;
    for (size_t i = 0; i < frames; ++i) {
        // x runs from 0 toward 1 across the rise. With frames = 0 the loop never runs, so there is
        // no division by zero.
        float x = (float)i / frames;
        // Filters are retuned only every 16 frames, which saves the cost of setting them on every
        // sample.
        if (i % 16 == 0) {
            // The sweep is exponential: 250 Hz at the start, 250 × 40^0.5 ≈ 1580 Hz halfway, and
            // close to 10 kHz at the end.
            float hz = 250.0f * std::pow(40.0f, x);
            bandL.Set(hz, 2.2f);
            // The right filter sits 7% higher than the left, which gives the noise width.
            bandR.Set(hz * 1.07f, 2.2f);
        }
        bandL.Process(noiseL.Next());
        bandR.Process(noiseR.Next());
        // The saw glides from MIDI note 45 to 69, with most of the rise in the second half because
        // x is squared.
        float sweep = tone.Next(MidiToHz(45.0f + 24.0f * x * x)) * 0.12f;
        // The x² gain makes the riser swell late. The fade-out is short so it stops right at the
        // cut.
        float g = x * x * 0.22f * _Edge(i, frames, 0.01f, 0.004f);
        out.Add(at + i, (bandL.band + sweep) * g, (bandR.band + sweep) * g);
    }
}

void Downlifter_Render(Stereo& out, size_t at, size_t frames, uint32_t seed) {
    Noise noiseL(seed), noiseR(seed ^ 0x3C3C3C3Cu);
    Svf bandL, bandR;
    Sine sine;
    for (size_t i = 0; i < frames; ++i) {
        float x = (float)i / frames;
        if (i % 16 == 0) {
            // The filter falls from 7000 Hz at the start to 200 Hz at the end.
            float hz = 7000.0f * std::pow(1.0f / 35.0f, x);
            bandL.Set(hz, 1.8f);
            bandR.Set(hz * 0.93f, 1.8f);
        }
        bandL.Process(noiseL.Next());
        bandR.Process(noiseR.Next());
        // The sub glides from 90 Hz to 30 Hz. It is scaled by (1 − x) here and again by g, so it
        // fades faster than the noise.
        float sub = sine.Next(30.0f + 60.0f * (1.0f - x)) * 0.35f * (1.0f - x);
        float g = (1.0f - x) * (1.0f - x) * 0.25f * _Edge(i, frames, 0.002f, 0.05f);
        out.Add(at + i, bandL.band * g + sub * g, bandR.band * g + sub * g);
    }
}

void Bass_Render(Stereo& out, size_t at, size_t frames, float note, float velocity,
                 float brightness) {
    float hz = MidiToHz(note);
    Saw saw;
    Svf lp;
    Sine subSine;
    // At brightness 0 the filter has a base of 90 Hz and a sweep of 250 Hz. At brightness 1 these
    // become 790 Hz and 2150 Hz. The cutoff starts at base + sweep and falls toward the base over
    // about 50 ms.
    float base = 90.0f + 700.0f * brightness * brightness;
    float sweep = 250.0f + 1900.0f * brightness;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        if (i % 8 == 0) lp.Set(base + sweep * std::exp(-t / 0.05f), 1.3f);
        lp.Process(saw.Next(hz));
        float sub = subSine.Next(hz);
        float env = std::exp(-t / 0.16f);
        // tanh saturates the filtered saw and sine sub together, after the 0.16 s decay is
        // applied.
        float v = std::tanh(1.5f * (lp.low * 0.7f + sub * 0.3f) * env) * velocity *
                  _Edge(i, frames, 0.002f, 0.008f);
        out.Add(at + i, v, v);
    }
}

void Stab_Render(Stereo& out, size_t at, const Chord& chord, float velocity, float brightness,
                 float seconds) {
    size_t frames = _Frames(seconds);
    // Each channel hears two detuned saws per note (cents), differently
    // detuned on each side for width.
    const float detuneL[2] = {-9.0f, 4.0f};
    const float detuneR[2] = {9.0f, -4.0f};
    Saw sawsL[8], sawsR[8];
    float hzL[8], hzR[8];
    for (int n = 0; n < 4; ++n)
        for (int d = 0; d < 2; ++d) {
            // Detunes are in cents, and dividing by 100 turns them into MIDI semitones. For
            // example, −9 cents becomes −0.09.
            hzL[n * 2 + d] = MidiToHz(chord.notes[n] + detuneL[d] / 100.0f);
            hzR[n * 2 + d] = MidiToHz(chord.notes[n] + detuneR[d] / 100.0f);
            // Spread start phases so the chord does not start on one big edge.
            sawsL[n * 2 + d].phase = std::fmod(0.13f * (n * 2 + d), 1.0f);
            sawsR[n * 2 + d].phase = std::fmod(0.29f * (n * 2 + d) + 0.5f, 1.0f);
        }
    Svf lpL, lpR;
    float base = 250.0f + 1800.0f * brightness;
    float sweep = 600.0f + 5200.0f * brightness;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        if (i % 8 == 0) {
            float cutoff = base + sweep * std::exp(-t / 0.07f);
            lpL.Set(cutoff, 2.2f);
            lpR.Set(cutoff, 2.2f);
        }
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < 8; ++k) {
            l += sawsL[k].Next(hzL[k]);
            r += sawsR[k].Next(hzR[k]);
        }
        // The factor 0.125 averages the eight saws.
        lpL.Process(l * 0.125f);
        lpR.Process(r * 0.125f);
        // As with the kick, the decay time constant is 40% of `seconds`.
        float env = std::exp(-t / (seconds * 0.4f)) * velocity * _Edge(i, frames, 0.001f, 0.03f);
        out.Add(at + i, lpL.low * env, lpR.low * env);
    }
}

void Pad_Render(Stereo& out, size_t at, size_t frames, const Chord& chord, float velocity,
                float brightnessFrom, float brightnessTo) {
    // Five saws per note spread across the stereo field.
    const float detune[5] = {-14.0f, -6.0f, 0.0f, 6.0f, 14.0f};
    const float pans[5] = {-0.8f, 0.4f, 0.0f, -0.4f, 0.8f};
    Saw saws[20];
    float hz[20];
    for (int n = 0; n < 4; ++n)
        for (int d = 0; d < 5; ++d) {
            hz[n * 5 + d] = MidiToHz(chord.notes[n] + detune[d] / 100.0f);
            // Start phases come from (n·7 + d·3) mod 10 tenths, so no two neighbouring saws share
            // a phase.
            saws[n * 5 + d].phase = (float)((n * 7 + d * 3) % 10) / 10.0f;
        }
    Svf lpL, lpR;
    size_t release = _Frames(0.8f);
    // The pad writes frames + 0.8 s from `at`, so its release tail runs past the chord's span into
    // the next one.
    size_t total = frames + release;
    for (size_t i = 0; i < total; ++i) {
        // x is clamped at 1, so the filter holds at `brightnessTo` through the release.
        float x = std::min(1.0f, (float)i / frames);
        if (i % 16 == 0) {
            float b = brightnessFrom + (brightnessTo - brightnessFrom) * x;
            // Brightness is squared, so the filter opens slowly at first. For example, b = 0.5
            // gives 200 + 4200 × 0.25 = 1250 Hz.
            float cutoff = 200.0f + 4200.0f * b * b;
            lpL.Set(cutoff, 0.9f);
            lpR.Set(cutoff * 1.05f, 0.9f);
        }
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < 20; ++k) {
            float s = saws[k].Next(hz[k]);
            float p = pans[k % 5];
            // This is a linear pan. A saw at p = −0.8 contributes 0.9 of its level to the left and
            // 0.1 to the right.
            l += s * (1.0f - p) * 0.5f;
            r += s * (1.0f + p) * 0.5f;
        }
        // The factor 0.07 keeps the sum of twenty saws near unit level.
        lpL.Process(l * 0.07f);
        lpR.Process(r * 0.07f);
        float t = (float)i / kSampleRate;
        // A 0.5 s linear attack gives the pad its slow swell.
        float env = std::min(1.0f, t / 0.5f);
        // After `frames`, the level falls linearly and reaches zero at the last frame of the
        // release.
        if (i > frames) env *= 1.0f - (float)(i - frames) / release;
        out.Add(at + i, lpL.low * env * velocity, lpR.low * env * velocity);
    }
}

void Acid_Render(Stereo& out, size_t at, size_t frames, float note, bool accent, float brightness,
                 float pan) {
    float hz = MidiToHz(note);
    Saw saw;
    Svf lp;
    float base = 180.0f + 1400.0f * brightness * brightness;
    // Accented notes sweep 2600 Hz instead of 1200 Hz. Either sweep is scaled from 30% to 100% by
    // brightness.
    float sweep = (accent ? 2600.0f : 1200.0f) * (0.3f + 0.7f * brightness);
    float decay = accent ? 0.11f : 0.06f;
    for (size_t i = 0; i < frames; ++i) {
        float t = (float)i / kSampleRate;
        // Accents also get a higher resonance (7 against 5). A note's level comes only from
        // `accent`, since no velocity is passed in.
        if (i % 8 == 0) lp.Set(base + sweep * std::exp(-t / decay), accent ? 7.0f : 5.0f);
        lp.Process(saw.Next(hz));
        float v =
            std::tanh(2.2f * lp.low) * (accent ? 0.38f : 0.27f) * _Edge(i, frames, 0.002f, 0.006f);
        out.AddPanned(at + i, v, pan);
    }
}
