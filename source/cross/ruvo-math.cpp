// ruvo-math: colour, random, clamp, angle and vector helpers.
#include "ruvo/ruvo-math.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Small stateless helpers. They pack and unpack 32-bit colours with red in the top byte and alpha
// in the low byte, and draw random numbers from a 15-bit source. They also clamp, take min and
// max, convert between degrees and radians, and map a filter index to a GL filter. The rest rotate
// vec3 values and evaluate cubic Bezier curves.
static const float kPi = 3.1415927f;

// The engine's random helpers assume the console runtime's rand, whose largest
// value is 32767; glibc's goes up to 2^31 - 1, so keep 15 bits of it.
static int _Math_Rand() {
    return rand() % 32768;
}

Color4f ColorToFloats(uint32_t color) {
    return Color4f{(color >> 24) / 255.0f, ((color >> 16) & 255) / 255.0f,
                   ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f};
}

// Splits the colour into bytes in R, G, B, A order and then reads them in host byte order: on a
// little-endian host 0x11223344 comes back as 0x44332211, and on a big-endian host it is
// unchanged.
uint32_t ColorToComponents(uint32_t color) {
    uint8_t bytes[4] = {(uint8_t)(color >> 24), (uint8_t)(color >> 16), (uint8_t)(color >> 8),
                        (uint8_t)color};
    uint32_t out;
    memcpy(&out, bytes, sizeof out);
    return out;
}

uint32_t ComponentsToColor(float r, float g, float b, float a) {
    // Truncate toward zero, then keep the low byte (256 becomes 0).
    auto byte = [](float v) { return (uint32_t)(int64_t)v & 255u; };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

vec3 V3f_HexToColorFunc(int r, int g, int b) {
    return vec3{r / 255.0f, g / 255.0f, b / 255.0f};
}

float GetRandomFloat(float min, float max) {
    // _Math_Rand yields 0 to 32767, so dividing by 32767 spans min to max, both included.
    return (float)_Math_Rand() / 32767.0f * (max - min) + min;
}

float GetRandomFloatNormal() {
    return (float)_Math_Rand() / 32767.0f;
}

int GetRandomInt(int min, int max) {
    // Equal bounds return 0, not min; otherwise the result lies in [min, max), so (3, 7) gives 3
    // to 6.
    if (min == max) return 0;
    return min + _Math_Rand() % (max - min);
}

float clampF(float value, float low, float high) {
    if (value < low) return low;
    if (high < value) return high;
    return value;
}

uint32_t clampU32(uint32_t value, uint32_t low, uint32_t high) {
    if (value < low) return low;
    if (value < high) return value;
    return high;
}

float minF(float a, float b) {
    return a < b ? a : b;
}
float maxF(float a, float b) {
    return a > b ? a : b;
}
uint32_t minU32(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
uint32_t maxU32(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

float Deg2Rad(float degrees) {
    return degrees * kPi / 180.0f;
}
float Rad2Deg(float radians) {
    return radians * 180.0f / kPi;
}

int TextureFilterToGLFilter(uint32_t filter) {
    static const int filters[] = {GL_NEAREST,
                                  GL_LINEAR,
                                  GL_NEAREST_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR,
                                  GL_LINEAR_MIPMAP_LINEAR};
    // Indices 0 and 1 are nearest and linear without mipmaps, 2 to 5 are the four mipmap
    // combinations, and any other value falls back to GL_LINEAR.
    return filter < 6 ? filters[filter] : GL_LINEAR;
}

bool ruvo_IsFlagSet(uint32_t flags, uint32_t flag) {
    return (flags & flag) != 0;
}

vec3 V3f_RotateYFunc(vec3 v, float angle) {
    float c = cosf(angle), s = sinf(angle);
    return vec3{c * v.x - s * v.z, v.y, s * v.x + c * v.z};
}

vec3 V3f_RotateZFunc(vec3 v, float angle) {
    float c = cosf(angle), s = sinf(angle);
    return vec3{c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

float V3f_BezierFuncF(float t, float p0, float p1, float p2, float p3) {
    // Evaluates the cubic Bernstein form in double and rounds once at the end; t = 0 gives p0 and
    // t = 1 gives p3.
    double td = t, u = 1.0 - td;
    return (float)(u * u * u * p0 + 3.0 * u * u * td * p1 + 3.0 * u * td * td * p2 +
                   td * td * td * p3);
}

vec3 V3f_BezierFuncV3(float t, vec3 p0, vec3 p1, vec3 p2, vec3 p3) {
    return vec3{V3f_BezierFuncF(t, p0.x, p1.x, p2.x, p3.x),
                V3f_BezierFuncF(t, p0.y, p1.y, p2.y, p3.y),
                V3f_BezierFuncF(t, p0.z, p1.z, p2.z, p3.z)};
}
