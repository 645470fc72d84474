// The audio loaders of the asset facade and what they add to the counter.
#include "ruvo/ruvo-assets.h"
#include "support/test_audio.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioAssets, LoadersCountMusicAndSounds) {
    REQUIRE_AUDIO();
    std::string dir = TestPath_TempDir("audio-assets");
    // This is three seconds of stereo at 44100 Hz (132300 frames), yet the Ogg case below expects
    // exactly 1024 added.
    ASSERT_TRUE(TestAudio_WriteOgg(dir + "/long.ogg", 2, 44100, 44100 * 3));
    // 1000 mono frames are expected to add 2000, two per frame.
    ASSERT_TRUE(TestAudio_WriteWav(dir + "/mono.wav", 1, 22050, 1000));
    ASSERT_TRUE(TestAudio_WriteText(dir + "/bad.ogg", "not an ogg file"));
    AssetManager* counter = ruvo_GetAssetManager();

    struct {
        const char* what;
        bool (*load)(const std::string&);
        std::string file;
        int64_t added;
    } cases[] = {
        {"Ogg music counts 1024 whatever its length",
         [](const std::string& f) { return ruvo_LoadOgg(f.c_str()) != nullptr; }, "long.ogg", 1024},
        {"WAV music counts its samples",
         [](const std::string& f) { return ruvo_LoadWav(f.c_str()) != nullptr; }, "mono.wav", 2000},
        {"a sound counts its samples",
         [](const std::string& f) { return ruvo_LoadSound(f.c_str()) != nullptr; }, "mono.wav",
         2000},
        {"a failed load adds nothing",
         [](const std::string& f) { return ruvo_LoadOgg(f.c_str()) != nullptr; }, "bad.ogg", 0},
    };
    for (auto& c : cases) {
        // Each case is measured as a difference, so whatever the process loaded before does not
        // matter.
        int64_t before = counter->loadedBytes;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // Output is captured around the load so a loader's messages, including those from the
        // failing case, stay out of the test log.
        bool loaded = c.load(dir + "/" + c.file);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // A case counts as loaded exactly when it is expected to add something; the failing Ogg
        // case must both give null and add zero.
        EXPECT_EQ(loaded, c.added != 0) << c.what;
        EXPECT_EQ(counter->loadedBytes - before, c.added) << c.what;
    }
}

} // namespace
