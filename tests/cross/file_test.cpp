// Whole-or-nothing writes: the new bytes in place, or the old file untouched
// and no temporary file left behind, with the reason naming the file.
#include "ruvo/ruvo-file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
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
        std::filesystem::remove_all(dir);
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
    std::vector<std::string> Names() const { return Names(dir); }
    static std::vector<std::string> Names(const std::string& dir) {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        if (!d) return names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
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

// A target that is a symbolic link stays a link: the file it leads to gets
// the bytes, keeping its permissions, the temporary file beside it.
TEST_F(FileTest, ALinkIsFollowedToTheFileItNames) {
    const std::string links = dir + "/links", real = dir + "/real";
    ASSERT_EQ(mkdir(links.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in links/, what it holds
        const char* written; // the file in real/ that gets the bytes; null: refused
        std::string reason;  // when refused, after "cannot write <links/score.txt>: "
    } cases[] = {
        {"a link to a file in another folder",
         {{"score.txt", "../real/score.txt"}},
         "score.txt",
         ""},
        {"an absolute link", {{"score.txt", real + "/score.txt"}}, "score.txt", ""},
        {"a chain of two links",
         {{"score.txt", "middle.txt"}, {"middle.txt", "../real/score.txt"}},
         "score.txt",
         ""},
        {"a link that points nowhere gets the file it names",
         {{"score.txt", "../real/new.txt"}},
         "new.txt",
         ""},
        {"a link into a folder that is not there",
         {{"score.txt", "../gone/new.txt"}},
         nullptr,
         "No such file or directory"},
        {"links that go round",
         {{"score.txt", "middle.txt"}, {"middle.txt", "score.txt"}},
         nullptr,
         "Too many levels of symbolic links"},
    };
    const std::string path = links + "/score.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : Names(links)) unlink((links + "/" + name).c_str());
        for (const std::string& name : Names(real)) unlink((real + "/" + name).c_str());
        Put(real + "/score.txt", "old bytes\n");
        chmod((real + "/score.txt").c_str(), 0640);
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), (links + "/" + link.first).c_str()), 0);
        struct stat before;
        ASSERT_EQ(stat((real + "/score.txt").c_str(), &before), 0);

        char reason[256] = "";
        const bool written = File_WriteWhole(path.c_str(), "new\n", 4, reason, sizeof reason);
        EXPECT_EQ(written, c.written != nullptr) << reason;
        // The links stay as they were, and no temporary file is left anywhere.
        std::vector<std::string> linkNames;
        for (const auto& link : c.links) {
            char held[4096] = "";
            EXPECT_EQ(readlink((links + "/" + link.first).c_str(), held, sizeof held - 1),
                      (ssize_t)link.second.size());
            EXPECT_EQ(held, link.second);
            linkNames.push_back(link.first);
        }
        std::sort(linkNames.begin(), linkNames.end());
        EXPECT_EQ(Names(links), linkNames);
        std::vector<std::string> realNames = {"score.txt"};
        if (c.written && std::string(c.written) != "score.txt")
            realNames.insert(realNames.begin(), c.written);
        EXPECT_EQ(Names(real), realNames);
        if (!c.written) {
            EXPECT_EQ(std::string(reason), "cannot write " + path + ": " + c.reason);
            EXPECT_EQ(Get(real + "/score.txt"), "old bytes\n");
            continue;
        }
        EXPECT_EQ(Get(path), "new\n");
        EXPECT_EQ(Get(real + "/" + c.written), "new\n");
        struct stat after;
        ASSERT_EQ(stat((real + "/" + c.written).c_str(), &after), 0);
        if (std::string(c.written) == "score.txt") {
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            EXPECT_EQ(after.st_mode & 07777, 0666u & ~mask);
            EXPECT_EQ(Get(real + "/score.txt"), "old bytes\n");
        }
    }
}

// As root the new file keeps the old one's owner and group.
TEST_F(FileTest, TheOwnerAndGroupAreKeptWhereTheProcessMay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
    ASSERT_EQ(chown(target.c_str(), 65534, 12345), 0);
    char reason[256] = "";
    ASSERT_TRUE(File_WriteWhole(target.c_str(), "new\n", 4, reason, sizeof reason)) << reason;
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 12345u);

    // Another user that may write the file but not give it away: its own
    // owner, and the file's group, which it is in; with a group it is not
    // in, its own group. The write goes through either way.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    for (const gid_t group : {(gid_t)12345, (gid_t)23456}) {
        SCOPED_TRACE(group);
        ASSERT_EQ(chown(target.c_str(), 0, group), 0);
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t member = 12345;
            if (setgroups(1, &member) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(20);
            char why[256] = "";
            _exit(File_WriteWhole(target.c_str(), "mine\n", 5, why, sizeof why) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(Get(target), "mine\n");
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, group == 12345 ? 12345u : 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
}

} // namespace
