// liverygen: paints the racing ship's livery, the texture atlas the ship's
// texture coordinates point into (ship_layout.h).
//
//   liverygen OUTPUT.png
//
// Every region of the atlas is painted in ship space: for each pixel the
// layout gives the ship coordinates it shows, and the paint functions below
// decide the colour there (two-tone paint, stripes, panel lines, the race
// number, canopy glass, glowing intakes and nozzles). The show draws the
// ship unlit, so each region also carries the light of the side it faces:
// tops bright, flanks a little darker, undersides dark. 512 x 512 RGB,
// sampled 4 x 4 per pixel; the same bytes every run.
#include "ship_layout.h"

#include "ruvo/ruvo-pngwrite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Shade(Rgb c, float s) {
    return Rgb{c.r * s, c.g * s, c.b * s};
}
Rgb Hex(unsigned rgb) {
    return Rgb{((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}
float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
float Smooth(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

const Rgb kPearl = Hex(0xE9ECEF);     // upper paint
const Rgb kCobalt = Hex(0x1B3F9A);    // lower paint
const Rgb kOrange = Hex(0xFF6F12);    // racing stripes
const Rgb kYellow = Hex(0xFFD02A);    // pinstripes
const Rgb kNavy = Hex(0x0D1633);      // race number, anti-glare panel
const Rgb kGunmetal = Hex(0x4A4F57);  // engine metal
const Rgb kGlassDark = Hex(0x0B1A2E); // canopy glass
const Rgb kGlassLight = Hex(0x7FB8E0);
const Rgb kIntakeGlow = Hex(0x38D8FF);
const Rgb kBackground = Hex(0x303030);
const char kRaceNumber[] = "14";
const char kModelName[] = "KORA";

// --- Lettering ----------------------------------------------------------

// Strokes of the few glyphs the livery uses, in a unit cell (x right, y down).
struct Glyph {
    char c;
    int count;
    float strokes[6][4];
};

const Glyph kGlyphs[] = {
    {'1', 2, {{0.55f, 0, 0.55f, 1}, {0.25f, 0.25f, 0.55f, 0}}},
    {'4', 3, {{0.7f, 1, 0.7f, 0}, {0.7f, 0, 0.08f, 0.68f}, {0.08f, 0.68f, 0.95f, 0.68f}}},
    {'K', 3, {{0.15f, 0, 0.15f, 1}, {0.85f, 0, 0.15f, 0.6f}, {0.4f, 0.38f, 0.9f, 1}}},
    {'O',
     6,
     {{0.1f, 0.22f, 0.1f, 0.78f},
      {0.9f, 0.22f, 0.9f, 0.78f},
      {0.1f, 0.22f, 0.5f, 0},
      {0.5f, 0, 0.9f, 0.22f},
      {0.1f, 0.78f, 0.5f, 1},
      {0.5f, 1, 0.9f, 0.78f}}},
    {'R',
     5,
     {{0.15f, 1, 0.15f, 0},
      {0.15f, 0, 0.8f, 0},
      {0.8f, 0, 0.8f, 0.5f},
      {0.8f, 0.5f, 0.15f, 0.5f},
      {0.45f, 0.5f, 0.9f, 1}}},
    {'A', 3, {{0.05f, 1, 0.5f, 0}, {0.5f, 0, 0.95f, 1}, {0.25f, 0.62f, 0.75f, 0.62f}}},
};

float _Livery_SegmentDistance(float px, float py, const float* s) {
    float dx = s[2] - s[0], dy = s[3] - s[1];
    float t = Clamp01(((px - s[0]) * dx + (py - s[1]) * dy) / (dx * dx + dy * dy));
    float ex = px - (s[0] + t * dx), ey = py - (s[1] + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Ink of a text line centred at (cx, cy) (atlas pixels), glyphs h pixels
// high, at the pixel point (px, py): 1 on a stroke, 0 off it.
float _Livery_Text(const char* text, float cx, float cy, float h, float px, float py) {
    float advance = 0.78f * h, width = advance * std::strlen(text) - 0.18f * h;
    float left = cx - 0.5f * width, top = cy - 0.5f * h, stroke = 0.1f * h;
    int index = static_cast<int>(std::floor((px - left) / advance));
    if (index < 0 || index >= static_cast<int>(std::strlen(text))) return 0;
    float gx = (px - left - index * advance) / (0.6f * h), gy = (py - top) / h;
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.c != text[index]) continue;
        float d = 1e9f;
        for (int i = 0; i < glyph.count; i++) {
            float s[4] = {glyph.strokes[i][0] * 0.6f * h, glyph.strokes[i][1] * h,
                          glyph.strokes[i][2] * 0.6f * h, glyph.strokes[i][3] * h};
            d = std::fmin(d, _Livery_SegmentDistance(gx * 0.6f * h, gy * h, s));
        }
        return d <= stroke ? 1.0f : 0.0f;
    }
    return 0;
}

// Pixel position of a ship-space point in a region.
void _Livery_Anchor(ShipRegion region, float x, float y, float z, float* px, float* py) {
    ShipLayout_Pixel(region, x, y, z, px, py);
}

// A thin dark line where |value - at| is small (width in ship units).
float _Livery_Line(float value, float at, float width) {
    return std::fabs(value - at) < 0.5f * width ? 1.0f : 0.0f;
}

Rgb _Livery_PanelLine(Rgb c, float ink) {
    return Mix(c, Shade(c, 0.55f), ink);
}

// --- Region painters ------------------------------------------------------

Rgb _Livery_HullTop(float z, float x, float px, float py) {
    Rgb c = kPearl;
    float ax = std::fabs(x);
    // Twin stripes along the spine, one stripe down the nose.
    if (z > -340 && ax > 5 && ax < 14) c = kOrange;
    if (z <= -340 && ax < 3.5f + 0.04f * (z - kShipNoseZ)) c = kOrange;
    // Anti-glare panel ahead of the canopy.
    if (z > -330 && z < kCanopyFrontZ + 8 && ax < 0.55f * (z + 330) && ax < 30) c = kNavy;
    // Cobalt edges: the paint of the flanks reaches over the shoulders.
    if (ax > 44) c = kCobalt;
    for (float at : {-340.0f, -200.0f, -30.0f, 120.0f, 250.0f})
        c = _Livery_PanelLine(c, _Livery_Line(z, at, 1.6f) * (ax > 16 ? 1 : 0));
    if (z > -200 && z < 300) c = _Livery_PanelLine(c, _Livery_Line(ax, 30, 1.6f));
    // Race number behind the canopy in a pearl box, upright for a chaser:
    // the region runs nose to tail from left to right, so the text is
    // turned a quarter, its top towards the nose.
    float cx, cy;
    _Livery_Anchor(ShipRegion_HullTop, 0, 0, 40, &cx, &cy);
    float ink = _Livery_Text(kRaceNumber, cx, cy, 24, cx - (py - cy), cy + (px - cx));
    if (std::fabs(px - cx) < 16 && std::fabs(py - cy) < 19) c = kPearl;
    if (ink > 0) c = kNavy;
    return c;
}

Rgb _Livery_HullSide(ShipRegion region, float z, float y, float px, float py) {
    float boundary = -2 + 0.022f * (z + 100); // cobalt rises towards the tail
    Rgb c = y > boundary ? kPearl : kCobalt;
    if (std::fabs(y - boundary - 2.5f) < 1.5f) c = kYellow;
    if (z > -330 && z < -262 && y > 12) c = kNavy; // anti-glare panel edge
    for (float at : {-340.0f, -200.0f, -30.0f, 120.0f, 250.0f})
        c = _Livery_PanelLine(c, _Livery_Line(z, at, 1.6f));
    // Model name on the nose, ahead of the pods.
    float cx, cy;
    _Livery_Anchor(region, 0, -4, -330, &cx, &cy);
    if (_Livery_Text(kModelName, cx, cy, 8, px, py) > 0) c = kNavy;
    // Flanks darken towards the keel.
    return Shade(c, 0.72f + 0.16f * Smooth(-40, 40, y));
}

Rgb _Livery_PodTop(float z, float out) {
    Rgb c = kPearl;
    if (std::fabs(out) < 6) c = kOrange;
    if (std::fabs(out) > 22) c = kCobalt;
    for (float at : {-150.0f, 0.0f, 150.0f, 280.0f})
        c = _Livery_PanelLine(c, _Livery_Line(z, at, 2));
    return c;
}

Rgb _Livery_PodSide(float z, float y) {
    Rgb c = y > kPodY + 2 ? kPearl : kCobalt;
    if (std::fabs(y - kPodY - 4) < 1.8f) c = kYellow;
    for (float at : {-150.0f, 0.0f, 150.0f, 280.0f})
        c = _Livery_PanelLine(c, _Livery_Line(z, at, 2));
    // Warning chevrons behind the intake.
    float t = std::fmod(z - kPodFrontZ + std::fabs(y - kPodY) * 0.8f, 24.0f);
    if (z > kPodFrontZ + 24 && z < kPodFrontZ + 72 && y > kPodY + 6 && t < 10) c = kOrange;
    return Shade(c, 0.72f + 0.16f * Smooth(kPodY - 30, kPodY + 30, y));
}

Rgb _Livery_Wing(float z, float ax) {
    Rgb c = kCobalt;
    if (ax > 236) c = kOrange; // wing tips
    if (ax > 196 && ax < 206) c = kPearl;
    if (ax < kPodX && z > 200 && z < 214) c = kOrange;
    for (float at : {60.0f, 90.0f, 190.0f}) c = _Livery_PanelLine(c, _Livery_Line(ax, at, 2));
    c = _Livery_PanelLine(c, _Livery_Line(z, 120, 2.4f));
    return c;
}

Rgb _Livery_Fin(ShipRegion region, float z, float y, float px, float py) {
    Rgb c = kCobalt;
    if (y > 102) c = kOrange;
    if (y > 96 && y <= 102) c = kPearl;
    c = _Livery_PanelLine(c, _Livery_Line(y, 30, 1.6f));
    float cx, cy;
    _Livery_Anchor(region, kPodX, 62, 280, &cx, &cy);
    if (_Livery_Text(kRaceNumber, cx, cy, 20, px, py) > 0) c = kPearl;
    (void)z;
    return Shade(c, 0.9f);
}

Rgb _Livery_CanopyTop(float z, float x) {
    // Dark glass with a sky reflection streak running back from the front.
    float streak = std::fabs(x + 6 - 0.05f * (z - kCanopyFrontZ));
    Rgb c = Mix(kGlassDark, kGlassLight, 0.75f * (1 - Smooth(2, 9, streak)));
    c = Mix(c, kGlassLight, 0.25f * Smooth(-120, -240, z));
    if (std::fabs(z + 150) < 2.5f) c = kGunmetal; // frame bow
    return c;
}

Rgb _Livery_CanopySide(float z, float y) {
    Rgb c = Mix(kGlassDark, kGlassLight, 0.45f * Smooth(30, 70, y));
    if (std::fabs(z + 150) < 2.5f || y < 34) c = kGunmetal; // frame
    return c;
}

float _Livery_BoxNorm(float a, float b) {
    float p = 1 / kPodRounding; // the norm whose unit ring is the pod's section
    return std::pow(std::pow(std::fabs(a), p) + std::pow(std::fabs(b), p), 1 / p);
}

Rgb _Livery_Intake(float a, float b) {
    float d = _Livery_BoxNorm(a, b);
    if (d > 0.74f) return Mix(kPearl, kGunmetal, Smooth(0.9f, 0.76f, d)); // lip
    Rgb glow = Mix(kIntakeGlow, Hex(0xE8FFFF), Smooth(0.5f, 0.05f, d));
    if (std::fmod(b + 2, 0.32f) < 0.07f) glow = Shade(glow, 0.45f); // vanes
    return glow;
}

Rgb _Livery_Nozzle(float a, float b) {
    float r = std::sqrt(a * a + b * b);
    Rgb c = Hex(0xFFFFF0);
    c = Mix(c, Hex(0xFFE060), Smooth(0.15f, 0.4f, r));
    c = Mix(c, Hex(0xFF7A18), Smooth(0.4f, 0.65f, r));
    c = Mix(c, Hex(0x8A1A08), Smooth(0.65f, 0.9f, r));
    return c;
}

Rgb _Livery_Metal(float z, float y) {
    Rgb c = Shade(kGunmetal, 0.8f + 0.25f * Smooth(-40, 40, y));
    if (z > kShipTailZ + 4 && std::fmod(z - kShipTailZ, 9.0f) < 2)
        c = Shade(c, 0.6f); // cooling rings
    return c;
}

Rgb _Livery_Paint(ShipRegion region, float a, float b, float px, float py) {
    switch (region) {
        case ShipRegion_HullTop: return _Livery_HullTop(a, b, px, py);
        case ShipRegion_HullBottom: {
            Rgb c = _Livery_PanelLine(kCobalt, _Livery_Line(std::fabs(b), 20, 2));
            return Shade(c, 0.55f);
        }
        case ShipRegion_HullLeft:
        case ShipRegion_HullRight: return _Livery_HullSide(region, a, b, px, py);
        case ShipRegion_PodTop: return _Livery_PodTop(a, b);
        case ShipRegion_PodBottom: return Shade(kCobalt, 0.55f);
        case ShipRegion_PodSide: return _Livery_PodSide(a, b);
        case ShipRegion_WingTop: return _Livery_Wing(a, b);
        case ShipRegion_WingBottom: return Shade(_Livery_Wing(a, b), 0.55f);
        case ShipRegion_FinLeft:
        case ShipRegion_FinRight: return _Livery_Fin(region, a, b, px, py);
        case ShipRegion_CanopyTop: return _Livery_CanopyTop(a, b);
        case ShipRegion_CanopySide: return _Livery_CanopySide(a, b);
        case ShipRegion_Intake: return _Livery_Intake(a, b);
        case ShipRegion_Nozzle: return _Livery_Nozzle(a, b);
        case ShipRegion_Metal: return _Livery_Metal(a, b);
        case ShipRegion_Count: break;
    }
    return kBackground;
}

// The region a pixel belongs to, or ShipRegion_Count outside all of them.
ShipRegion _Livery_RegionAt(int x, int y) {
    for (int r = 0; r < ShipRegion_Count; r++) {
        const ShipRegionLayout& l = kShipRegions[r];
        if (x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h)
            return static_cast<ShipRegion>(r);
    }
    return ShipRegion_Count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: liverygen OUTPUT.png\n");
        return 2;
    }
    const int size = kShipAtlasSize, samples = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            ShipRegion region = _Livery_RegionAt(x, y);
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < samples; sy++)
                for (int sx = 0; sx < samples; sx++) {
                    float px = x + (sx + 0.5f) / samples, py = y + (sy + 0.5f) / samples;
                    Rgb c = kBackground;
                    if (region != ShipRegion_Count) {
                        float a, b;
                        ShipLayout_Unproject(region, px, py, &a, &b);
                        c = _Livery_Paint(region, a, b, px, py);
                    }
                    sum = Rgb{sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            uint8_t* out = &pixels[(static_cast<size_t>(y) * size + x) * 3];
            float n = samples * samples;
            out[0] = static_cast<uint8_t>(std::lround(Clamp01(sum.r / n) * 255));
            out[1] = static_cast<uint8_t>(std::lround(Clamp01(sum.g / n) * 255));
            out[2] = static_cast<uint8_t>(std::lround(Clamp01(sum.b / n) * 255));
        }
    char reason[4200];
    if (!PNG_WriteFile(argv[1], pixels.data(), size, size, 3, PNGRows_TopFirst, reason,
                       sizeof reason)) {
        std::fprintf(stderr, "liverygen: %s\n", reason);
        return 1;
    }
    std::printf("liverygen: %s: %d x %d\n", argv[1], size, size);
    return 0;
}
