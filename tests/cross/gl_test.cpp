// Projections, the camera modes and GL state switches, checked in a real context.
#include "ruvo/ruvo-gl.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each component must match within 1e-5, so results built from sines and cosines of 90 degrees,
// which are not exactly zero in float, still count as exact axis values.
void ExpectVec(vec3 v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(Camera, DefaultsAndRotationTargets) {
    Camera* camera = Camera_CreateDefault();
    ExpectVec(camera->position, 0, 0, 1);
    ExpectVec(camera->target, 0, 0, 0);
    ExpectVec(camera->up, 0, 1, 0);
    EXPECT_EQ(camera->fovY, 90.0f);
    EXPECT_FLOAT_EQ(camera->nearZ, 0.1f);
    EXPECT_EQ(camera->farZ, 1000.0f);
    EXPECT_EQ(camera->mode, (uint32_t)CameraModeLookAt);

    // Rotations of zero point down +z. A second component of 90 turns the direction to +x, and a
    // first component of 90 tilts it to -y.
    ExpectVec(Camera_RotationDirection(vec3{0, 0, 0}), 0, 0, 1);
    ExpectVec(Camera_RotationDirection(vec3{0, 90, 0}), 1, 0, 0);
    ExpectVec(Camera_RotationDirection(vec3{90, 0, 0}), 0, -1, 0);
}

TEST(Camera, ApplyInLookAtModeSetsPerspectiveAndView) {
    REQUIRE_GL();
    Camera* camera = Camera_CreateDefault();
    // In look-at mode Apply loads both matrices and leaves GL_MODELVIEW as the current mode, which
    // the next lines check.
    Camera_Apply(camera);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float p[16], m[16];
    // The matrices are column-major. p[10] is -(far + near) / (far - near), which with near 0.1
    // and far 1000 gives -1000.1 / 999.9. m[14] is the view's z translation.
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(p[5], 1.0f, 1e-5f);  // cot(45 degrees)
    EXPECT_NEAR(p[0], 0.75f, 1e-5f); // divided by the 4:3 aspect
    EXPECT_NEAR(p[10], -1000.1f / 999.9f, 1e-5f);
    EXPECT_NEAR(m[14], -1.0f, 1e-6f); // eye at z = 1 looking at the origin
}

TEST(Camera, ApplyInRotationModeStoresTheTarget) {
    REQUIRE_GL();
    Camera* camera = Camera_CreateDefault();
    Camera_SetMode(camera, CameraModeRotations);
    Camera_SetPosition(camera, 1, 2, 3);
    Camera_Apply(camera);
    // In rotation mode Apply stores position plus the rotation direction as the target. (1,2,3) +
    // (0,0,1) gives (1,2,4), and after a turn of 90 the sum (1,2,3) + (1,0,0) gives (2,2,3).
    ExpectVec(camera->target, 1, 2, 4);
    Camera_SetRotations(camera, 0, 90, 0);
    Camera_Apply(camera);
    ExpectVec(camera->target, 2, 2, 3);
}

TEST(Camera, OtherModesApplyOnlyTheProjection) {
    REQUIRE_GL();
    Camera* camera = Camera_CreateDefault();
    // With mode 7 Apply loads only the projection. It stays in GL_PROJECTION and leaves the
    // hand-set target as it was.
    Camera_SetMode(camera, 7);
    camera->target = vec3{5, 5, 5};
    Camera_Apply(camera);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    ExpectVec(camera->target, 5, 5, 5);
}

TEST(Camera, OverlayWithNoAlphaTouchesNothing) {
    REQUIRE_GL();
    Camera* camera = Camera_CreateDefault();
    // Blending, the depth function and the matrix mode are set away from what the overlay uses.
    // Unchanged values then show that an alpha of zero or below returns before touching any of
    // them.
    glDisable(GL_BLEND);
    glDepthFunc(GL_GREATER);
    glMatrixMode(GL_TEXTURE);
    Camera_DrawOverlayColor(camera, Color4f{1, 0, 0, 1}, 0.0f);
    Camera_DrawOverlayColor(camera, Color4f{1, 0, 0, 1}, -1.0f);
    GLint depth, mode;
    glGetIntegerv(GL_DEPTH_FUNC, &depth);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(depth, GL_GREATER);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Puts the matrix mode and depth function back so later tests in the shared context start from
    // the usual state.
    glMatrixMode(GL_MODELVIEW);
    glDepthFunc(GL_LESS);
}

TEST(Camera, OverlayCoversTheScreenAndRestoresDepthAndBlend) {
    REQUIRE_GL();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera* camera = Camera_CreateDefault();
    // White at alpha 0.5 over cleared black gives about 128 in the red byte. TestGL_Pixel packs
    // that byte highest, as the 0xFF0000FF red elsewhere shows.
    Camera_DrawOverlayColor(camera, Color4f{1, 1, 1, 1}, 0.5f);
    uint32_t pixel = TestGL_Pixel(320, 240);
    EXPECT_NEAR((int)(pixel >> 24), 128, 2);
    GLint depth;
    glGetIntegerv(GL_DEPTH_FUNC, &depth);
    EXPECT_EQ(depth, GL_LEQUAL);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST(GLHelpers, AlphaTestAndTransparencySwitches) {
    REQUIRE_GL();
    GLint func;
    GLfloat ref;
    // Enabling selects GL_GEQUAL. Disabling sets GL_ALWAYS but keeps the 0.5 reference.
    ruvo_glSetAlphaTest(true);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_GEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    ruvo_glSetAlphaTest(false);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_EQ(func, GL_ALWAYS);
    EXPECT_FLOAT_EQ(ref, 0.5f);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));

    GLint src, dst;
    // Turning transparency off still leaves the source-alpha, one-minus-source-alpha blend
    // function set. The switch only flips GL_BLEND.
    ruvo_glSetTransparency(false);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    ruvo_glSetTransparency(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Leaves blending off for the tests that follow.
    ruvo_glSetTransparency(false);
}

TEST(GLHelpers, OrthoProjectionMapsIntegersOntoPixelCentres) {
    REQUIRE_GL();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The model-view translation of 0.375 puts integer vertices inside pixels. The point at
    // (10,20) lights exactly that pixel, and (639,479) lights the last pixel of the 640 x 480
    // window.
    ruvo_InitOrthoProjection();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0.375f);
    EXPECT_FLOAT_EQ(m[13], 0.375f);
    glColor3f(1, 1, 1);
    glBegin(GL_POINTS);
    glVertex2f(10, 20);
    glVertex2f(639, 479);
    glEnd();
    EXPECT_EQ(TestGL_Pixel(10, 20), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(639, 479), 0xFFFFFFFFu);
    // 0x000000FF is the cleared opaque black, so neither point spread into a neighbouring pixel.
    EXPECT_EQ(TestGL_Pixel(11, 20), 0x000000FFu);
    EXPECT_EQ(TestGL_Pixel(10, 21), 0x000000FFu);
}

TEST(Frustum, TheIdentityIsTheUnitCube) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With the identity clip matrix the planes are x, y, z = ±1. A box counts as outside only when
    // it lies wholly past one plane, so touching x = 1 or overlapping a corner stays inside.
    const Frustum f = Frustum_FromMatrix(identity);
    const struct {
        vec3 lo, hi;
        bool outside;
    } cases[] = {
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, false}, // inside
        {{-3, -3, -3}, {3, 3, 3}, false},                   // around the whole volume
        {{1, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, false},        // touching x = 1
        {{1.01f, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, true},     // past x = 1
        {{-2, -0.5f, -0.5f}, {-1.01f, 0.5f, 0.5f}, true},   // past x = -1
        {{-0.5f, 1.5f, -0.5f}, {0.5f, 2, 0.5f}, true},      // above
        {{-0.5f, -0.5f, -9}, {0.5f, 0.5f, -1.5f}, true},    // beyond z = -1
        {{2, 2, -0.5f}, {3, 3, 0.5f}, true},                // off a corner
        {{0.9f, 0.9f, 0.9f}, {3, 3, 3}, false},             // overlapping a corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo.x << "," << c.lo.y << "," << c.lo.z);
        EXPECT_EQ(Frustum_BoxOutside(f, c.lo, c.hi), c.outside);
    }
}

TEST(Frustum, FollowsTheCameraInGL) {
    REQUIRE_GL();
    // From z = 10 towards the origin, 90 degrees high, 4:3, near 1, far 50:
    // at the origin the view spans y -10 to 10 and x -13.3 to 13.3.
    Camera* camera = Camera_CreateDefault();
    camera->position = {0, 0, 10};
    camera->nearZ = 1;
    camera->farZ = 50;
    Camera_Apply(camera);
    float clip[16];
    // The frustum is built from the clip matrix read back after Camera_Apply, so these boxes are
    // judged against the camera set above.
    ruvo_GetClipMatrix(clip);
    const Frustum f = Frustum_FromMatrix(clip);
    // At z = -1 the eye is 11 away, giving half-height 11 and half-width 11 * 4/3 ≈ 14.7. The near
    // plane sits at z = 10 - 1 = 9 and the far plane at z = 10 - 50 = -40.
    const struct {
        vec3 lo, hi;
        bool outside;
    } cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, false},
        {{12, -1, -1}, {14, 1, 1}, false},   // across the right edge
        {{16, -1, -1}, {18, 1, 1}, true},    // right of it (14.7 at z = -1)
        {{-1, 11.5f, -1}, {1, 13, 1}, true}, // above the top edge (11 at z = -1)
        {{-1, -1, 9.5f}, {1, 1, 12}, true},  // nearer than the near plane
        {{-1, -1, -45}, {1, 1, -41}, true},  // beyond the far plane
        {{-1, -1, -42}, {1, 1, -39}, false}, // across it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo.x << "," << c.lo.y << "," << c.lo.z);
        EXPECT_EQ(Frustum_BoxOutside(f, c.lo, c.hi), c.outside);
    }
}

} // namespace

// Clearing the client arrays first makes the empty string mean the resting state. Departures are
// listed comma-separated in the order shown.
TEST(GLHelpers, TheRestingStateCheckNamesWhatDeparts) {
    REQUIRE_GL();
    ruvo_glDisableClientArrays();
    EXPECT_STREQ(ruvo_glRestingStateProblem(), "");
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    EXPECT_STREQ(ruvo_glRestingStateProblem(),
                 "GL_NORMAL_ARRAY enabled, GL_TEXTURE_2D enabled, GL_BLEND enabled");
    ruvo_glDisableClientArrays();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The error is reported in hex, and reading it consumes it, so the second check passes with an
    // empty string.
    glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM
    EXPECT_STREQ(ruvo_glRestingStateProblem(), "GL error 0x0500");
    EXPECT_STREQ(ruvo_glRestingStateProblem(), "") << "the check clears the error it reports";
}
