// Export of tracks as source text: exact bytes, number format under any
// locale, and failure reports.
#include "rocket/export.h"

#include "support/test_support.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kDeclHead[] = "// sync data declaration\n"
                         "#ifdef SYNC_PLAYER\n"
                         "#pragma once\n"
                         "#include \"rocket/track.h\"\n";
const char kImplHead[] = "// sync data implementation\n"
                         "#ifdef SYNC_PLAYER\n"
                         "#include \"rocket/track.h\"\n";
const char kTail[] = "#endif\n // SYNC_PLAYER";

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestPath_TempDir("export");
        ASSERT_FALSE(dir_.empty());
        decl_ = dir_ + "/sync_tracks.h";
        impl_ = dir_ + "/sync_tracks.cpp";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Export(const std::vector<sync_track>& tracks) {
        start_save_sync(decl_.c_str(), impl_.c_str());
        for (const sync_track& t : tracks) save_sync(&t, decl_.c_str(), impl_.c_str());
        end_save_sync(decl_.c_str(), impl_.c_str());
    }

    std::string dir_, decl_, impl_;
};

track_key rseedKeys_[] = {{0, 11.0f, KEY_STEP}, {792, 11.0f, KEY_STEP}};
const sync_track rseed_ = {"cube:rseed", rseedKeys_, 2};

TEST_F(ExportTest, OneTrackLineForLine) {
    Export({rseed_});
    EXPECT_EQ(ReadBytes(decl_),
              std::string(kDeclHead) + "extern sync_track* cube_rseed;\n" + kTail);
    EXPECT_EQ(ReadBytes(impl_),
              std::string(kImplHead) +
                  "static track_key cube_rseed_keys[] = {{ 0, 11.000000, KEY_STEP}, "
                  "{ 792, 11.000000, KEY_STEP}, };\n"
                  "static sync_track cube_rseed_array = { \"cube:rseed\", cube_rseed_keys,2};\n"
                  "sync_track* cube_rseed = &cube_rseed_array;\n" +
                  kTail);
}

TEST_F(ExportTest, EmptyTrackAndIdentifiers) {
    Export({{"scene", nullptr, 0}, {"a:b:c", nullptr, 0}});
    EXPECT_EQ(ReadBytes(decl_), std::string(kDeclHead) +
                                    "extern sync_track* scene;\n"
                                    "extern sync_track* a_b_c;\n" +
                                    kTail);
    EXPECT_EQ(ReadBytes(impl_), std::string(kImplHead) +
                                    "static track_key scene_keys[] = {};\n"
                                    "static sync_track scene_array = { \"scene\", scene_keys,0};\n"
                                    "sync_track* scene = &scene_array;\n"
                                    "static track_key a_b_c_keys[] = {};\n"
                                    "static sync_track a_b_c_array = { \"a:b:c\", a_b_c_keys,0};\n"
                                    "sync_track* a_b_c = &a_b_c_array;\n" +
                                    kTail);
}

// The key table line of a one-track export.
std::string KeyLine(const std::string& impl) {
    size_t start = impl.find("static track_key");
    return impl.substr(start, impl.find('\n', start) - start);
}

TEST_F(ExportTest, ValuesWithSixDecimalsAndEveryType) {
    track_key keys[] = {{-8, -26.4000015f, KEY_STEP},
                        {0, 0.00000001f, KEY_LINEAR},
                        {3, 1e9f, KEY_SMOOTH},
                        {4, -0.0f, KEY_RAMP},
                        {5, 0.5f, (key_type)9}};
    Export({{"v", keys, 5}});
    EXPECT_EQ(KeyLine(ReadBytes(impl_)),
              "static track_key v_keys[] = {{ -8, -26.400002, KEY_STEP}, "
              "{ 0, 0.000000, KEY_LINEAR}, { 3, 1000000000.000000, KEY_SMOOTH}, "
              "{ 4, -0.000000, KEY_RAMP}, { 5, 0.500000, }, };");
}

TEST(ExportKeyTypeTest, Names) {
    const struct {
        int type;
        const char* name;
    } cases[] = {{0, "KEY_STEP"}, {1, "KEY_LINEAR"}, {2, "KEY_SMOOTH"},
                 {3, "KEY_RAMP"}, {4, ""},           {-1, ""}};
    for (const auto& c : cases) EXPECT_STREQ(key_type_to_string((key_type)c.type), c.name);
}

TEST_F(ExportTest, SecondExportGivesTheSameFiles) {
    Export({rseed_, {"scene", nullptr, 0}});
    std::string decl = ReadBytes(decl_), impl = ReadBytes(impl_);
    Export({rseed_, {"scene", nullptr, 0}});
    EXPECT_EQ(ReadBytes(decl_), decl);
    EXPECT_EQ(ReadBytes(impl_), impl);
}

// A locale whose decimal separator is a comma: the system's, or one made for
// the test with localedef.
bool UseCommaLocale(const std::string& dir) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (setlocale(LC_ALL, name)) return true;
    std::string made = dir + "/locales";
    fs::create_directories(made);
    std::string command = "localedef -i de_DE -f UTF-8 '" + made + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(command.c_str()) != 0) return false;
    setenv("LOCPATH", made.c_str(), 1);
    bool ok = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST_F(ExportTest, PointWhateverTheLocale) {
    Export({rseed_});
    std::string decl = ReadBytes(decl_), impl = ReadBytes(impl_);

    if (!UseCommaLocale(dir_)) GTEST_SKIP() << "no locale with a decimal comma";
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    Export({rseed_});
    setlocale(LC_ALL, "C");
    EXPECT_STREQ(probe, "1,5");
    EXPECT_EQ(ReadBytes(decl_), decl);
    EXPECT_EQ(ReadBytes(impl_), impl);
}

TEST_F(ExportTest, FilesThatCannotBeOpened) {
    const std::string nowhere = dir_ + "/missing/dir/file";

    // Declarations not writable: one line on standard output, nothing written.
    testing::internal::CaptureStdout();
    start_save_sync(nowhere.c_str(), impl_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot write tracks: No such directory/file " + nowhere + "\n");
    EXPECT_FALSE(fs::exists(impl_));

    const struct {
        const char* what;
        std::string decl, impl;
        int step; // 0 start, 1 save, 2 end
    } cases[] = {
        {"start, implementation", decl_, nowhere, 0}, {"save, declarations", nowhere, impl_, 1},
        {"save, implementation", decl_, nowhere, 1},  {"end, declarations", nowhere, impl_, 2},
        {"end, implementation", decl_, nowhere, 2},
    };
    for (const auto& c : cases) {
        fs::remove(decl_);
        fs::remove(impl_);
        testing::internal::CaptureStderr();
        if (c.step == 0) start_save_sync(c.decl.c_str(), c.impl.c_str());
        if (c.step == 1) save_sync(&rseed_, c.decl.c_str(), c.impl.c_str());
        if (c.step == 2) end_save_sync(c.decl.c_str(), c.impl.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error opening file: No such file or directory\n")
            << c.what;
        // The step stops at the failing file; the declarations, opened first, get
        // only what that step writes before opening the implementation file.
        const std::string declWritten[] = {kDeclHead, "", kTail};
        EXPECT_EQ(fs::exists(decl_), c.decl == decl_) << c.what;
        if (c.decl == decl_) {
            EXPECT_EQ(ReadBytes(decl_), declWritten[c.step]) << c.what;
        }
        EXPECT_FALSE(fs::exists(impl_)) << c.what;
    }
}

} // namespace
