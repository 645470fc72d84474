// Arrangement and mix of radio-tekno; see song.h.
//
// The arrangement is two tables. kSections says from which row each part of
// the track runs and which layers play in it; kMarks lists the one-off events
// that mark the show's scene cuts (crashes, impacts, risers, rolls, fills,
// drum stops). Patterns are 16-step strings, one character per row of a bar.
// Each layer is rendered onto a scratch bus and folded into the mix with its
// sidechain ducking and its reverb and delay sends.
#include "song.h"

#include "instruments.h"

namespace {

enum Layer : unsigned {
    kKick = 1u << 0,
    kBass = 1u << 1,
    kHats = 1u << 2,
    kOpenHat = 1u << 3,
    kClap = 1u << 4,
    kPerc = 1u << 5,
    kRide = 1u << 6,
    kStab = 1u << 7,
    kAcid = 1u << 8,
    kPad = 1u << 9,
};
constexpr unsigned kGroove = kKick | kBass | kHats | kOpenHat | kClap | kPerc;

struct Section {
    int row; // first row of the section
    const char* name;
    unsigned layers;
    const char* bassLine; // pattern of the bass, or nullptr
    int progression;      // index into kProgressions
    float brightnessFrom; // filter opening of bass, stab, acid and pad at the
    float brightnessTo;   // section's start and end (0..1)
};

// Bass patterns: X loud, x softer, o an octave up.
const char* const kBassOffbeat = "..X...X...X...X.";
const char* const kBassRolling = ".xXx.xXx.xXx.xXx";
const char* const kBassOctaves = ".xXo.xXx.xXo.oXx";

// The scene cuts of the show fall at rows 128, 216, 446, 528, 608, 680, 790,
// 909, 960 and 1048; each starts a section here. 320 (the ride) and 848
// (hats under the breakdown) add a layer between cuts.
// clang-format off
const Section kSections[] = {
    // row  name                layers                                bass          prog  brightness
    {    0, "intro",            kKick | kHats | kPerc,                nullptr,      0,    0.2f,  0.3f},
    {   64, "intro bass",       kKick | kHats | kPerc | kBass,        kBassOffbeat, 0,    0.05f, 0.35f},
    {  128, "drop",             kGroove,                              kBassOffbeat, 0,    0.45f, 0.55f},
    {  216, "stabs",            kGroove | kStab,                      kBassRolling, 0,    0.1f,  0.6f},
    {  320, "ride",             kGroove | kStab | kRide,              kBassRolling, 1,    0.45f, 0.75f},
    {  446, "break",            kBass | kHats | kPerc | kStab,        kBassRolling, 1,    0.65f, 0.2f},
    {  528, "drop 2",           kGroove | kRide | kStab,              kBassRolling, 1,    0.55f, 0.9f},
    {  608, "acid",             kGroove | kRide | kAcid,              kBassRolling, 0,    0.15f, 0.8f},
    {  680, "peak",             kGroove | kRide | kStab | kAcid,      kBassOctaves, 1,    0.7f,  1.0f},
    {  790, "breakdown",        kPad | kStab,                         nullptr,      2,    0.1f,  0.5f},
    {  848, "breakdown hats",   kPad | kStab | kHats,                 nullptr,      2,    0.5f,  0.9f},
    {  909, "drop 3",           kGroove | kRide | kStab | kAcid,      kBassRolling, 2,    0.8f,  1.0f},
    {  960, "finale",           kGroove | kRide | kStab | kPad,       kBassOctaves, 2,    1.0f,  0.75f},
    { kShowEndRow, "ending",    0,                                    nullptr,      2,    0.8f,  0.8f},
};
// clang-format on

enum MarkKind { kCrash, kImpact, kRiser, kDownlifter, kSnareRoll, kTomFill, kDrumStop, kFinalHit };

struct Mark {
    int row;
    MarkKind kind;
    int rows; // length of risers, rolls, fills and stops; they end at row + rows
};

// clang-format off
const Mark kMarks[] = {
    // into the first drop
    {  96, kRiser,      32}, { 112, kSnareRoll, 16}, { 124, kDrumStop,   4},
    { 128, kCrash,       0}, { 128, kImpact,     0},
    // the stabs come in
    { 200, kRiser,      16}, { 208, kTomFill,    8}, { 216, kCrash,      0},
    // the break and the second drop
    { 446, kCrash,       0}, { 446, kDownlifter, 32},
    { 480, kRiser,      48}, { 512, kSnareRoll, 16}, { 524, kDrumStop,   4},
    { 528, kCrash,       0}, { 528, kImpact,     0},
    // the acid line
    { 600, kTomFill,     8}, { 608, kCrash,      0},
    // the peak
    { 664, kRiser,      16}, { 672, kSnareRoll,  8}, { 680, kCrash,      0},
    // the breakdown and the third drop
    { 790, kCrash,       0}, { 790, kImpact,     0}, { 790, kDownlifter, 48},
    { 860, kRiser,      49}, { 893, kSnareRoll, 16},
    { 909, kCrash,       0}, { 909, kImpact,     0},
    // the finale
    { 944, kRiser,      16}, { 952, kSnareRoll,  8}, { 960, kCrash,      0},
    // the final hit
    {1016, kRiser,      32}, {1032, kSnareRoll, 16}, {1044, kDrumStop,   4},
    {kShowEndRow, kFinalHit, 0},
};
// clang-format on

// Drum patterns: X accent, x normal, o ghost; perc: r rim, t conga.
const char* const kKickPattern = "X...X...X...X...";
const char* const kHatPattern = "xoXoxoXoxoXoxoXo";
const char* const kOpenHatPattern = "..X...X...X...X.";
const char* const kClapPattern = "....X.......X...";
// The last bar of every eight-bar phrase pushes into the next one.
const char* const kClapPhraseEnd = "....X.......X.oX";
const char* const kPercPattern = "..r..t.r..r.t..r";
const char* const kRidePattern = "o.x.o.x.o.x.o.x.";
const char* const kStabPattern = "..X..x....X..x..";

// The acid line: two bars of steps, semitones above the chord's root and a
// gate string (X accent, x note, . rest).
const int kAcidNotes[32] = {0, 0, 12, 0, 3, 0, 0, 10, 0, 12, 0,  7, 0, 3, 15, 0,
                            0, 0, 12, 0, 5, 0, 3, 0,  0, 12, 10, 0, 7, 0, 12, 3};
const char* const kAcidGates = "x.xXx.xx.xXx.xxXx.xXx.x.xXx.xxX.";

// A chord and the bass note under it, as MIDI notes, in A minor. The bass
// roots stay at 55 Hz (A1) or above so they never sit on the kick's 47 Hz body.
struct Harmony {
    float bassRoot;
    Chord chord;
};
const Harmony kAm7 = {33, {{57, 60, 64, 67}}};
const Harmony kFmaj7 = {41, {{53, 57, 60, 64}}};
const Harmony kG = {43, {{55, 59, 62, 67}}};
const Harmony kDm9 = {38, {{50, 53, 57, 64}}};
const Harmony kEm7 = {40, {{55, 59, 62, 64}}};

// Chord of each bar, bar number modulo 4.
const Harmony* const kProgressions[3][4] = {
    {&kAm7, &kAm7, &kAm7, &kAm7},
    {&kAm7, &kAm7, &kFmaj7, &kG},
    {&kAm7, &kFmaj7, &kDm9, &kEm7},
};

const int kSectionCount = sizeof kSections / sizeof kSections[0];

int _SectionAt(int row) {
    int s = 0;
    while (s + 1 < kSectionCount && kSections[s + 1].row <= row) ++s;
    return s;
}

// Filter opening at a row: the section's sweep plus a slow eight-bar wobble.
float _Brightness(int row) {
    int index = _SectionAt(row);
    const Section& s = kSections[index];
    int end = index + 1 < kSectionCount ? kSections[index + 1].row : kEndRow;
    float x = (float)(row - s.row) / (float)(end - s.row);
    float b = s.brightnessFrom + (s.brightnessTo - s.brightnessFrom) * x;
    b += 0.08f * std::sin(2.0f * kPi * row / 128.0f);
    return std::min(1.0f, std::max(0.0f, b));
}

const Harmony& _HarmonyAt(int row) {
    return *kProgressions[kSections[_SectionAt(row)].progression][(row / kRowsPerBar) % 4];
}

bool _DrumsStopped(int row) {
    for (const Mark& m : kMarks)
        if (m.kind == kDrumStop && row >= m.row && row < m.row + m.rows) return true;
    return false;
}

// Layers playing at a row: the section's, less the drums during a drum stop.
unsigned _LayersAt(int row) {
    unsigned layers = kSections[_SectionAt(row)].layers;
    if (_DrumsStopped(row)) layers &= ~(kKick | kBass | kHats | kOpenHat | kClap | kPerc | kRide);
    return layers;
}

float _Velocity(char step) {
    switch (step) {
        case 'X': return 1.0f;
        case 'x': return 0.75f;
        case 'o': return 0.5f;
        case 'r':
        case 't': return 0.8f;
        default: return 0.0f;
    }
}

size_t _Frame(int row) {
    return (size_t)row * kFramesPerRow;
}
size_t _Frame(float row) {
    return (size_t)(row * kFramesPerRow);
}

// A fixed seed for the noise of one hit of one instrument.
uint32_t _Seed(uint32_t instrument, int row) {
    return instrument * 0x9E3779B1u ^ ((uint32_t)row + 1u) * 0x85EBCA77u;
}

void _RenderKick(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        if (!(_LayersAt(row) & kKick)) continue;
        float v = _Velocity(kKickPattern[row % kRowsPerBar]);
        if (v > 0.0f) Kick_Render(bus, _Frame(row), v * 0.9f, 0.41f);
    }
    Kick_Render(bus, _Frame(kShowEndRow), 1.0f, 1.3f);
}

// Sidechain: every kick pushes the other layers down, released over about a
// beat, which gives the groove its pump. 1 is full ducking.
std::vector<float> _Sidechain(size_t frames) {
    std::vector<float> duck(frames, 0.0f);
    for (int row = 0; row <= kShowEndRow; ++row) {
        bool kick = (_LayersAt(row) & kKick) && kKickPattern[row % kRowsPerBar] != '.';
        if (!kick && row != kShowEndRow) continue;
        size_t at = _Frame(row);
        for (size_t i = 0; i < 4 * kFramesPerRow && at + i < frames; ++i) {
            float t = (float)i / kSampleRate;
            float shape = t < 0.004f ? t / 0.004f : std::exp(-(t - 0.004f) / 0.075f);
            duck[at + i] = std::max(duck[at + i], shape);
        }
    }
    return duck;
}

void _RenderPercussion(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        unsigned layers = _LayersAt(row);
        int step = row % kRowsPerBar;
        size_t at = _Frame(row);
        bool open = (layers & kOpenHat) && kOpenHatPattern[step] != '.';
        if (open)
            Hat_Render(bus, at, 0.7f * _Velocity(kOpenHatPattern[step]), true, 0.15f,
                       _Seed(2, row));
        else if (layers & kHats)
            Hat_Render(bus, at, 0.7f * _Velocity(kHatPattern[step]), false,
                       step % 2 ? -0.25f : 0.2f, _Seed(3, row));
        if ((layers & kRide) && kRidePattern[step] != '.')
            Ride_Render(bus, at, 0.7f * _Velocity(kRidePattern[step]), _Seed(4, row));
        char perc = kPercPattern[step];
        if ((layers & kPerc) && perc != '.')
            Perc_Render(bus, at, 0.4f * _Velocity(perc), perc == 'r', perc == 'r' ? 0.45f : -0.4f,
                        _Seed(5, row));
    }
    for (const Mark& m : kMarks) {
        if (m.kind != kTomFill) continue;
        for (int i = 0; i < m.rows; ++i) {
            float hz = 240.0f * std::pow(0.5f, (float)i / m.rows);
            Tom_Render(bus, _Frame(m.row + i), 0.4f, hz, i % 2 ? 0.5f : -0.5f);
        }
    }
}

void _RenderClaps(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        if (!(_LayersAt(row) & kClap)) continue;
        const char* pattern = (row / kRowsPerBar) % 8 == 7 ? kClapPhraseEnd : kClapPattern;
        float v = _Velocity(pattern[row % kRowsPerBar]);
        if (v > 0.0f) Clap_Render(bus, _Frame(row), 1.2f * v, _Seed(6, row));
    }
    // Rolls: eighths, then sixteenths, then thirty-seconds, rising in level
    // and pitch into the cut.
    for (const Mark& m : kMarks) {
        if (m.kind != kSnareRoll) continue;
        float step = 2.0f;
        for (float r = 0.0f; r < m.rows; r += step) {
            float x = r / m.rows;
            step = x < 0.5f ? 2.0f : (x < 0.75f ? 1.0f : 0.5f);
            Snare_Render(bus, _Frame(m.row + r), 0.15f + 0.45f * x, 1.0f + 0.5f * x,
                         _Seed(7, (int)(m.row * 4 + r * 2)));
        }
    }
}

void _RenderBass(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        const Section& s = kSections[_SectionAt(row)];
        if (!(_LayersAt(row) & kBass) || !s.bassLine) continue;
        char step = s.bassLine[row % kRowsPerBar];
        if (step == '.') continue;
        float note = _HarmonyAt(row).bassRoot + (step == 'o' ? 12.0f : 0.0f);
        float v = step == 'X' ? 1.0f : 0.8f;
        Bass_Render(bus, _Frame(row), kFramesPerRow - 200, note, v,
                    0.15f + 0.7f * _Brightness(row));
    }
}

void _RenderStabs(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        if (!(_LayersAt(row) & kStab)) continue;
        float v = _Velocity(kStabPattern[row % kRowsPerBar]);
        if (v > 0.0f)
            Stab_Render(bus, _Frame(row), _HarmonyAt(row).chord, v, _Brightness(row), 0.32f);
    }
    // The last chord of the show rings out over the ending.
    Stab_Render(bus, _Frame(kShowEndRow), kAm7.chord, 0.7f, 0.9f, 2.5f);
}

void _RenderAcid(Stereo& bus) {
    for (int row = 0; row < kShowEndRow; ++row) {
        if (!(_LayersAt(row) & kAcid)) continue;
        int step = row % 32;
        char gate = kAcidGates[step];
        if (gate == '.') continue;
        float note = _HarmonyAt(row).bassRoot + 12.0f + kAcidNotes[step];
        Acid_Render(bus, _Frame(row), kFramesPerRow * 9 / 10, note, gate == 'X', _Brightness(row),
                    step % 2 ? 0.2f : -0.2f);
    }
}

// The pad plays one chord per bar wherever it is on, starting mid-bar when a
// section begins mid-bar.
void _RenderPad(Stereo& bus) {
    int row = 0;
    while (row < kShowEndRow) {
        if (!(_LayersAt(row) & kPad)) {
            ++row;
            continue;
        }
        int end = std::min((row / kRowsPerBar + 1) * kRowsPerBar, kShowEndRow);
        Pad_Render(bus, _Frame(row), _Frame(end) - _Frame(row), _HarmonyAt(row).chord, 2.0f,
                   _Brightness(row), _Brightness(end));
        row = end;
    }
}

void _RenderEffects(Stereo& bus) {
    for (const Mark& m : kMarks) {
        size_t at = _Frame(m.row);
        size_t length = _Frame(m.row + m.rows) - at;
        switch (m.kind) {
            case kCrash: Crash_Render(bus, at, 0.65f, _Seed(8, m.row)); break;
            case kImpact: Impact_Render(bus, at, 0.8f, _Seed(9, m.row)); break;
            case kRiser: Riser_Render(bus, at, length, _Seed(10, m.row)); break;
            case kDownlifter: Downlifter_Render(bus, at, length, _Seed(11, m.row)); break;
            case kFinalHit:
                Crash_Render(bus, at, 1.0f, _Seed(8, m.row));
                Impact_Render(bus, at, 1.0f, _Seed(9, m.row));
                break;
            default: break;
        }
    }
}

// How one layer enters the mix.
struct Route {
    void (*render)(Stereo& bus);
    float level;     // dry level
    float duckDepth; // 0 no sidechain .. 1 silenced on each kick
    float reverbSend;
    float delaySend;
};

// The master level brings the kick's peaks to about the ceiling, so the
// limiter mostly trims where hits pile up. The ceiling keeps 3 dB of headroom:
// lossy encoding adds about a decibel of overshoot around sharp transients.
const float kMasterGain = 0.6f;
const float kCeilingDb = -3.0f;

// clang-format off
const Route kRoutes[] = {
    // layer              level  duck   reverb delay
    {_RenderKick,         1.0f,  0.0f,  0.0f,  0.0f},
    {_RenderPercussion,   1.0f,  0.25f, 0.08f, 0.0f},
    {_RenderClaps,        1.0f,  0.0f,  0.35f, 0.0f},
    {_RenderBass,         1.0f,  0.8f,  0.0f,  0.0f},
    {_RenderStabs,        1.4f,  0.55f, 0.35f, 0.45f},
    {_RenderAcid,         0.8f,  0.5f,  0.15f, 0.25f},
    {_RenderPad,          0.8f,  0.6f,  0.5f,  0.0f},
    {_RenderEffects,      1.0f,  0.0f,  0.3f,  0.0f},
};
// clang-format on

} // namespace

Stereo Song_Render() {
    size_t frames = _Frame(kEndRow);
    Stereo mix(frames), bus(frames);
    std::vector<float> duck = _Sidechain(frames);
    std::vector<float> reverbIn(frames, 0.0f), delayIn(frames, 0.0f);

    for (const Route& route : kRoutes) {
        bus.Clear();
        route.render(bus);
        for (size_t i = 0; i < frames; ++i) {
            float gain = route.level * (1.0f - route.duckDepth * duck[i]);
            float l = bus.left[i] * gain, r = bus.right[i] * gain;
            mix.left[i] += l;
            mix.right[i] += r;
            reverbIn[i] += (l + r) * 0.5f * route.reverbSend;
            delayIn[i] += (l + r) * 0.5f * route.delaySend;
        }
    }

    // Echoes three rows apart (a dotted eighth), then the room over everything
    // sent to it; both returns pump with the kick as well.
    bus.Clear();
    PingPongDelay_Process(delayIn, bus, 3 * kFramesPerRow, 0.5f, 3500.0f);
    for (size_t i = 0; i < frames; ++i) reverbIn[i] += (bus.left[i] + bus.right[i]) * 0.15f;
    Reverb reverb(0.86f, 0.3f);
    reverb.Process(reverbIn, bus, 0.9f);
    for (size_t i = 0; i < frames; ++i) {
        float gain = 1.0f - 0.4f * duck[i];
        mix.left[i] += bus.left[i] * gain;
        mix.right[i] += bus.right[i] * gain;
    }

    // Master: level, remove any DC, hold peaks at the ceiling and fade the last
    // two seconds to silence.
    OnePole dcL, dcR;
    dcL.Set(18.0f);
    dcR.Set(18.0f);
    for (size_t i = 0; i < frames; ++i) {
        mix.left[i] = dcL.High(mix.left[i] * kMasterGain);
        mix.right[i] = dcR.High(mix.right[i] * kMasterGain);
    }
    Limiter_Process(mix, DbToGain(kCeilingDb), 0.002f, 0.12f);
    size_t fade = 2 * kSampleRate;
    for (size_t i = frames - fade; i < frames; ++i) {
        float g = (float)(frames - i) / fade;
        mix.left[i] *= g * g;
        mix.right[i] *= g * g;
    }
    return mix;
}
