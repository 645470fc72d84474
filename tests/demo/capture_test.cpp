// halcyra-capture's pictures: the same time gives the same pixels alone and
// in a sequence, a capture equals the live window's frame, the letterbox, and
// the scene and caption at chosen times. The tool runs as a child process from
// the build directory.
#include "demo_test_helpers.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
    const uint8_t* At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

Picture _Load(const std::string& path) {
    Picture p;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture();
    p.width = (int)image.width;
    p.height = (int)image.height;
    return p;
}

// Runs the tool with the arguments and returns its exit status.
int _Capture(const std::string& arguments) {
    const std::string command = "./halcyra-capture " + arguments + " > /dev/null 2>&1";
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t _Differing(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

// Share of the picture's pixels inside the rectangle that pass the test.
template <typename Test>
double _Share(const Picture& p, Test test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = p.width;
    if (y1 < 0) y1 = p.height;
    size_t n = 0, all = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, all++) n += test(p.At(x, y));
    return all ? (double)n / (double)all : 0.0;
}

} // namespace

TEST(CaptureTest, TheSameTimeGivesTheSamePixelsAloneAndInASequence) {
    const std::string alone = TestPath_TempDir("capture_alone");
    const std::string sequence = TestPath_TempDir("capture_sequence");
    const std::string every = TestPath_TempDir("capture_every");
    ASSERT_EQ(_Capture("--at 12.5,12.51 --workers 1 --out " + alone), 0);
    ASSERT_EQ(_Capture("--at 40,3,12.51,12.5 --workers 2 --out " + sequence), 0);
    ASSERT_EQ(_Capture("--all --from 12.47 --to 12.52 --out " + every), 0);

    const Picture a = _Load(alone + "/frame-12.500.png");
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 480);
    EXPECT_EQ(_Differing(a, _Load(sequence + "/frame-12.500.png")), 0u);
    // 12.5 s at 60 frames a second is frame 750.
    EXPECT_EQ(_Differing(a, _Load(every + "/frame-000750.png")), 0u);
    EXPECT_EQ(_Load(every + "/frame-000748.png").width, 0) << "before --from";
    EXPECT_EQ(_Load(every + "/frame-000749.png").width, 640);
    EXPECT_EQ(_Load(every + "/frame-000751.png").width, 640);
    EXPECT_EQ(_Load(every + "/frame-000752.png").width, 0) << "--to is not inside the capture";
    // A time between two frames: one update of its own, undone afterwards.
    const Picture between = _Load(alone + "/frame-12.510.png");
    EXPECT_EQ(_Differing(between, _Load(sequence + "/frame-12.510.png")), 0u);
    EXPECT_GT(_Differing(between, a), 0u) << "the traffic moves between 12.5 and 12.51 s";
}

namespace {

// The live window's path: the start-up of the program's init callback, then
// one update and one draw per tick of 1/60 s up to the given time, with the
// platform's clock and delta time held by the test; the frame goes to a PNG
// file.
void _LiveFrame(double seconds, const std::string& path) {
    if (!TestGL_InitWindow(640, 480)) exit(3);
    static double clock = 0;
    Rocket_SetClock([] { return clock; });
    Demo_SetDeltaTimeSource([] { return 1.0f / 60.0f; });
    Host_Start();
    const long ticks = lround(seconds * 60.0);
    for (long k = 0; k <= ticks; k++) {
        clock = (double)k / 60.0;
        if (Host_Ended()) exit(5);
        Host_Update();
        if (k == ticks) Host_Draw();
    }
    glFinish();
    if (!TestGL_WritePNG(path, TestGL_ReadPixels(0, 0, 640, 480), 640, 480)) exit(4);
    exit(0);
}

} // namespace

TEST(CaptureTest, AFrameEqualsTheLiveWindowsFrame) {
    if (!TestGL_InitWindow()) GTEST_SKIP() << "no display for the live window";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this test again from the start: it finds
    // the directory through the environment.
    const char* given = getenv("HALCYRA_CAPTURE_LIVE_DIR");
    const std::string dir = given ? given : TestPath_TempDir("capture_live");
    setenv("HALCYRA_CAPTURE_LIVE_DIR", dir.c_str(), 1);
    // The city with its traffic and caption, and the ship as a wireframe.
    for (double seconds : {12.5, 98.0}) {
        char name[64];
        snprintf(name, sizeof name, "/live-%.3f.png", seconds);
        EXPECT_EXIT(_LiveFrame(seconds, dir + name), ::testing::ExitedWithCode(0), "");
        ASSERT_EQ(_Capture("--at " + std::to_string(seconds) + " --out " + dir), 0);
        snprintf(name, sizeof name, "/frame-%.3f.png", seconds);
        const Picture captured = _Load(dir + name);
        snprintf(name, sizeof name, "/live-%.3f.png", seconds);
        const Picture live = _Load(dir + name);
        ASSERT_EQ(live.width, 640) << seconds;
        EXPECT_EQ(_Differing(captured, live), 0u) << "at " << seconds << " s";
    }
    unsetenv("HALCYRA_CAPTURE_LIVE_DIR");
}

TEST(CaptureTest, AWideFrameIsTheSamePictureLetterboxed) {
    const std::string dir = TestPath_TempDir("capture_wide");
    ASSERT_EQ(_Capture("--at 14 --size 240x180 --out " + dir), 0);
    const Picture narrow = _Load(dir + "/frame-14.000.png");
    ASSERT_EQ(_Capture("--at 14 --size 320x180 --out " + dir), 0);
    const Picture wide = _Load(dir + "/frame-14.000.png");
    ASSERT_EQ(wide.width, 320);
    ASSERT_EQ(narrow.width, 240);
    size_t differing = 0, bars = 0;
    const uint8_t* clear = wide.At(0, 0);
    for (int y = 0; y < 180; y++)
        for (int x = 0; x < 320; x++) {
            const uint8_t* w = wide.At(x, y);
            if (x >= 40 && x < 280) {
                const uint8_t* n = narrow.At(x - 40, y);
                differing += w[0] != n[0] || w[1] != n[1] || w[2] != n[2];
            } else {
                bars += w[0] != clear[0] || w[1] != clear[1] || w[2] != clear[2];
            }
        }
    EXPECT_EQ(differing, 0u) << "the 4:3 picture is centred in the 16:9 frame";
    EXPECT_EQ(bars, 0u) << "the bars are one colour";
}

TEST(CaptureTest, ChosenFramesMatchTheirReferences) {
    // tests/data/frames holds frames of the show, one for each of its kinds of
    // picture, so a change that alters what is drawn cannot pass unnoticed.
    // When the change is meant, the references are made again with
    // halcyra-capture --at TIMES --out tests/data/frames.
    const std::string dir = TestPath_TempDir("capture_reference");
    ASSERT_EQ(_Capture("--at 0.5,34.178,50,62.243,77,90.308,100 --out " + dir), 0);
    for (const char* t : {"0.500", "34.178", "50.000", "62.243", "77.000", "90.308", "100.000"}) {
        const std::string name = std::string("/frame-") + t + ".png";
        const Picture reference = _Load(RUVO_SOURCE_DIR "/tests/data/frames" + name);
        ASSERT_EQ(reference.width, 640) << name;
        // Where two faces meet at the same depth a pixel may go either way.
        EXPECT_LE(_Differing(reference, _Load(dir + name)), 16u) << "see " << dir + name;
    }
}

// Within 24 of 0xRRGGBB in every channel.
static bool _Near(const uint8_t* c, uint32_t rgb) {
    return abs(c[0] - (int)(rgb >> 16)) < 24 && abs(c[1] - (int)(rgb >> 8 & 0xFF)) < 24 &&
           abs(c[2] - (int)(rgb & 0xFF)) < 24;
}

TEST(CaptureTest, ChosenTimesShowTheirSceneAndCaption) {
    const std::string dir = TestPath_TempDir("capture_scenes");
    ASSERT_EQ(_Capture("--at 14,40,91,98 --out " + dir), 0);
    const auto grey = [](const uint8_t* c) {
        // The city's walls: blue-grey, lit.
        return c[2] > 80 && c[2] >= c[0] && c[2] - c[0] < 50 && abs(c[0] - c[1]) < 20;
    };
    const auto mint = [](const uint8_t* c) { return _Near(c, 0x6DF7C1); };
    const auto yellow = [](const uint8_t* c) { return _Near(c, 0xF7E476); };
    const auto cyan = [](const uint8_t* c) { return _Near(c, 0x11ADC1); };
    const auto white = [](const uint8_t* c) { return c[0] > 230 && c[1] > 230 && c[2] > 230; };

    // 14 s: the map's squares, "Code" in yellow above its lower row.
    const Picture map = _Load(dir + "/frame-14.000.png");
    ASSERT_EQ(map.width, 640);
    EXPECT_GT(_Share(map, mint), 0.02);
    EXPECT_LT(_Share(map, grey), 0.01);
    EXPECT_GT(_Share(map, yellow, 25, 338, 155, 372), 0.1);
    EXPECT_LT(_Share(map, yellow, 0, 0, 640, 330), 0.001);
    // 40 s: down the city's street, walls on both sides, no caption.
    const Picture city = _Load(dir + "/frame-40.000.png");
    EXPECT_GT(_Share(city, grey, 0, 0, 200), 0.4);
    EXPECT_GT(_Share(city, grey, 440, 0), 0.4);
    EXPECT_LT(_Share(city, mint), 0.001);
    EXPECT_LT(_Share(city, white), 0.01);
    // 91 s: the ship as a cyan wireframe below its data in mint.
    const Picture wire = _Load(dir + "/frame-91.000.png");
    EXPECT_GT(_Share(wire, cyan, 0, 200), 0.1);
    EXPECT_GT(_Share(wire, mint, 70, 25, 625, 140), 0.05);
    EXPECT_LT(_Share(wire, mint, 0, 200), 0.005);
    EXPECT_LT(_Share(wire, grey), 0.01);
    // 98 s: the city again, "[LICENSE TERMINATED]" in white across its foot.
    const Picture end = _Load(dir + "/frame-98.000.png");
    EXPECT_GT(_Share(end, grey), 0.2);
    EXPECT_GT(_Share(end, white, 55, 410, 610, 445), 0.1);
    EXPECT_LT(_Share(end, white, 0, 0, 640, 400), 0.01);
}
