// The coarse depth picture: which boxes faces hide, and which they never may.
#include "ruvo/ruvo-occlusion.h"

#include <gtest/gtest.h>

namespace {

// Clip space is model space (w = 1): x and y from -1 to 1 across a 640 x 480
// viewport, depth z from -1 (near) to 1 (far).
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A square face at depth z from (x0, y0) to (x1, y1).
void _AddSquare(OcclusionBuffer* b, float x0, float y0, float x1, float y1, float z) {
    const vec3 corners[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    Occlusion_AddQuad(b, corners);
}

TEST(Occlusion, AFaceHidesOnlyWhatIsWhollyBehindIt) {
    OcclusionBuffer b;
    Occlusion_Begin(&b, kIdentity, 640, 480);
    EXPECT_FALSE(Occlusion_BoxHidden(&b, {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 0.6f}))
        << "nothing yet";
    _AddSquare(&b, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    const struct {
        const char* what;
        vec3 lo, hi;
        bool hidden;
    } cases[] = {
        {"behind the middle", {-0.2f, -0.2f, 0.5f}, {0.2f, 0.2f, 0.6f}, true},
        {"in front", {-0.2f, -0.2f, -0.5f}, {0.2f, 0.2f, -0.4f}, false},
        {"through it", {-0.2f, -0.2f, -0.1f}, {0.2f, 0.2f, 0.3f}, false},
        {"at its depth", {-0.2f, -0.2f, 0.0f}, {0.2f, 0.2f, 0.3f}, false},
        {"behind, out past its edge", {0.3f, -0.2f, 0.5f}, {0.6f, 0.2f, 0.6f}, false},
        {"behind, a pixel from its edge", {-0.2f, -0.2f, 0.5f}, {0.499f, 0.2f, 0.6f}, false},
        {"beside it", {0.6f, 0.6f, 0.5f}, {0.8f, 0.8f, 0.6f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Occlusion_BoxHidden(&b, c.lo, c.hi), c.hidden) << c.what;
}

TEST(Occlusion, FacesTheNearOrFarPlaneCutDoNotHide) {
    OcclusionBuffer b;
    Occlusion_Begin(&b, kIdentity, 640, 480);
    // Tilted through the near plane: a part of it is not drawn.
    const vec3 tilted[4] = {
        {-0.5f, -0.5f, -1.5f}, {0.5f, -0.5f, -1.5f}, {0.5f, 0.5f, 0.2f}, {-0.5f, 0.5f, 0.2f}};
    Occlusion_AddQuad(&b, tilted);
    _AddSquare(&b, -0.5f, -0.5f, 0.5f, 0.5f, 1.2f); // beyond the far plane
    EXPECT_FALSE(Occlusion_BoxHidden(&b, {-0.2f, -0.2f, 0.5f}, {0.2f, 0.2f, 0.6f}));
}

TEST(Occlusion, ABoxReachingBehindTheEyeIsNeverHidden) {
    // A perspective whose w is -z: points at z >= 0 are at or behind the eye.
    const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
    OcclusionBuffer b;
    Occlusion_Begin(&b, perspective, 640, 480);
    _AddSquare(&b, -10, -10, 10, 10, -1.0f);
    EXPECT_TRUE(Occlusion_BoxHidden(&b, {-0.5f, -0.5f, -5}, {0.5f, 0.5f, -4}));
    EXPECT_FALSE(Occlusion_BoxHidden(&b, {-0.5f, -0.5f, -5}, {0.5f, 0.5f, 1}));
}

TEST(Occlusion, EitherWindingHides) {
    OcclusionBuffer b;
    Occlusion_Begin(&b, kIdentity, 640, 480);
    const vec3 clockwise[4] = {
        {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    Occlusion_AddQuad(&b, clockwise);
    EXPECT_TRUE(Occlusion_BoxHidden(&b, {-0.2f, -0.2f, 0.5f}, {0.2f, 0.2f, 0.6f}));
}

} // namespace
