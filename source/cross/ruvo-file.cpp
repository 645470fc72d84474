// ruvo-file: a temporary file renamed over the target (see ruvo-file.h).
#include "ruvo/ruvo-file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static bool _File_Fail(const char* path, int error, char* reason, size_t reasonSize) {
    if (reason && reasonSize > 0)
        snprintf(reason, reasonSize, "cannot write %s: %s", path, strerror(error));
    return false;
}

// The folder of path, for syncing the rename: "." for a bare name.
static void _File_SyncFolder(const char* path) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", path);
    char* slash = strrchr(folder, '/');
    if (!slash)
        snprintf(folder, sizeof folder, ".");
    else if (slash == folder)
        slash[1] = '\0';
    else
        *slash = '\0';
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    // The rename is on the disk once the folder is; a failure here loses
    // nothing that the rename has not already made visible.
    fsync(fd);
    close(fd);
}

bool File_Open(FileWrite* write, const char* path, char* reason, size_t reasonSize) {
    write->file = nullptr;
    write->temporary[0] = '\0';
    if (snprintf(write->path, sizeof write->path, "%s", path) >= (int)sizeof write->path)
        return _File_Fail(path, ENAMETOOLONG, reason, reasonSize);
    snprintf(write->temporary, sizeof write->temporary, "%s.XXXXXX", path);
    const int fd = mkstemp(write->temporary);
    if (fd < 0) {
        const int error = errno;
        write->temporary[0] = '\0';
        return _File_Fail(path, error, reason, reasonSize);
    }
    // mkstemp makes the file for its owner only; the new file keeps the
    // target's permissions, or those a new file would get.
    struct stat st;
    mode_t mode;
    if (stat(path, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    write->file = fdopen(fd, "wb");
    if (!write->file) {
        const int error = errno;
        close(fd);
        unlink(write->temporary);
        write->temporary[0] = '\0';
        return _File_Fail(path, error, reason, reasonSize);
    }
    return true;
}

bool File_Commit(FileWrite* write, char* reason, size_t reasonSize) {
    if (!write->file) return _File_Fail(write->path, EBADF, reason, reasonSize);
    int error = 0;
    if (ferror(write->file)) error = errno ? errno : EIO;
    if (!error && fflush(write->file) != 0) error = errno;
    if (!error && fsync(fileno(write->file)) != 0) error = errno;
    if (fclose(write->file) != 0 && !error) error = errno;
    write->file = nullptr;
    if (!error && rename(write->temporary, write->path) != 0) error = errno;
    if (error) {
        unlink(write->temporary);
        write->temporary[0] = '\0';
        return _File_Fail(write->path, error, reason, reasonSize);
    }
    write->temporary[0] = '\0';
    _File_SyncFolder(write->path);
    return true;
}

void File_Discard(FileWrite* write) {
    if (write->file) fclose(write->file);
    write->file = nullptr;
    if (write->temporary[0]) unlink(write->temporary);
    write->temporary[0] = '\0';
}

bool File_WriteWhole(const char* path, const void* bytes, size_t size, char* reason,
                     size_t reasonSize) {
    FileWrite write;
    if (!File_Open(&write, path, reason, reasonSize)) return false;
    if (size > 0 && fwrite(bytes, 1, size, write.file) != size) {
        const int error = errno ? errno : EIO;
        File_Discard(&write);
        return _File_Fail(path, error, reason, reasonSize);
    }
    return File_Commit(&write, reason, reasonSize);
}
