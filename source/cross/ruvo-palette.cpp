// ruvo-palette: indexed colours with wrapping indices.
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-math.h"

#include <cstdlib>
#include <cstring>

const uint32_t blessing[8] = {0x484848FF, 0x74569BFF, 0x096FBCFF, 0xF7FFAEFF,
                              0xFFB3CBFF, 0xD8BFD8FF, 0xA9AFA6FF, 0x7D7A76FF};

uint32_t islandColors[17] = {
    0xFFFFFFFF, // 0 white
    0x6DF7C1FF, 0x11ADC1FF, 0x606C81FF, 0x393457FF, 0x1E8875FF, 0x5BB361FF, 0xA1E55AFF, 0xF7E476FF,
    0xF99252FF, 0xCB4D68FF, 0x6A3771FF, 0xC92464FF, 0xF48CB6FF, 0xF7B69EFF, 0x9B9C82FF,
    0x000000FF, // 16 black
};

static Palette* defaultPalette_ = nullptr;

Palette* Palette_Create(uint32_t* colors, uint8_t size) {
    Palette* palette = (Palette*)malloc(sizeof(Palette));
    palette->colors = colors;
    palette->size = size;
    return palette;
}

Palette* Palette_GetDefault() {
    static uint32_t colors[8];
    if (!defaultPalette_) {
        memcpy(colors, blessing, sizeof colors);
        defaultPalette_ = Palette_Create(colors, 8);
    }
    return defaultPalette_;
}

Palette* Palette_CreateEmpty(uint8_t size) {
    return Palette_Create((uint32_t*)calloc(size ? size : 1, sizeof(uint32_t)), size);
}

// A palette of size 0 has no entries; every index then selects the first slot
// of its (at least one word long) array rather than dividing by zero.
static uint32_t _Palette_Entry(const Palette* palette, uint8_t index) {
    return palette->size ? index % palette->size : 0;
}

uint32_t Palette_GetColor(const Palette* palette, uint8_t index) {
    return palette->colors[_Palette_Entry(palette, index)];
}

Color4f Palette_GetColor4f(const Palette* palette, uint8_t index) {
    return ColorToFloats(Palette_GetColor(palette, index));
}

void Palette_SetColor(Palette* palette, uint8_t index, uint32_t color) {
    palette->colors[_Palette_Entry(palette, index)] = color;
}
