// The map of nested blocks and the targeting overlay, read back through GL
// feedback in screen pixels.
#include "demo_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Each test starts from the prepared show at row 300, so every track that a test does not override
// with a TrackOverride takes its row-300 value. REQUIRE_GL runs before the show is prepared.
class MapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL();
        DemoTest_Prepare();
        // Row 300: zoom 1 and no offset, the show's city tracks.
        DemoTest_SetRow(300);
    }
};

// Lines and polygons in logical screen coordinates (the orthographic
// projection shifts everything by 0.375).
std::vector<FbPrimitive> _Screen(const std::function<void()>& draw) {
    // The orthographic projection is set inside the captured callback, so vertices come back in
    // window pixels carrying the projection's 0.375 shift. The loop below removes that shift, so a
    // vertex drawn at pixel 100 reads 100.0 rather than 100.375.
    std::vector<FbPrimitive> prims = DemoTest_Feedback(
        [&] {
            ruvo_InitOrthoProjection();
            draw();
        },
        true);
    for (FbPrimitive& p : prims) {
        for (FbVertex& v : p.vertices) {
            v.x -= 0.375;
            v.y -= 0.375;
        }
    }
    return prims;
}

// Captures the whole nested-block map as QuadTreeTest draws it at the fixture's row.
std::vector<FbPrimitive> _Map() {
    return _Screen([] { demo.QuadTreeTest(); });
}

} // namespace

TEST_F(MapTest, OneLevelIsTheCrossedTopSquare) {
    // Runs the check twice: once with recursion forced to 1, and once with the random range forced
    // to 0. Either override on its own must leave only the top square, while the other track keeps
    // its row-300 value.
    for (auto* slot : {&cube_recursion, &cube_rand_range}) {
        TrackOverride one(slot, slot == &cube_recursion ? 1.0f : 0.0f);
        const std::vector<FbPrimitive> lines = _Map();
        // Four sides and two diagonals; the top side (y 480.375) lies just
        // above the last pixel row and is clipped.
        ASSERT_EQ(lines.size(), 5u);
        // This is the bounding box of every vertex. The expected box, 80 to 560 by 0 to 480, is a
        // 480-pixel square centred on the 640-wide screen: (640 - 480) / 2 = 80.
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (const FbPrimitive& p : lines) {
            ASSERT_EQ(p.kind, FbPrimitive::Line);
            for (const FbVertex& v : p.vertices) {
                EXPECT_TRUE(DemoTest_ColorIs(v, islandColors[1])) << "target:cube_color is 1 here";
                lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
                lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
            }
        }
        EXPECT_NEAR(lo[0], 80, 1e-3);
        EXPECT_NEAR(hi[0], 560, 1e-3);
        EXPECT_NEAR(lo[1], 0, 1e-3);
        // The top edge gets half a pixel of slack because the lines reaching it are cut at the
        // clip edge, as the comment above notes.
        EXPECT_NEAR(hi[1], 480, 0.5);
    }
}

TEST_F(MapTest, FirstSplitOfTheTopSquare) {
    // Two levels: seed 11 splits the top square, whose four children are final.
    TrackOverride depth(&cube_recursion, 2.0f);
    const std::vector<FbPrimitive> lines = _Map();
    // Exactly 24 lines means only the four children are drawn, six lines each, and the split top
    // square adds none.
    ASSERT_EQ(lines.size(), 4u * 6);
    // Rounded coordinates are gathered into sets, so the corner grid is checked without depending
    // on drawing order.
    std::set<int> xs, ys;
    for (const FbPrimitive& p : lines) {
        for (const FbVertex& v : p.vertices) {
            xs.insert((int)std::lround(v.x));
            ys.insert((int)std::lround(v.y));
            EXPECT_TRUE(DemoTest_ColorIs(v, islandColors[1])) << "children of depth 2 wear entry 1";
        }
    }
    // Children of 238 at x 81 and 319, y 478 and 240.
    EXPECT_EQ(xs, (std::set<int>{81, 319, 319 + 238, 81 + 238}));
    // The sets collapse duplicates, so x is {81, 319, 557} and y is {2, 240, 478}, since 81 + 238
    // = 319 and 478 - 238 = 240.
    EXPECT_EQ(ys, (std::set<int>{478, 240, 478 - 238, 240 - 238}));
}

TEST_F(MapTest, BlocksWearThePaletteEntryOfTheirDepth) {
    const std::vector<FbPrimitive> lines = _Map();
    ASSERT_GT(lines.size(), 100u);
    std::set<int> seen;
    for (const FbPrimitive& p : lines) {
        // Only the first vertex of each line is tested. entry keeps the last matching index, so if
        // two entries shared a colour the higher one would win, and -1 means none of entries 1 to
        // 5 matched.
        int entry = -1;
        for (int e = 1; e <= 5; e++)
            if (DemoTest_ColorIs(p.vertices[0], islandColors[e])) entry = e;
        EXPECT_NE(entry, -1) << "a block below the top is drawn in entries 1 to 5";
        seen.insert(entry);
    }
    // Only entry 1 has to appear; other depths may or may not be present at row 300.
    EXPECT_TRUE(seen.count(1)) << "most blocks split down to the last level";
}

TEST_F(MapTest, TargetThreeBlipIsAlwaysCyan) {
    TrackOverride blip(&target_3blip, 1.0f), other(&target_2blip, 0.0f);
    TrackOverride colour(&target_3color, 7.0f);
    TrackOverride x(&target_3x, 100.0f), y(&target_3y, 50.0f);
    // With blipSize 3, every blip vertex sits 3 pixels off the target on each axis, at x 97 or 103
    // and y 47 or 53.
    demo.blipSize = 3;
    const std::vector<FbPrimitive> prims = _Screen([] { demo.DrawTargetingOverlay(); });
    int blips = 0;
    for (const FbPrimitive& p : prims) {
        // Only polygons count as blips; any lines in the overlay are skipped.
        if (p.kind != FbPrimitive::Polygon) continue;
        blips++;
        for (const FbVertex& v : p.vertices) {
            // target_3color is set to 7, yet every blip vertex must wear entry 2, so the colour
            // track does not reach this blip.
            EXPECT_TRUE(DemoTest_ColorIs(v, islandColors[2]));
            EXPECT_NEAR(std::fabs(v.x - 100), 3, 1e-3);
            EXPECT_NEAR(std::fabs(v.y - 50), 3, 1e-3);
        }
    }
    EXPECT_GE(blips, 1);
}

TEST_F(MapTest, CrosshairsTruncateTheirPosition) {
    TrackOverride blip(&target_1blip, 0.0f);
    // The values 100.7 and 50.2 make truncation differ from rounding on x: truncation gives 100,
    // rounding would give 101.
    TrackOverride x(&target_1x, 100.7f), y(&target_1y, 50.2f);
    TrackOverride colour(&target_1color, 12.0f);
    const std::vector<FbPrimitive> prims = _Screen([] { demo.DrawTargetingOverlay(); });
    bool vertical = false, horizontal = false;
    for (const FbPrimitive& p : prims) {
        // Only lines in entry 12, the colour set above, are checked, so other overlay lines do not
        // disturb the result.
        if (p.kind != FbPrimitive::Line || !DemoTest_ColorIs(p.vertices[0], islandColors[12]))
            continue;
        const FbVertex &a = p.vertices[0], &b = p.vertices[1];
        // Equal x marks the vertical line, and any other crosshair line is taken as the horizontal
        // one.
        if (a.x == b.x) {
            vertical = true;
            EXPECT_NEAR(a.x, 100, 1e-3);
            EXPECT_NEAR(std::min(a.y, b.y), 0, 1e-3);
            EXPECT_NEAR(std::max(a.y, b.y), 480, 0.5); // clipped at the last pixel row
        } else {
            horizontal = true;
            EXPECT_NEAR(a.y, 50, 1e-3);
            EXPECT_NEAR(std::max(a.x, b.x), 640, 0.5);
        }
    }
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);
}

TEST_F(MapTest, BlipPulseClimbsAndFallsBack) {
    TrackOverride speed(&target_blip_speed, 14.0f), size(&target_blip_size, 4.0f);
    demo.blipSize = 1;
    DemoTest_SetDeltaTime(0.05f);
    // With speed 14 and a 0.05 s step, each update adds 0.7. Starting from 1, the pulse goes 1.7,
    // 2.4, 3.1, 3.8; the next step would reach 4.5, past size 4, so it falls back to 1 instead.
    float previous = demo.blipSize;
    int falls = 0;
    for (int i = 0; i < 40; i++) {
        demo.MapUpdate();
        if (demo.blipSize < previous) {
            falls++;
            EXPECT_GT(previous + 14 * 0.05f, 4.0f) << "falls on the first update past the size";
            EXPECT_EQ(demo.blipSize, 1.0f);
        } else {
            EXPECT_NEAR(demo.blipSize - previous, 0.7f, 1e-4);
        }
        EXPECT_LE(demo.blipSize, 4.0f);
        previous = demo.blipSize;
    }
    // At five updates per cycle, 40 updates give eight falls, so requiring five leaves a margin.
    EXPECT_GE(falls, 5);
    // Delta time is shared show state, so it is put back to 0 before later tests run.
    DemoTest_SetDeltaTime(0);
}
