// Palette lookups wrap modulo the size; created palettes share the caller's array.
#include "ruvo/ruvo-palette.h"

#include <gtest/gtest.h>

namespace {

// The index is cut to a byte before the lookup: -1 becomes 255 and 256 becomes 0, and 255 mod 17
// is 0, so both give white; 300 becomes 44, which is slot 10, and 20 is slot 3.
TEST(Palette, ShowColoursWrapModulo17) {
    Palette* palette = Palette_Create(islandColors, 17);
    struct {
        int index;
        uint32_t color;
    } cases[] = {{0, 0xFFFFFFFF},  {16, 0x000000FF},  {17, 0xFFFFFFFF},  {20, 0x606C81FF},
                 {-1, 0xFFFFFFFF}, {255, 0xFFFFFFFF}, {256, 0xFFFFFFFF}, {300, 0xCB4D68FF}};
    for (auto c : cases) EXPECT_EQ(Palette_GetColor(palette, (uint8_t)c.index), c.color) << c.index;
}

TEST(Palette, DefaultIsBuiltOnceFromBlessing) {
    Palette* a = Palette_GetDefault();
    EXPECT_EQ(a, Palette_GetDefault());
    // The default palette has 8 entries, so index 11 wraps to slot 3.
    EXPECT_EQ(a->size, 8);
    Color4f c = Palette_GetColor4f(a, 3);
    EXPECT_FLOAT_EQ(c.red, 247.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.green, 1.0f);
    EXPECT_FLOAT_EQ(c.blue, 174.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(Palette_GetColor(a, 11), blessing[3]);
}

// Both palettes use the caller's array, so a write at index 4 wraps to slot 1 of 3 and is seen
// through the other palette too.
TEST(Palette, SetColorWritesTheCallersArray) {
    uint32_t colors[3] = {1, 2, 3};
    Palette* a = Palette_Create(colors, 3);
    Palette* b = Palette_Create(colors, 3);
    Palette_SetColor(a, 4, 0xABCDEFFF);
    EXPECT_EQ(colors[1], 0xABCDEFFFu);
    EXPECT_EQ(Palette_GetColor(b, 1), 0xABCDEFFFu);
}

TEST(Palette, EmptyPaletteStartsZeroed) {
    Palette* p = Palette_CreateEmpty(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Palette_GetColor(p, (uint8_t)i), 0u);
    Palette_SetColor(p, 2, 0x12345678);
    // 6 wraps to slot 2 in a palette of 4.
    EXPECT_EQ(Palette_GetColor(p, 6), 0x12345678u);
}

} // namespace
