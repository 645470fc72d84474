// Export of tracks as source text: exact bytes, number format under any
// locale, and failure reports.
#include "rocket/export.h"

#include "support/test_support.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exact opening bytes that start_save_sync writes to the declarations file. Every test
// compares whole files, built as this head, then the per-track lines, then kTail.
const char kDeclHead[] = "// sync data declaration\n"
                         "#ifdef SYNC_PLAYER\n"
                         "#pragma once\n"
                         "#include \"rocket/track.h\"\n";
const char kImplHead[] = "// sync data implementation\n"
                         "#ifdef SYNC_PLAYER\n"
                         "#include \"rocket/track.h\"\n";
// The bytes end_save_sync appends to both files. They end without a final newline, so an expected
// file must be built exactly as head, lines and this tail, with nothing appended.
const char kTail[] = "#endif\n // SYNC_PLAYER";

// Each test gets a fresh temporary folder holding the declarations and implementation paths, and
// the whole folder is removed afterwards.
class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty path means the folder could not be made; the ASSERT stops SetUp, and the test
        // body does not run.
        dir_ = TestPath_TempDir("export");
        ASSERT_FALSE(dir_.empty());
        decl_ = dir_ + "/sync_tracks.h";
        impl_ = dir_ + "/sync_tracks.cpp";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs an export in the order the exporter needs: start writes both heads, one save per track
    // appends its lines to both files, and end appends the tails. Every call is given both paths,
    // because each step opens the files itself.
    void Export(const std::vector<sync_track>& tracks) {
        start_save_sync(decl_.c_str(), impl_.c_str());
        for (const sync_track& t : tracks) save_sync(&t, decl_.c_str(), impl_.c_str());
        end_save_sync(decl_.c_str(), impl_.c_str());
    }

    std::string dir_, decl_, impl_;
};

// Two step keys, at rows 0 and 792, both with the value 11. Each key is exported as "{ row, value,
// TYPE}", and the value is written with six decimals.
track_key rseedKeys_[] = {{0, 11.0f, KEY_STEP}, {792, 11.0f, KEY_STEP}};
const sync_track rseed_ = {"cube:rseed", rseedKeys_, 2};

// The colon in "cube:rseed" becomes an underscore in the identifiers only; the string literal
// keeps the name as given. Each track yields a key table, a record with the _array suffix, and a
// pointer to that record.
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

// A track with no keys and a null key pointer still gets an empty "{}" table and a count of 0. The
// tracks appear in both files in the order they were saved.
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
    // Takes the first key table and returns it up to the newline, without the newline. With
    // several tracks only the first table is returned. If the text is absent, find gives npos and
    // substr throws std::out_of_range.
    size_t start = impl.find("static track_key");
    return impl.substr(start, impl.find('\n', start) - start);
}

// Each key's row is its index, and its type cycles through the four types by row % 4, so one line
// checks the type names as well. For example, row 5 is KEY_LINEAR. FLT_MAX shows that large values
// keep the six-decimal form and are written in full.
TEST_F(ExportTest, ValuesKeepSixDecimalsWhereTheyReadBack) {
    // Six decimals wherever they give the same float back, nine significant
    // digits where they would not (small values, fine fractions).
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {-26.4000015f, "-26.400002"},
        {11.0f, "11.000000"},
        {0.1f, "0.100000"},
        {1e9f, "1000000000.000000"},
        {-0.0f, "-0.000000"},
        {0.00000001f, "9.99999994e-09"},
        {1e-7f, "1.00000001e-07"},
        {-1.5e-6f, "-1.50000005e-06"},
        {1.00000012f, "1.00000012"},
        {FLT_MIN, "1.17549435e-38"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
        {FLT_MAX, "340282346638528859811704183484516925440.000000"},
    };
    std::vector<track_key> keys;
    std::string expected = "static track_key v_keys[] = {";
    // Listed in enumerator order 0 to 3, as ExportKeyTypeTest confirms, so types[row % 4] names
    // the type cast on the next line.
    const char* types[] = {"KEY_STEP", "KEY_LINEAR", "KEY_SMOOTH", "KEY_RAMP"};
    for (const auto& c : cases) {
        int row = (int)keys.size();
        keys.push_back({row, c.value, (key_type)(row % 4)});
        // Every key is followed by ", ", the last one included, which is why the expected line is
        // closed with "};" directly after the loop.
        expected += "{ " + std::to_string(row) + ", " + c.text + ", " + types[row % 4] + "}, ";
    }
    Export({{"v", keys.data(), (int32_t)keys.size()}});
    EXPECT_EQ(KeyLine(ReadBytes(impl_)), expected + "};");
}

// Every value in the file, in order.
std::vector<float> ValuesIn(const std::string& line) {
    std::vector<float> values;
    // Searching again from at + 1 moves past the current "{ ", so every key is visited once.
    for (size_t at = line.find("{ "); at != std::string::npos; at = line.find("{ ", at + 1)) {
        size_t comma = line.find(", ", at);
        values.push_back((float)strtod(line.c_str() + comma + 2, nullptr));
    }
    return values;
}

TEST_F(ExportTest, EveryFiniteValueReadsBackToTheSameFloat) {
    // Random bit patterns over the whole range, as the compiler reads them:
    // the decimal to double, then to float.
    std::vector<track_key> keys;
    // A fixed seed and a linear congruential step in unsigned 32-bit arithmetic, which wraps
    // modulo 2^32. Every run tests the same 20000 patterns.
    uint32_t seed = 2024;
    while (keys.size() < 20000) {
        seed = seed * 1664525u + 1013904223u;
        float value;
        // memcpy takes the 32 bits as a float without breaking aliasing rules. Patterns that are
        // NaN or infinite are skipped, because the export refuses them.
        memcpy(&value, &seed, 4);
        if (std::isfinite(value)) keys.push_back({(int32_t)keys.size(), value, KEY_LINEAR});
    }
    Export({{"v", keys.data(), (int32_t)keys.size()}});
    std::vector<float> back = ValuesIn(KeyLine(ReadBytes(impl_)));
    ASSERT_EQ(back.size(), keys.size());
    // The bits are compared rather than the values, so -0.0 against 0.0 would fail here, whereas
    // == would treat them as equal.
    for (size_t i = 0; i < keys.size(); i++)
        ASSERT_EQ(memcmp(&back[i], &keys[i].value, 4), 0)
            << keys[i].value << " came back as " << back[i];
}

// Values that have no source literal (NaN and the infinities) and types outside 0 to 3 are
// refused. The reason names the key by its zero-based index and by its row.
TEST_F(ExportTest, RefusesWhatSourceCannotHold) {
    const struct {
        float value;
        int type;
        const char* reason;
    } cases[] = {
        {NAN, KEY_STEP, "key 1 (row 5) has the value nan"},
        {INFINITY, KEY_LINEAR, "key 1 (row 5) has the value inf"},
        {-INFINITY, KEY_RAMP, "key 1 (row 5) has the value -inf"},
        {0.5f, 9, "key 1 (row 5) has type 9, not a key type"},
        {0.5f, -1, "key 1 (row 5) has type -1, not a key type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The bad key sits at index 1 but at row 5, so the message must keep the two numbers
        // apart.
        track_key keys[] = {{0, 1.0f, KEY_STEP}, {5, c.value, (key_type)c.type}};
        const sync_track bad = {"cube:x", keys, 2};
        const std::string reason = std::string("track \"cube:x\": ") + c.reason;

        char text[256] = "";
        // check_save_sync returns -1 and writes the reason, with its "track "name": " prefix, into
        // the given buffer.
        EXPECT_EQ(check_save_sync(&bad, text, sizeof text), -1);
        EXPECT_EQ(text, reason);

        // Nothing of the track reaches either file.
        start_save_sync(decl_.c_str(), impl_.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_sync(&bad, decl_.c_str(), impl_.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot export " + reason + "\n");
        EXPECT_EQ(ReadBytes(decl_), kDeclHead);
        EXPECT_EQ(ReadBytes(impl_), kImplHead);

        // The whole export refuses before it creates anything.
        fs::remove(decl_);
        fs::remove(impl_);
        // A valid track comes first, yet neither file exists afterwards: save_sync_all checks
        // every track before it writes anything.
        const sync_track both[] = {rseed_, bad};
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_sync_all(both, 2, decl_.c_str(), impl_.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot export " + reason + "\n");
        EXPECT_FALSE(fs::exists(decl_));
        EXPECT_FALSE(fs::exists(impl_));
    }
    // A valid track returns 0, even with no buffer and a size of 0.
    EXPECT_EQ(check_save_sync(&rseed_, nullptr, 0), 0);
}

// Characters that cannot go in an identifier become underscores. Runs of them collapse, as in
// a::b, and leading or trailing ones are dropped, as in __LINE__ and cube:. A leading digit gets
// the prefix track_, an empty result becomes track, and taken words gain _2. The literal escapes
// quotes, backslashes and '?', and writes other bytes as three-digit octal.
TEST_F(ExportTest, NamesBecomeUsableIdentifiersAndEscapedLiterals) {
    // One track a row, each in an export of its own: the identifier, the
    // string literal of its name, and whether its declaration names it.
    const struct {
        std::string name, id, literal;
        // True whenever the identifier differs from the name with its colons turned into
        // underscores. For example, "a::b" would give "a__b", but the identifier is "a_b".
        bool comment;
    } cases[] = {
        {"cube:rseed", "cube_rseed", "cube:rseed", false},
        {"a:b:c", "a_b_c", "a:b:c", false},
        {"a\"b", "a_b", "a\\\"b", true},
        {"back\\slash", "back_slash", "back\\\\slash", true},
        {"car-speed", "car_speed", "car-speed", true},
        {"what?\?/", "what", "what\\?\\?/", true},
        {"tab\there", "tab_here", "tab\\011here", true},
        {"\xC3\xA9t\xC3\xA9", "t", "\\303\\251t\\303\\251", true},
        {"3d:x", "track_3d_x", "3d:x", true},
        {"", "track", "", true},
        {"::", "track", "::", true},
        {"a::b", "a_b", "a::b", true},
        {"cube:", "cube", "cube:", true},
        {"__LINE__", "LINE", "__LINE__", true},
        {"float", "float_2", "float", true},
        {"int32_t", "int32_t_2", "int32_t", true},
        {"INT32_MAX", "INT32_MAX_2", "INT32_MAX", true},
        {"sync_track", "sync_track_2", "sync_track", true},
        {"SYNC_PLAYER", "SYNC_PLAYER_2", "SYNC_PLAYER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Export({{c.name.c_str(), nullptr, 0}});
        std::string decl = "extern sync_track* " + c.id + ";";
        // When the flag is set, the declaration carries the escaped literal in a trailing comment,
        // so a renamed track can still be traced back to its name.
        if (c.comment) decl += " // \"" + c.literal + "\"";
        EXPECT_EQ(ReadBytes(decl_), std::string(kDeclHead) + decl + "\n" + kTail);
        EXPECT_EQ(ReadBytes(impl_), std::string(kImplHead) + "static track_key " + c.id +
                                        "_keys[] = {};\nstatic sync_track " + c.id +
                                        "_array = { \"" + c.literal + "\", " + c.id +
                                        "_keys,0};\nsync_track* " + c.id + " = &" + c.id +
                                        "_array;\n" + kTail);
    }
}

// "a:b" takes a_b, and also its a_b_keys table and a_b_array record. So "a_b" becomes a_b_2, "a b"
// becomes a_b_3, "a_b_keys" becomes a_b_keys_2, and "a_b_2", whose name is already taken, becomes
// a_b_2_2.
TEST_F(ExportTest, IdentifiersStayUniqueWithinAnExport) {
    // The key tables and records count as taken names too.
    Export({{"a:b", nullptr, 0},
            {"a_b", nullptr, 0},
            {"a b", nullptr, 0},
            {"a_b_keys", nullptr, 0},
            {"a_b_2", nullptr, 0}});
    EXPECT_EQ(ReadBytes(decl_), std::string(kDeclHead) +
                                    "extern sync_track* a_b;\n"
                                    "extern sync_track* a_b_2; // \"a_b\"\n"
                                    "extern sync_track* a_b_3; // \"a b\"\n"
                                    "extern sync_track* a_b_keys_2; // \"a_b_keys\"\n"
                                    "extern sync_track* a_b_2_2; // \"a_b_2\"\n" +
                                    kTail);
    // A new export starts afresh.
    Export({{"a_b", nullptr, 0}});
    EXPECT_EQ(ReadBytes(decl_), std::string(kDeclHead) + "extern sync_track* a_b;\n" + kTail);
}

// Values outside 0 to 3 give an empty string rather than a null pointer; EXPECT_STREQ would fail
// on a null here.
TEST(ExportKeyTypeTest, Names) {
    const struct {
        int type;
        const char* name;
    } cases[] = {{0, "KEY_STEP"}, {1, "KEY_LINEAR"}, {2, "KEY_SMOOTH"},
                 {3, "KEY_RAMP"}, {4, ""},           {-1, ""}};
    for (const auto& c : cases) EXPECT_STREQ(key_type_to_string((key_type)c.type), c.name);
}

// The second export overwrites both files instead of appending to them, and it restarts the
// naming, so the bytes match the first export.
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
    // Tries installed locales first. On success LC_ALL stays switched, and the caller must set "C"
    // back.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (setlocale(LC_ALL, name)) return true;
    std::string made = dir + "/locales";
    fs::create_directories(made);
    // The locale is built inside the test folder, so it is removed with the folder. The path is
    // quoted for the shell, and the tool's output is discarded. A nonzero status, from a missing
    // tool or missing locale data, means no comma locale.
    std::string command = "localedef -i de_DE -f UTF-8 '" + made + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(command.c_str()) != 0) return false;
    setenv("LOCPATH", made.c_str(), 1);
    bool ok = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // LOCPATH is only needed while setlocale loads the locale. The loaded locale stays in effect
    // after the variable is gone.
    unsetenv("LOCPATH");
    return ok;
}

// The reference files are made in the "C" locale before the switch. The probe proves that printf
// really writes a comma, so the test cannot pass merely because the locale never changed.
TEST_F(ExportTest, PointWhateverTheLocale) {
    Export({rseed_});
    std::string decl = ReadBytes(decl_), impl = ReadBytes(impl_);

    if (!UseCommaLocale(dir_)) GTEST_SKIP() << "no locale with a decimal comma";
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    Export({rseed_});
    // The locale is restored before any check, so the rest of the run, including strtod in
    // ValuesIn, reads points again.
    setlocale(LC_ALL, "C");
    EXPECT_STREQ(probe, "1,5");
    EXPECT_EQ(ReadBytes(decl_), decl);
    EXPECT_EQ(ReadBytes(impl_), impl);
}

// A declarations file that cannot be opened at start is reported on standard output in its own
// wording. Every other open failure goes to standard error.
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

// Each step on a full disk (/dev/full takes the open and refuses the bytes).
TEST_F(ExportTest, WriteFailuresAreReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string full = "/dev/full",
                      message = "Error writing file /dev/full: No space left on device\n";
    const struct {
        const char* what;
        int step; // 0 start, 1 save, 2 end
        bool fullDecl;
    } cases[] = {
        {"start, declarations", 0, true}, {"start, implementation", 0, false},
        {"save, declarations", 1, true},  {"save, implementation", 1, false},
        {"end, declarations", 2, true},   {"end, implementation", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& decl = c.fullDecl ? full : decl_;
        const std::string& impl = c.fullDecl ? impl_ : full;
        testing::internal::CaptureStderr();
        int result = 0;
        if (c.step == 0) result = start_save_sync(decl.c_str(), impl.c_str());
        if (c.step == 1) result = save_sync(&rseed_, decl.c_str(), impl.c_str());
        if (c.step == 2) result = end_save_sync(decl.c_str(), impl.c_str());
        EXPECT_EQ(result, -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
}

// A failed export replaces neither file: an older export stays whole and no
// temporary file is left beside either.
TEST_F(ExportTest, WholeExportReplacesBothFilesOrNeither) {
    const sync_track tracks[] = {rseed_, {"scene", nullptr, 0}};
    const std::string missing = dir_ + "/missing/tracks.h";
    struct Case {
        const char* what;
        std::string decl, impl, message;
    };
    std::vector<Case> cases = {
        {"declarations in a missing folder", missing, impl_,
         "cannot write " + missing + ": No such file or directory\n"},
        {"implementation in a missing folder", decl_, missing,
         "cannot write " + missing + ": No such file or directory\n"},
        {"a refused track", decl_, impl_, "Cannot export track \"bad\""},
    };
    if (fs::exists("/dev/full")) {
        const std::string full = "cannot write /dev/full: No space left on device\n";
        cases.push_back({"declarations on a full disk", "/dev/full", impl_, full});
        cases.push_back({"implementation on a full disk", decl_, "/dev/full", full});
    }
    // Only the prefix is fixed, because the error text after it varies with the kernel.
    if (fs::exists("/proc/version")) {
        // Not writable, even for root; the reason depends on the kernel.
        cases.push_back(
            {"read-only declarations", "/proc/version", impl_, "cannot write /proc/version: "});
    }
    const float nan = std::nanf("");
    track_key badKeys[] = {{0, nan, KEY_STEP}};
    // A valid track comes first, so the refusal must happen before any output is written.
    const sync_track refused[] = {rseed_, {"bad", badKeys, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(decl_, "an old declarations file");
        WriteBytes(impl_, "an old implementation file");
        // The refused case is picked by its description, so this string must match the one in the
        // case table.
        const bool refuse = std::string(c.what) == "a refused track";
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_sync_all(refuse ? refused : tracks, 2, c.decl.c_str(), c.impl.c_str()), -1);
        std::string err = testing::internal::GetCapturedStderr();
        // Only the prefix is compared, and exactly one newline is required: one line of report per
        // failed export.
        EXPECT_EQ(err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(ReadBytes(decl_), "an old declarations file");
        EXPECT_EQ(ReadBytes(impl_), "an old implementation file");
        std::vector<std::string> names;
        // Exactly the two old files must remain, with no temporary file left beside them.
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"sync_tracks.cpp", "sync_tracks.h"}));
    }
    if (fs::exists("/dev/full")) {
        // The device must still be a character device, not replaced by a regular file during the
        // failed export.
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }

    // And all of it when nothing fails.
    fs::remove(decl_);
    EXPECT_EQ(save_sync_all(tracks, 2, decl_.c_str(), impl_.c_str()), 0);
    Export({rseed_, {"scene", nullptr, 0}});
    std::string decl = ReadBytes(decl_), impl = ReadBytes(impl_);
    EXPECT_EQ(save_sync_all(tracks, 2, decl_.c_str(), impl_.c_str()), 0);
    EXPECT_EQ(ReadBytes(decl_), decl);
    EXPECT_EQ(ReadBytes(impl_), impl);
}

} // namespace
