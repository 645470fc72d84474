// Whole-or-nothing writes: the new bytes in place, or the old file untouched
// and no temporary file left behind, with the reason naming the file.
#include "ruvo/ruvo-file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/ruvo_file_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        target = dir + "/score.txt";
        Put(target, "old bytes\n");
    }
    void TearDown() override {
        chmod(dir.c_str(), 0700);
        for (const std::string& name : Names()) unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        if (!d) return names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
        return names;
    }
    std::string dir, target;
};

TEST_F(FileTest, WholeWriteReplacesTheFileKeepingItsPermissions) {
    chmod(target.c_str(), 0640);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    char reason[256] = "";
    ASSERT_TRUE(File_WriteWhole(target.c_str(), "new\n", 4, reason, sizeof reason)) << reason;
    EXPECT_EQ(Get(target), "new\n");
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // renamed into place, not written over
    EXPECT_EQ(Names(), std::vector<std::string>{"score.txt"});

    // A file that was not there, and an empty one.
    const std::string fresh = dir + "/fresh.txt";
    ASSERT_TRUE(File_WriteWhole(fresh.c_str(), "", 0, reason, sizeof reason)) << reason;
    EXPECT_EQ(Get(fresh), "");
}

TEST_F(FileTest, StreamedWriteCommitsOrDiscards) {
    FileWrite write;
    char reason[256] = "";
    ASSERT_TRUE(File_Open(&write, target.c_str(), reason, sizeof reason)) << reason;
    fprintf(write.file, "%d %s\n", 16, "keys");
    EXPECT_EQ(Get(target), "old bytes\n"); // nothing shows before the commit
    ASSERT_TRUE(File_Commit(&write, reason, sizeof reason)) << reason;
    EXPECT_EQ(Get(target), "16 keys\n");

    ASSERT_TRUE(File_Open(&write, target.c_str(), reason, sizeof reason)) << reason;
    fputs("half a fil", write.file);
    File_Discard(&write);
    File_Discard(&write); // a second discard does nothing
    EXPECT_EQ(Get(target), "16 keys\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"score.txt"});
    EXPECT_FALSE(File_Commit(&write, reason, sizeof reason)); // closed
}

// Runs body in a child process, as an ordinary user when the tests run as
// root (who writes into any folder): its exit status, 0 for a pass.
static int _InChildWithoutRoot(int (*body)(const std::string&), const std::string& target) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(20);
        _exit(body(target));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

static int _WriteIntoAClosedFolder(const std::string& target) {
    char reason[256] = "";
    if (File_WriteWhole(target.c_str(), "new\n", 4, reason, sizeof reason)) return 1;
    return std::string(reason) == "cannot write " + target + ": Permission denied" ? 0 : 2;
}

TEST_F(FileTest, AFolderWithoutWritePermissionRefusesWithTheReason) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    EXPECT_EQ(_InChildWithoutRoot(_WriteIntoAClosedFolder, target), 0);
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(Get(target), "old bytes\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"score.txt"});

    // A folder that is not there.
    char reason[256] = "";
    const std::string nowhere = dir + "/missing/score.txt";
    EXPECT_FALSE(File_WriteWhole(nowhere.c_str(), "x", 1, reason, sizeof reason));
    EXPECT_EQ(std::string(reason), "cannot write " + nowhere + ": No such file or directory");
}

// Files committed together: all renamed, or none when any one fails, with
// the temporary files of all of them removed.
TEST_F(FileTest, FilesCommittedTogetherAreAllReplacedOrNone) {
    const std::string other = dir + "/other.txt";
    Put(other, "old other\n");
    const struct {
        const char* what;
        std::string secondPath; // where the second file goes
        bool written;
        std::string reason;
    } cases[] = {
        {"both complete", other, true, ""},
        {"the second on a full disk", "/dev/full", false,
         "cannot write /dev/full: No space left on device"},
        {"the second where a folder stands", dir + "/folder", false,
         "cannot write " + dir + "/folder: Is a directory"},
    };
    mkdir((dir + "/folder").c_str(), 0700);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.secondPath == "/dev/full" && access("/dev/full", W_OK) != 0) continue;
        Put(target, "old bytes\n");
        Put(other, "old other\n");
        FileWrite writes[2];
        char reason[256] = "";
        ASSERT_TRUE(File_Open(&writes[0], target.c_str(), reason, sizeof reason)) << reason;
        fputs("new bytes\n", writes[0].file);
        bool written = File_Open(&writes[1], c.secondPath.c_str(), reason, sizeof reason);
        if (written) {
            fputs("new other\n", writes[1].file);
            written = File_CommitAll(writes, 2, reason, sizeof reason);
        } else {
            File_Discard(&writes[0]);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(Get(target), c.written ? "new bytes\n" : "old bytes\n");
        EXPECT_EQ(Get(other), c.written ? "new other\n" : "old other\n");
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"folder", "other.txt", "score.txt"}));
    }
    rmdir((dir + "/folder").c_str());
}

// A device is written in place: replacing it with a plain file would be
// wrong, and it has no old bytes to keep.
TEST_F(FileTest, ADeviceIsWrittenInPlace) {
    struct stat before;
    ASSERT_EQ(stat("/dev/null", &before), 0);
    char reason[256] = "";
    EXPECT_TRUE(File_WriteWhole("/dev/null", "gone\n", 5, reason, sizeof reason)) << reason;
    struct stat after;
    ASSERT_EQ(stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// In a child under a file-size limit of 64 bytes, SIGXFSZ ignored so the
// writes fail with EFBIG: exit 0 when every write was refused as it should be.
static int _WriteOverTheLimit(const std::string& target, bool streamed) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const std::string big(1000, 'k');
    char reason[256] = "";
    bool written;
    if (streamed) {
        FileWrite write;
        if (!File_Open(&write, target.c_str(), reason, sizeof reason)) return 11;
        for (int i = 0; i < 10; i++) fputs(big.substr(0, 100).c_str(), write.file);
        written = File_Commit(&write, reason, sizeof reason);
    } else {
        written = File_WriteWhole(target.c_str(), big.data(), big.size(), reason, sizeof reason);
    }
    if (written) return 12;
    const std::string expected = "cannot write " + target + ": File too large";
    return expected == reason ? 0 : 13;
}

TEST_F(FileTest, AFileSizeLimitLeavesTheOldFile) {
    for (bool streamed : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(_WriteOverTheLimit(target, streamed));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "streamed " << streamed;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "streamed " << streamed;
        EXPECT_EQ(Get(target), "old bytes\n");
        EXPECT_EQ(Names(), std::vector<std::string>{"score.txt"});
    }
}

} // namespace
