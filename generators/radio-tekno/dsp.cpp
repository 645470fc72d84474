// Reverb, delay and limiter of radio-tekno; see dsp.h.
#include "dsp.h"

namespace {

// Freeverb-style tunings at 44.1 kHz: mutually prime lengths keep the combs
// from ringing together.
const size_t kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const size_t kAllpassLengths[4] = {556, 441, 341, 225};
// Added to every right-channel comb and allpass length, so the first comb is 1116 frames on the
// left and 1139 on the right.
const size_t kStereoSpread = 23;

} // namespace

// roomSize is used directly as the comb feedback. Every line starts silent, so the tail builds
// only from input given to Process.
Reverb::Reverb(float roomSize, float damping) : feedback_(roomSize), damping_(damping) {
    for (int ch = 0; ch < 2; ++ch) {
        size_t extra = ch ? kStereoSpread : 0;
        for (size_t length : kCombLengths) {
            Line line;
            line.data.assign(length + extra, 0.0f);
            combs_[ch].push_back(line);
        }
        for (size_t length : kAllpassLengths) {
            Line line;
            line.data.assign(length + extra, 0.0f);
            allpasses_[ch].push_back(line);
        }
    }
}

// Only the first min(in, out) frames are touched. Line positions and comb stores persist across
// calls, so consecutive calls continue one tail. The input is scaled by 0.015 before the combs.
void Reverb::Process(const std::vector<float>& in, Stereo& out, float wet) {
    size_t frames = std::min(in.size(), out.Frames());
    float* outs[2] = {out.left.data(), out.right.data()};
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<Line>& combs = combs_[ch];
        std::vector<Line>& allpasses = allpasses_[ch];
        for (size_t i = 0; i < frames; ++i) {
            float input = in[i] * 0.015f;
            float sum = 0.0f;
            for (Line& c : combs) {
                float y = c.data[c.pos];
                // The store is a one-pole low-pass on each comb's output. Damping 0 passes y
                // unchanged, and damping near 1 holds the old store, so highs die faster in the
                // tail.
                c.store = y * (1.0f - damping_) + c.store * damping_;
                c.data[c.pos] = input + c.store * feedback_;
                if (++c.pos == c.data.size()) c.pos = 0;
                // The eight combs run in parallel on the same input, and their delayed outputs are
                // summed.
                sum += y;
            }
            for (Line& a : allpasses) {
                float buffered = a.data[a.pos];
                // The allpasses run in series with gain 0.5. Each one writes its input plus half
                // the buffered value and passes on the buffered value minus its input.
                a.data[a.pos] = sum + buffered * 0.5f;
                if (++a.pos == a.data.size()) a.pos = 0;
                sum = buffered - sum;
            }
            outs[ch][i] += sum * wet;
        }
    }
}

// The lines and tone filters are fresh on each call, so no echo carries over between calls.
// delayFrames must be at least 1, since pos indexes the lines.
void PingPongDelay_Process(const std::vector<float>& in, Stereo& out, size_t delayFrames,
                           float feedback, float toneHz) {
    std::vector<float> lineL(delayFrames, 0.0f), lineR(delayFrames, 0.0f);
    OnePole toneL, toneR;
    toneL.Set(toneHz);
    toneR.Set(toneHz);
    size_t pos = 0;
    size_t frames = std::min(in.size(), out.Frames());
    for (size_t i = 0; i < frames; ++i) {
        float echoL = lineL[pos];
        float echoR = lineR[pos];
        // The input enters only the left line. With delayFrames 10 and feedback 0.5, an impulse at
        // frame 0 sounds on the left at frame 10. It then sounds on the right at frame 20, halved
        // and low-passed.
        lineL[pos] = in[i] + toneR.Low(echoR) * feedback;
        lineR[pos] = toneL.Low(echoL) * feedback;
        if (++pos == delayFrames) pos = 0;
        out.left[i] += echoL;
        out.right[i] += echoR;
    }
}

void Limiter_Process(Stereo& mix, float ceiling, float attackSeconds, float releaseSeconds) {
    size_t frames = mix.Frames();
    // Gain reduction each frame needs to stay under the ceiling.
    std::vector<float> reduction(frames);
    for (size_t i = 0; i < frames; ++i) {
        float peak = std::max(std::fabs(mix.left[i]), std::fabs(mix.right[i]));
        // This is the fraction of gain to remove. With ceiling 0.9 and a peak of 1.2, it gives 1 −
        // 0.75 = 0.25, and 1.2 × 0.75 = 0.9.
        reduction[i] = peak > ceiling ? 1.0f - ceiling / peak : 0.0f;
    }
    // Backwards: reduction ramps in ahead of each peak (the look-ahead);
    // forwards: it fades out after it. Both only ever raise the reduction, so
    // every frame keeps at least what it needs.
    float attack = std::exp(-1.0f / (attackSeconds * kSampleRate));
    float release = std::exp(-1.0f / (releaseSeconds * kSampleRate));
    // The loop counts i from frames−1 down to 1, and neither pass runs when frames is 0.
    for (size_t i = frames; i-- > 1;)
        reduction[i - 1] = std::max(reduction[i - 1], reduction[i] * attack);
    for (size_t i = 1; i < frames; ++i)
        reduction[i] = std::max(reduction[i], reduction[i - 1] * release);
    for (size_t i = 0; i < frames; ++i) {
        float gain = 1.0f - reduction[i];
        mix.left[i] *= gain;
        mix.right[i] *= gain;
    }
}
