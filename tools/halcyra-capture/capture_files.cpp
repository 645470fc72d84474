// capture_files: paths, files written whole or not at all, and the pipes
// between the processes of halcyra-capture.
#include "capture.h"
#include "host.h"

#include "ruvo/ruvo-pngwrite.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool Capture_IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Capture_Absolute(const std::string& path) {
    // A path starting with '/' is already absolute; any other path is joined to the working
    // directory, and is returned unchanged if that directory cannot be read.
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

std::string Capture_DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b/c.png" gives "a/b", "c.png" gives ".", and "/c.png" gives "/", so the root is never
    // reduced to an empty string.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The show reads its assets relative to the working directory (host.h).
void Capture_FindAssets() {
    std::vector<std::string> looked;
    if (Host_FindAssets(&looked)) return;
    std::string places;
    // The places looked in are joined with ", " into the one line that Capture_Fail prints.
    for (const std::string& place : looked) places += (places.empty() ? "" : ", ") + place;
    Capture_Fail("cannot find the show's assets/ folder in any of: %s", places.c_str());
}

// A file is made and removed to learn whether the directory takes files.
void Capture_CheckWritable(const std::string& dir) {
    std::string probe = dir + "/.halcyra-capture-XXXXXX";
    // mkstemp replaces the XXXXXX in the string in place, so the probe needs a writable buffer,
    // and the name it makes cannot clash with an existing file.
    const int fd = mkstemp(&probe[0]);
    if (fd < 0) Capture_Fail("cannot write into directory %s: %s", dir.c_str(), strerror(errno));
    close(fd);
    unlink(probe.c_str());
}

std::string Capture_FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    // Using <= gives a trailing colon, or an unset PATH, one last empty entry, which is searched
    // as ".": PATH "/usr/bin:" tries "/usr/bin/ffmpeg" and then "./ffmpeg".
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string candidate =
            (colon > start ? list.substr(start, colon - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Files written whole.

static char pendingPath_[PATH_MAX + 32];

std::string Capture_TempName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/f.png" in process 42 becomes "out/.f.png.part-42": a hidden file in the same directory,
    // so the rename stays in one directory, and the pid keeps processes' names apart.
    return dir + "." + name + ".part-" + std::to_string((long)getpid());
}

void Capture_SetPending(const std::string& path) {
    // The path is copied into a fixed static buffer so that Capture_RemovePending needs no
    // allocation.
    snprintf(pendingPath_, sizeof pendingPath_, "%s", path.c_str());
}

void Capture_RemovePending() {
    // Clearing the path after unlinking makes a second call do nothing.
    if (pendingPath_[0]) unlink(pendingPath_);
    pendingPath_[0] = '\0';
}

bool Capture_WritePicture(const std::string& path, const uint8_t* rgb, int width, int height) {
    const std::string temp = Capture_TempName(path);
    Capture_SetPending(temp);
    // The rename happens only after the whole PNG is written, so path never receives a partial
    // picture from this call.
    const bool ok = PNG_WriteFile(temp.c_str(), rgb, width, height, 3, PNGRows_TopFirst) &&
                    rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    // Clearing the pending path stops a later interrupt from unlinking a temporary file that is
    // already renamed or removed.
    pendingPath_[0] = '\0';
    return ok;
}

// ---------------------------------------------------------------------------
// Pipes and the processor clock.

bool Capture_ReadAll(int fd, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t r = read(fd, (uint8_t*)data + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        // An r of 0 is end of file before size bytes arrived, so it counts as failure, as any
        // error other than EINTR does.
        if (r <= 0) return false;
        got += (size_t)r;
    }
    return true;
}

bool Capture_WriteAll(int fd, const void* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t w = write(fd, (const uint8_t*)data + sent, size - sent);
        if (w < 0 && errno == EINTR) continue;
        // A write that returns 0 also counts as failure, so the loop cannot spin forever.
        if (w <= 0) return false;
        sent += (size_t)w;
    }
    return true;
}

double Capture_CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // The process's processor time, seconds and nanoseconds together, as one double.
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
