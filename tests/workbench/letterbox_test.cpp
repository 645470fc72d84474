// The workbench's picture (the view closed) and the capture's are the same
// letterbox of the show's logical screen for a frame of the same size: the
// viewport the host sets for an offscreen frame (Host_ResizeOffscreen, the
// capture's path) is the box the workbench gives its window
// (TrackView_Letterbox), whatever the frame's shape and the parity of its
// bars.
#include "host.h"
#include "track_view.h"

#include "support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

TEST(PictureLetterbox, TheWorkbenchsPictureIsTheCapturesViewport) {
    REQUIRE_GL();
    const struct {
        int width, height;
    } frames[] = {
        {640, 480},  {1280, 720}, {1920, 1080}, {800, 600},  {1279, 719}, {1281, 721},
        {1366, 768}, {641, 481},  {700, 1000},  {1000, 700}, {333, 17},   {16, 16},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.width) + "x" + std::to_string(f.height));
        ASSERT_TRUE(Host_ResizeOffscreen(f.width, f.height));
        GLint capture[4] = {};
        glGetIntegerv(GL_VIEWPORT, capture);
        const TrackViewBox window = TrackView_Letterbox(f.width, f.height);
        EXPECT_EQ(window.x, capture[0]);
        EXPECT_EQ(window.y, capture[1]);
        EXPECT_EQ(window.width, capture[2]);
        EXPECT_EQ(window.height, capture[3]);
    }
    // The host's frame as the other tests of this program expect it.
    ASSERT_TRUE(Host_ResizeOffscreen(640, 480));
    TestGL_Init();
}
