// ruvo-palette: short indexed lists of packed colours (1 to 255 entries).
//
// Indices are 8-bit and wrap modulo the size, so every integer a track yields
// names a colour. Palette_Create refers to the caller's array without copying
// it (Palette_SetColor writes into that array); Palette_CreateEmpty owns a
// zero-filled array. Palettes are never freed.
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Palette {
    uint32_t* colors;
    uint8_t size;
};

Palette* Palette_GetDefault();
Palette* Palette_Create(uint32_t* colors, uint8_t size);
Palette* Palette_CreateEmpty(uint8_t size);
uint32_t Palette_GetColor(const Palette* palette, uint8_t index);
Color4f Palette_GetColor4f(const Palette* palette, uint8_t index);
void Palette_SetColor(Palette* palette, uint8_t index, uint32_t color);

// The engine's default 8 colours and the show's 17.
extern const uint32_t blessing[8];
extern uint32_t islandColors[17];
