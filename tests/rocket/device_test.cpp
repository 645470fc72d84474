// Track files: path encoding, directories, saving, loading and rejecting
// malformed files.
#include "rocket/device.h"

#include "support/test_support.h"
#include "test_files.h"

#include "ruvo/ruvo-log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the four bytes of v in host order. The expected byte array below spells them out
// little-endian.
std::string Int32(int32_t v) {
    return std::string((const char*)&v, 4);
}
// Builds one 9-byte key record: 4 bytes of row, 4 bytes of float value, then 1 type byte.
std::string Key(int32_t row, float value, unsigned char type) {
    return Int32(row) + std::string((const char*)&value, 4) + std::string(1, (char)type);
}

// Keys on the heap, as the device frees them.
void SetKeys(sync_track* t, std::initializer_list<track_key> keys) {
    // Any keys already on the track are freed and replaced by a malloc'd copy. num_keys is then
    // set to match.
    free(t->keys);
    t->keys = (track_key*)malloc(keys.size() * sizeof(track_key));
    std::copy(keys.begin(), keys.end(), t->keys);
    t->num_keys = (int32_t)keys.size();
}

// Error lines print only at level 3.
struct ErrorLog {
    // Members are initialised before the constructor body runs, so this keeps the level from
    // before the change to 3. The destructor puts it back.
    int level = Log_GetLevel();
    LogCapture capture;
    ErrorLog() { Log_SetLevel(3); }
    ~ErrorLog() { Log_SetLevel(level); }
};

// Runs each test in a fresh empty working directory: device bases are relative.
class DeviceTest : public ::testing::Test {
  protected:
    // The old directory is recorded before changing into the new one. The ASSERT stops the test
    // before changing into an empty path.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = TestPath_TempDir("device");
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);
    }
    // Changes back to the old directory before removing the temporary one, so the working
    // directory is not deleted out from under the process.
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_;
    std::string dir_;
};

// The base goes through the same encoding as track names: a space becomes -20 and '/' is kept. An
// absolute base and a null base both give nullptr.
TEST(DevicePathTest, CreateDeviceEncodesBase) {
    const struct {
        const char* base;
        const char* stored;
    } cases[] = {{"sync", "sync"}, {"my dir/sync", "my-20dir/sync"}, {"data/sync", "data/sync"}};
    for (const auto& c : cases) {
        sync_device* d = sync_create_device(c.base);
        ASSERT_NE(d, nullptr) << c.base;
        EXPECT_STREQ(d->base, c.stored);
        EXPECT_EQ(d->num_tracks, 0u);
        EXPECT_EQ(d->tracks, nullptr);
        sync_destroy_device(d);
    }
    EXPECT_EQ(sync_create_device("/abs/sync"), nullptr);
    EXPECT_EQ(sync_create_device(nullptr), nullptr);
}

// Letters, digits, '.', '_' and '/' are kept. Any other byte, '-' included, becomes '-' plus two
// uppercase hex digits. The output holds at most 259 characters. So 256 a's plus ':' fits as 256 +
// 3 = 259, while 257 a's plus ':' would need 260, and the triple is dropped.
TEST(DevicePathTest, PathEncode) {
    const std::string a256(256, 'a'), a257(257, 'a'), a258(258, 'a'), a259(259, 'a');
    const struct {
        std::string name, encoded;
    } cases[] = {
        {"cube:camera_x", "cube-3Acamera_x"},
        {"a b", "a-20b"},
        {"a-b", "a-2Db"},
        {"\xC3\xA9t\x80\xFF", "-C3-A9t-80-FF"},
        {"Az09._/", "Az09._/"},
        {"~!\t", "-7E-21-09"},
        {"", ""},
        {a259 + "b", a259},
        {a256 + ":", a256 + "-3A"},
        {a257 + ":", a257},
        {a258 + ":", a258},
        // The walk stops at the triple that does not fit; later bytes are not written.
        {a257 + ":b", a257},
    };
    for (const auto& c : cases) EXPECT_EQ(path_encode(c.name.c_str()), c.encoded) << c.name;
}

TEST(DevicePathTest, TrackPath) {
    // A track path is the base, then '_', then the encoded name, then ".track".
    EXPECT_STREQ(sync_track_path("sync", "cube:camera_x"), "sync_cube-3Acamera_x.track");
    EXPECT_STREQ(sync_track_path("sync", "scene"), "sync_scene.track");
    EXPECT_STREQ(sync_track_path("data/sync", "a b"), "data/sync_a-20b.track");
    std::string base(255, 'x');
    // The same 259-character limit applies here. A 255-character base plus "_ab." already reaches
    // 259, so "track" is cut off.
    EXPECT_EQ(sync_track_path(base.c_str(), "ab"), (base + "_ab.").substr(0, 259));
}

TEST_F(DeviceTest, SaveWritesTheFormatAndLoadReadsItBack) {
    sync_device* d = sync_create_device("sync");
    ErrorLog log;
    sync_track* t = sync_get_track(d, "cube:camera_x");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "cube:camera_x");
    EXPECT_EQ(t->num_keys, 0); // no file yet: an empty track, silently
    SetKeys(t, {{0, 1.0f, KEY_STEP}, {10, 2.0f, KEY_LINEAR}});
    // "scene" gets no keys, so its file holds only a zero count.
    ASSERT_NE(sync_get_track(d, "scene"), nullptr);
    ASSERT_EQ(sync_save_tracks(d), 0);
    sync_destroy_device(d);

    // The count is a little-endian int32, followed by one 9-byte record per key: row, IEEE float
    // value and type byte, with step as 0 and linear as 1. That is 4 + 2 × 9 = 22 bytes.
    const unsigned char expected[22] = {
        0x02, 0x00, 0x00, 0x00,                               // count
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, // row 0, 1.0, step
        0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, // row 10, 2.0, linear
    };
    EXPECT_EQ(ReadBytes("sync_cube-3Acamera_x.track"),
              std::string((const char*)expected, sizeof expected));
    EXPECT_EQ(ReadBytes("sync_scene.track"), std::string(4, '\0'));

    d = sync_create_device("sync");
    t = sync_get_track(d, "cube:camera_x");
    ASSERT_EQ(t->num_keys, 2);
    EXPECT_EQ(t->keys[0].row, 0);
    EXPECT_EQ(t->keys[0].value, 1.0f);
    EXPECT_EQ(t->keys[0].type, KEY_STEP);
    EXPECT_EQ(t->keys[1].row, 10);
    EXPECT_EQ(t->keys[1].value, 2.0f);
    EXPECT_EQ(t->keys[1].type, KEY_LINEAR);
    EXPECT_EQ(sync_get_track(d, "scene")->num_keys, 0);
    EXPECT_EQ(d->num_tracks, 2u);
    sync_destroy_device(d);
    // The log is at level 3, yet a missing file and a normal load both print nothing.
    EXPECT_EQ(log.capture.text, "");
}

// Counts the opens that go through the callbacks. The test resets it after installing them.
int opens_ = 0;
void* CountingOpen(const char* path, const char* mode) {
    opens_++;
    return fopen(path, mode);
}
size_t StdioRead(void* dest, size_t size, size_t count, void* handle) {
    return fread(dest, size, count, (FILE*)handle);
}
int StdioClose(void* handle) {
    return fclose((FILE*)handle);
}

// The first request for each name opens one file, whether or not it exists. Later requests return
// the stored track pointer without opening anything, and tracks keep the order they were created
// in.
TEST_F(DeviceTest, SecondRequestOpensNoFile) {
    WriteBytes("sync_scene.track", Int32(1) + Key(3, 9.0f, KEY_STEP));
    sync_device* d = sync_create_device("sync");
    const sync_io_cb counting = {CountingOpen, StdioRead, StdioClose};
    sync_set_io_cb(d, &counting);
    opens_ = 0;

    sync_track* first = sync_get_track(d, "scene");
    sync_track* missing = sync_get_track(d, "cube:rseed");
    EXPECT_EQ(opens_, 2);
    EXPECT_EQ(sync_get_track(d, "scene"), first);
    EXPECT_EQ(sync_get_track(d, "cube:rseed"), missing);
    EXPECT_EQ(opens_, 2);
    ASSERT_EQ(d->num_tracks, 2u);
    EXPECT_EQ(d->tracks[0], first);
    EXPECT_EQ(d->tracks[1], missing);
    EXPECT_EQ(first->num_keys, 1);
    // Row 100 is past the only key, which is at row 3, and the value read there is still that
    // key's 9.0.
    EXPECT_EQ(sync_get_val(first, 100.0), 9.0);
    sync_destroy_device(d);
}

// Every directory before the last '/' is created, but not the final component. A name with no '/'
// needs nothing. It fails with -1 when one of those components exists as a plain file.
TEST_F(DeviceTest, CreateLeadingDirs) {
    EXPECT_EQ(create_leading_dirs("p/q/r/file.track"), 0);
    EXPECT_TRUE(fs::is_directory("p/q/r"));
    EXPECT_FALSE(fs::exists("p/q/r/file.track"));
    EXPECT_EQ(create_leading_dirs("p/q/r/file.track"), 0); // already there
    EXPECT_EQ(create_leading_dirs("plainname"), 0);
    EXPECT_FALSE(fs::exists("plainname"));

    WriteBytes("plain", "x");
    EXPECT_EQ(create_leading_dirs("plain/file.track"), -1);
    EXPECT_EQ(create_leading_dirs("p/q/r/file.track/x"), 0); // "file.track" not there yet: made
    EXPECT_TRUE(fs::is_directory("p/q/r/file.track"));
    // An absolute path: from the root down.
    EXPECT_EQ(create_leading_dirs((fs::current_path() / "abs/dir/file.track").c_str()), 0);
    EXPECT_TRUE(fs::is_directory("abs/dir"));
}

TEST_F(DeviceTest, SaveCreatesTheBaseDirectory) {
    sync_device* d = sync_create_device("data/sync");
    sync_get_track(d, "x");
    EXPECT_EQ(sync_save_tracks(d), 0);
    EXPECT_TRUE(fs::is_directory("data"));
    EXPECT_EQ(ReadBytes("data/sync_x.track"), std::string(4, '\0'));
    sync_destroy_device(d);

    // A plain file sits where the base directory would go. The save fails and leaves that file's
    // contents as they were.
    WriteBytes("file", "in the way");
    d = sync_create_device("file/sync");
    sync_get_track(d, "x");
    EXPECT_EQ(sync_save_tracks(d), -1);
    EXPECT_EQ(ReadBytes("file"), "in the way");
    sync_destroy_device(d);
}

// Each way a save can fail: -1 to the caller, one error line naming the
// file, and no track file replaced: the ones before the failing track keep
// their old bytes, the ones after it are not made, and no temporary file
// stays behind.
TEST_F(DeviceTest, SaveFailuresReplaceNoFile) {
    // The full-disk case needs /dev/full and is skipped where that does not exist.
    const bool full = fs::exists("/dev/full");
    const struct {
        const char* what;
        void (*setUp)();
        const char* line;
    } cases[] = {
        {"a plain file where the directory goes", [] { WriteBytes("sync_bad", "in the way"); },
         "Track file sync_bad/x.track: a directory on its path cannot be made\n"},
        {"a directory where the file goes", [] { fs::create_directories("sync_bad/x.track"); },
         "cannot write sync_bad/x.track: Is a directory\n"},
        {"a full disk",
         [] {
             fs::create_directories("sync_bad");
             fs::create_symlink("/dev/full", "sync_bad/x.track");
         },
         "cannot write sync_bad/x.track: No space left on device\n"},
    };
    const std::string old = Int32(1) + Key(5, 7.0f, KEY_LINEAR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a full disk" && !full) continue;
        // Each case starts clean: no sync_bad, no sync_later.track, and the good file back at its
        // old bytes.
        fs::remove_all("sync_bad");
        fs::remove("sync_later.track");
        WriteBytes("sync_good.track", old);
        c.setUp();

        sync_device* d = sync_create_device("sync");
        // The tracks are saved in the order good, bad/x, later. Since '/' stays unencoded, "bad/x"
        // maps to sync_bad/x.track inside a directory named sync_bad.
        SetKeys(sync_get_track(d, "good"), {{0, 1.0f, KEY_STEP}});
        SetKeys(sync_get_track(d, "bad/x"), {{0, 1.0f, KEY_STEP}, {9, 2.0f, KEY_RAMP}});
        sync_get_track(d, "later");
        {
            ErrorLog log;
            EXPECT_EQ(sync_save_tracks(d), -1);
            EXPECT_EQ(log.capture.text, c.line);
        }
        // The same tracks given by list: the line also comes back to the caller.
        char failure[400] = "untouched";
        EXPECT_EQ(sync_save_track_list("sync", d->tracks, d->num_tracks, failure, sizeof failure),
                  -1);
        EXPECT_EQ(std::string(failure) + "\n", c.line);
        EXPECT_EQ(ReadBytes("sync_good.track"), old);
        std::vector<std::string> names;
        for (const char* folder : {".", "sync_bad"})
            if (fs::is_directory(folder))
                for (const auto& e : fs::directory_iterator(folder))
                    names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // When sync_bad is a directory, it also holds x.track (the blocking directory or the
        // /dev/full link). Otherwise only the two top-level names remain. No sync_later.track and
        // no temporary file may appear.
        const std::vector<std::string> inFolder = {"sync_bad", "sync_good.track", "x.track"},
                                       asFile = {"sync_bad", "sync_good.track"};
        EXPECT_EQ(names, fs::is_regular_file("sync_bad") ? asFile : inFolder);
        sync_destroy_device(d);
    }
}

// A list of tracks saved under a base taken as it is, here an absolute one
// (a device refuses those); names encoded as always.
TEST_F(DeviceTest, SaveTrackListUnderAGivenBase) {
    // The keys live on the stack here. Saving only reads them; nothing frees them.
    track_key keys[] = {{0, 1.0f, KEY_STEP}, {10, 2.0f, KEY_LINEAR}};
    sync_track a = {"cube:camera_x", keys, 2};
    sync_track b = {"scene", nullptr, 0};
    const sync_track* list[] = {&a, &b};
    const std::string base = fs::current_path().string() + "/saved/sync";
    // A null failure buffer of size 0 is accepted when no line needs to be returned.
    ASSERT_EQ(sync_save_track_list(base.c_str(), list, 2, nullptr, 0), 0);
    EXPECT_EQ(ReadBytes("saved/sync_cube-3Acamera_x.track"),
              Int32(2) + Key(0, 1.0f, KEY_STEP) + Key(10, 2.0f, KEY_LINEAR));
    EXPECT_EQ(ReadBytes("saved/sync_scene.track"), Int32(0));

    // Read back through a device on the same files.
    sync_device* d = sync_create_device("saved/sync");
    const sync_track* back = sync_get_track(d, "cube:camera_x");
    ASSERT_EQ(back->num_keys, 2);
    EXPECT_EQ(back->keys[1].row, 10);
    EXPECT_EQ(back->keys[1].type, KEY_LINEAR);
    sync_destroy_device(d);
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    sync_file_status status;
    int64_t offset;
    const char* message;
};

// Offsets are worked out from the 9-byte records. INT32_MAX keys need 4 + 9 × 2147483647 =
// 19327352827 bytes. Key k's row sits at 4 + 9k (key 1 at 13, key 2 at 22), its value at +4 (key 1
// at 17), and its type at +8 (key 0 at 12, key 1 at 21). The type byte 0xFF is reported as -1.
// Rows must strictly increase.
const MalformedCase kMalformed[] = {
    {"empty", "", SYNC_FILE_TRUNCATED, 0, "the file ends after 0 bytes, inside the key count"},
    {"short_count", std::string("\x01\x00", 2), SYNC_FILE_TRUNCATED, 2,
     "the file ends after 2 bytes, inside the key count"},
    {"negative", Int32(-3) + Key(0, 1, 0), SYNC_FILE_NEGATIVE_COUNT, 0, "key count -3 is negative"},
    {"oversized", Int32(INT32_MAX) + Key(0, 1, 0), SYNC_FILE_TRUNCATED, 13,
     "key count 2147483647 needs 19327352827 bytes, the file ends after 13"},
    {"short_keys", Int32(2) + Key(0, 1, 0) + std::string("\x05\x00\x00\x00\x00", 5),
     SYNC_FILE_TRUNCATED, 18, "key count 2 needs 22 bytes, the file ends after 18"},
    {"type_4", Int32(2) + Key(0, 1, 4) + Key(1, 1, 0), SYNC_FILE_BAD_TYPE, 12,
     "key 0 has type 4, not 0 to 3 (byte 12)"},
    {"type_ff", Int32(2) + Key(0, 1, 0) + Key(1, 1, 0xFF), SYNC_FILE_BAD_TYPE, 21,
     "key 1 has type -1, not 0 to 3 (byte 21)"},
    {"descending", Int32(2) + Key(5, 1, 0) + Key(3, 1, 0), SYNC_FILE_UNSORTED, 13,
     "key 1 at row 3 does not follow row 5 (byte 13)"},
    {"same_row", Int32(3) + Key(-1, 1, 0) + Key(5, 1, 0) + Key(5, 2, 1), SYNC_FILE_UNSORTED, 22,
     "key 2 at row 5 does not follow row 5 (byte 22)"},
    {"nan", Int32(2) + Key(0, 1, 0) + Key(4, NAN, 1), SYNC_FILE_BAD_VALUE, 17,
     "key 1 has a NaN value (byte 17)"},
    {"negative_nan", Int32(1) + Key(0, -NAN, 0), SYNC_FILE_BAD_VALUE, 8,
     "key 0 has a NaN value (byte 8)"},
};

TEST_F(DeviceTest, MalformedFilesAreRejectedWhole) {
    for (const MalformedCase& c : kMalformed) {
        std::string path = std::string("sync_") + c.name + ".track";
        WriteBytes(path, c.bytes);

        sync_track direct = {"direct", nullptr, 0};
        sync_file_error error;
        // A direct read with no callbacks given. On any rejection it returns the case's status,
        // fills error, and leaves the track's keys null.
        EXPECT_EQ(sync_read_track_file(nullptr, path.c_str(), &direct, &error), c.status) << c.name;
        EXPECT_EQ(error.status, c.status) << c.name;
        EXPECT_EQ(error.offset, c.offset) << c.name;
        EXPECT_STREQ(error.message, c.message) << c.name;
        EXPECT_EQ(direct.keys, nullptr) << c.name;

        ErrorLog log;
        // The same file read through a device gives an empty track whose value is 0, with one
        // logged line: "Track file", the path, and the reader's message.
        sync_device* d = sync_create_device("sync");
        sync_track* t = sync_get_track(d, c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->num_keys, 0) << c.name;
        EXPECT_EQ(t->keys, nullptr) << c.name;
        EXPECT_EQ(sync_get_val(t, 0.5), 0.0) << c.name;
        EXPECT_EQ(log.capture.text, "Track file " + path + ": " + c.message + "\n");
        sync_destroy_device(d);
    }
}

TEST_F(DeviceTest, BytesAfterTheKeysAreNotRead) {
    // The count decides how much is read, so the bytes after the one key are ignored.
    WriteBytes("sync_x.track", Int32(1) + Key(4, 2.5f, KEY_RAMP) + "trailing");
    sync_device* d = sync_create_device("sync");
    sync_track* t = sync_get_track(d, "x");
    ASSERT_EQ(t->num_keys, 1);
    EXPECT_EQ(t->keys[0].type, KEY_RAMP);
    sync_destroy_device(d);
}

// An in-memory file for the read callbacks.
struct MemFile {
    const std::string* data;
    size_t pos;
};
std::map<std::string, std::string> memFiles_;
void* MemOpen(const char* path, const char*) {
    auto it = memFiles_.find(path);
    // An unknown path gives null, like a failed fopen. The handle points into the map's string, so
    // that entry must stay unchanged while the file is open.
    return it == memFiles_.end() ? nullptr : new MemFile{&it->second, 0};
}
size_t MemRead(void* dest, size_t size, size_t count, void* handle) {
    MemFile* f = (MemFile*)handle;
    // Only whole items are returned. For example, 5 bytes left with size 4 gives 1 item, and the
    // last byte is never read.
    size_t n = std::min(count, (f->data->size() - f->pos) / size);
    memcpy(dest, f->data->data() + f->pos, n * size);
    f->pos += n * size;
    return n;
}
int MemClose(void* handle) {
    delete (MemFile*)handle;
    return 0;
}

// Mangled files either load as a valid track that the file really holds, or
// are rejected leaving the track alone.
TEST(DeviceReaderTest, SurvivesMangledFiles) {
    const sync_io_cb mem = {MemOpen, MemRead, MemClose};
    std::string good = Int32(6);
    // The six keys have rows -3, 4, 11, 18, 25, 32, values k × 1.5, and types 0 to 3 in turn, so
    // the unmangled file is valid.
    for (int k = 0; k < 6; k++) good += Key(k * 7 - 3, k * 1.5f, (unsigned char)(k % 4));

    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run mangles the bytes the same
    // way. It returns the top 24 bits.
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int round = 0; round < 4000; round++) {
        std::string bytes = good;
        int flips = 1 + next() % 4;
        // XOR with 1 to 255 always changes the chosen byte. A third of rounds then cut the file to
        // a random length, and a fifth rewrite the count to a value from -4 to 11.
        for (int i = 0; i < flips; i++) bytes[next() % bytes.size()] ^= (char)(1 + next() % 255);
        if (next() % 3 == 0) bytes.resize(next() % (bytes.size() + 1));
        if (next() % 5 == 0 && bytes.size() >= 4) {
            int32_t count = (int32_t)(next() % 16) - 4;
            memcpy(&bytes[0], &count, 4);
        }
        memFiles_["mem"] = bytes;

        sync_track t = {"mem", nullptr, 0};
        sync_file_error error;
        if (sync_read_track_file(&mem, "mem", &t, &error) == SYNC_FILE_OK) {
            ASSERT_GE(t.num_keys, 0);
            // Every key that is accepted must really be in the bytes: 4 + 9 × num_keys cannot
            // exceed the file size.
            ASSERT_LE(4 + 9 * (size_t)t.num_keys, bytes.size());
            for (int32_t k = 0; k < t.num_keys; k++) {
                ASSERT_FALSE(std::isnan(t.keys[k].value));
                ASSERT_GE(t.keys[k].type, KEY_STEP);
                ASSERT_LE(t.keys[k].type, KEY_RAMP);
                if (k > 0) {
                    ASSERT_GT(t.keys[k].row, t.keys[k - 1].row);
                }
            }
            // Looks up a row from -50.5 to 48.5 on the loaded keys. Only that the call completes
            // is tested, not its result.
            sync_get_val(&t, (double)(next() % 100) - 50.5);
            free(t.keys);
        } else {
            ASSERT_EQ(t.keys, nullptr);
            ASSERT_EQ(t.num_keys, 0);
            ASSERT_NE(error.message[0], '\0');
        }
    }
    // Empties the global map so no later test sees this file.
    memFiles_.clear();
}

} // namespace
