// ruvo-math: small free functions over the shared value types.
//
// Colour conversions between packed 0xRRGGBBAA words and floats, random
// numbers from the runtime's rand (never seeded here), clamps, angle
// conversion (pi as the float 3.1415927), the engine's texture-filter values
// mapped to GL filters, and a few vec3 helpers (angles in radians). Sines and
// cosines are single precision; the Bezier helpers compute in double.
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>

Color4f ColorToFloats(uint32_t color);
// The four bytes in memory order red, green, blue, alpha.
uint32_t ColorToComponents(uint32_t color);
// Components on a 0..255 scale, truncated toward zero, low 8 bits kept.
uint32_t ComponentsToColor(float r, float g, float b, float a);
vec3 V3f_HexToColorFunc(int r, int g, int b);

float GetRandomFloat(float min, float max);
float GetRandomFloatNormal();
int GetRandomInt(int min, int max);

float clampF(float value, float low, float high);
uint32_t clampU32(uint32_t value, uint32_t low, uint32_t high);
float minF(float a, float b);
float maxF(float a, float b);
uint32_t minU32(uint32_t a, uint32_t b);
uint32_t maxU32(uint32_t a, uint32_t b);

float Deg2Rad(float degrees);
float Rad2Deg(float radians);

// 0 nearest, 1 linear, 2..5 the four mip-mapped filters, anything else linear.
int TextureFilterToGLFilter(uint32_t filter);

bool ruvo_IsFlagSet(uint32_t flags, uint32_t flag);

vec3 V3f_RotateYFunc(vec3 v, float angle);
vec3 V3f_RotateZFunc(vec3 v, float angle);
float V3f_BezierFuncF(float t, float p0, float p1, float p2, float p3);
vec3 V3f_BezierFuncV3(float t, vec3 p0, vec3 p1, vec3 p2, vec3 p3);
