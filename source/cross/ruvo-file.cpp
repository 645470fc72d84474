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

// Links followed before giving up, as the system does (its SYMLOOP_MAX).
enum { kFileMostLinks = 40 };

// Follows path while it names a symbolic link, each relative link read from
// the link's own folder, into real (size bytes): the file open() would
// reach, or would make for a link that points nowhere. 0, or ELOOP or
// ENAMETOOLONG.
static int _File_FollowLinks(const char* path, char* real, size_t size) {
    snprintf(real, size, "%s", path);
    for (int links = 0;; links++) {
        struct stat st;
        if (lstat(real, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (links == kFileMostLinks) return ELOOP;
        char to[4096];
        const ssize_t length = readlink(real, to, sizeof to);
        if (length < 0) return errno;
        if ((size_t)length == sizeof to) return ENAMETOOLONG;
        to[length] = '\0';
        const char* slash = strrchr(real, '/');
        const int folder = to[0] == '/' || !slash ? 0 : (int)(slash - real + 1);
        char next[4096];
        if (snprintf(next, sizeof next, "%.*s%s", folder, real, to) >= (int)sizeof next)
            return ENAMETOOLONG;
        if (snprintf(real, size, "%s", next) >= (int)size) return ENAMETOOLONG;
    }
}

// The temporary file takes the old file's owner and group where the process
// may: any owner as root, otherwise only a group the process is in. What is
// refused (EPERM, or EINVAL for an id this user namespace cannot map) stays
// the process's own; 0, or the error of a change that failed otherwise.
static int _File_KeepOwner(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
    if (errno == EPERM && fchown(fd, (uid_t)-1, old.st_gid) == 0) return 0;
    return errno == EPERM || errno == EINVAL ? 0 : errno;
}

bool File_Open(FileWrite* write, const char* path, char* reason, size_t reasonSize) {
    write->file = nullptr;
    write->temporary[0] = '\0';
    write->direct = false;
    if (snprintf(write->path, sizeof write->path, "%s", path) >= (int)sizeof write->path)
        return _File_Fail(path, ENAMETOOLONG, reason, reasonSize);
    const int followed = _File_FollowLinks(path, write->real, sizeof write->real);
    if (followed != 0) return _File_Fail(path, followed, reason, reasonSize);
    struct stat st;
    const bool exists = stat(write->real, &st) == 0;
    // A folder in the target's place would refuse only the rename, after
    // the other files of a File_CommitAll went through.
    if (exists && S_ISDIR(st.st_mode)) return _File_Fail(path, EISDIR, reason, reasonSize);
    if (exists && !S_ISREG(st.st_mode)) {
        write->direct = true;
        write->file = fopen(path, "wb");
        if (!write->file) return _File_Fail(path, errno, reason, reasonSize);
        return true;
    }
    snprintf(write->temporary, sizeof write->temporary, "%s.XXXXXX", write->real);
    const int fd = mkstemp(write->temporary);
    if (fd < 0) {
        const int error = errno;
        write->temporary[0] = '\0';
        return _File_Fail(path, error, reason, reasonSize);
    }
    // mkstemp makes the file for its owner only; the new file keeps the
    // target's owner and permissions, or gets those a new file would get.
    // The owner goes first: a change of owner clears the set-id bits.
    mode_t mode;
    int error = 0;
    if (exists) {
        error = _File_KeepOwner(fd, st);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    write->file = error ? nullptr : fdopen(fd, "wb");
    if (!write->file) {
        if (!error) error = errno;
        close(fd);
        unlink(write->temporary);
        write->temporary[0] = '\0';
        return _File_Fail(path, error, reason, reasonSize);
    }
    return true;
}

// Removes the temporary file of a write that failed and says why.
static bool _File_Abandon(FileWrite* write, int error, char* reason, size_t reasonSize) {
    File_Discard(write);
    return _File_Fail(write->path, error, reason, reasonSize);
}

bool File_Close(FileWrite* write, char* reason, size_t reasonSize) {
    if (!write->file) {
        if (write->temporary[0] || write->direct) return true;
        return _File_Fail(write->path, EBADF, reason, reasonSize);
    }
    // The flush goes first: it writes what the stream still holds and, when
    // that fails, leaves the fresh reason in errno.
    int error = 0;
    if (fflush(write->file) != 0) error = errno;
    if (!error && ferror(write->file)) error = errno ? errno : EIO;
    if (!error && !write->direct && fsync(fileno(write->file)) != 0) error = errno;
    if (fclose(write->file) != 0 && !error) error = errno;
    write->file = nullptr;
    if (error) return _File_Abandon(write, error, reason, reasonSize);
    return true;
}

bool File_Commit(FileWrite* write, char* reason, size_t reasonSize) {
    return File_CommitAll(write, 1, reason, reasonSize);
}

bool File_CommitAll(FileWrite* writes, size_t count, char* reason, size_t reasonSize) {
    bool ok = true;
    for (size_t i = 0; ok && i < count; i++) ok = File_Close(&writes[i], reason, reasonSize);
    if (!ok) {
        for (size_t i = 0; i < count; i++) File_Discard(&writes[i]);
        return false;
    }
    for (size_t i = 0; i < count; i++) {
        if (writes[i].direct) {
            writes[i].direct = false;
            continue;
        }
        if (rename(writes[i].temporary, writes[i].real) != 0) {
            const int error = errno;
            for (size_t j = i; j < count; j++) File_Discard(&writes[j]);
            return _File_Fail(writes[i].path, error, reason, reasonSize);
        }
        writes[i].temporary[0] = '\0';
        _File_SyncFolder(writes[i].real);
    }
    return true;
}

void File_Discard(FileWrite* write) {
    if (write->file) fclose(write->file);
    write->file = nullptr;
    if (write->temporary[0]) unlink(write->temporary);
    write->temporary[0] = '\0';
    write->direct = false;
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
