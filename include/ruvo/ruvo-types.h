// ruvo-types: the value types every engine module shares.
//
// vec2 and vec3 are plain float records passed by value; vec3 doubles as an
// angle triple in degrees and as an RGB colour. Color4f holds 0..1 channels.
// Packed colours are 32-bit words laid out 0xRRGGBBAA. Alignment tells text,
// images and sprites where they sit on their anchor; any value other than the
// three below acts as AlignStart.
#pragma once

#include <cstdint>

struct vec2 {
    float x, y;
};

struct vec3 {
    float x, y, z;
};

struct Color4f {
    float red, green, blue, alpha;
};

typedef uint32_t ColorWord;

enum Alignment : uint32_t {
    AlignStart = 0x7FF5,  // left or top edge
    AlignCenter = 0x7FF0, // centred
    AlignEnd = 0x7FF4,    // right or bottom edge
};
