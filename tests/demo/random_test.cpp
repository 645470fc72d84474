// The show's random generator: sixteen lanes, one word per draw.
#include "demo.h"

#include <gtest/gtest.h>

#include <cstring>

// The first sixteen draws after seeding use the sixteen seeded words in turn, so randIndex reaches
// 16. The seventeenth draw advances lane 0 and restarts the index at 1.
TEST(DemoRandom, SeedZeroHandsOutTheSeededWordsThenAdvancesLaneZero) {
    Demo d;
    d.RandSeed(0);
    EXPECT_EQ(d.randState[0], 0x5D36B172u);
    EXPECT_EQ(d.randState[1], 0x269CCE11u);
    EXPECT_EQ(d.randState[2], 0x54D51574u);
    for (int i = 0; i < 16; i++) d.RandFloat(0, 1);
    EXPECT_EQ(d.randIndex, 16u);
    // The seventeenth word is lane 0 advanced once.
    d.RandFloat(0, 1);
    EXPECT_EQ(d.randState[0], 0x1CBB2D49u);
    EXPECT_EQ(d.randIndex, 1u);
}

// Reseeding with 0 restarts the sequence, so the float checks begin from the same first word as
// the integer checks.
TEST(DemoRandom, WorkedValuesAfterSeedZero) {
    Demo d;
    d.RandSeed(0);
    EXPECT_EQ(d.RandInt(0, 13), 10);
    EXPECT_EQ(d.RandInt(0, 13), 10);
    EXPECT_EQ(d.RandInt(0, 13), 8);
    d.RandSeed(0);
    EXPECT_FLOAT_EQ(d.RandFloat(0, 1), 0.36411572f);
    EXPECT_FLOAT_EQ(d.RandFloat(0, 1), 0.15083015f);
    EXPECT_FLOAT_EQ(d.RandFloat(0, 1), 0.33137631f);
}

TEST(DemoRandom, RangesAndTheEmptyRange) {
    Demo d;
    d.RandSeed(7);
    // A range with equal ends returns 0 and leaves randIndex untouched.
    EXPECT_EQ(d.RandInt(5, 5), 0);
    EXPECT_EQ(d.randIndex, 0u) << "an empty range draws no word";
    for (int i = 0; i < 200; i++) {
        // The upper bound is exclusive, so RandInt(-3, 4) stays within -3 to 3.
        const int v = d.RandInt(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
        const float f = d.RandFloat(2.0f, 2.5f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 2.5f);
    }
}

// A default-constructed Demo must match RandSeed(0) word for word.
TEST(DemoRandom, ConstructionEqualsSeedZeroAndTheShowSeed) {
    Demo fresh;
    Demo seeded;
    seeded.RandSeed(0);
    EXPECT_EQ(memcmp(fresh.randState, seeded.randState, sizeof fresh.randState), 0);
    EXPECT_EQ(fresh.randIndex, 0u);
    seeded.RandSeed(11);
    EXPECT_EQ(seeded.randState[0], 0xC2C8FC55u);
}
