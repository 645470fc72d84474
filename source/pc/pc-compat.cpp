// pc-compat: the Windows runtime spellings on POSIX.
#include "ruvo/ruvo-compat.h"

#include <sys/stat.h>
#include <sys/types.h>

int _stat64(const char* path, struct _stat64* out) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    // Only the type bits and permission bits mean the same thing on both sides.
    out->st_mode = (S_ISDIR(st.st_mode) ? _S_IFDIR : 0) | (S_ISREG(st.st_mode) ? _S_IFREG : 0) |
                   (st.st_mode & 0777);
    out->st_size = (int64_t)st.st_size;
    return 0;
}

int _mkdir(const char* path) {
    return mkdir(path, 0777);
}

int _fseeki64(FILE* file, int64_t offset, int origin) {
    return fseeko(file, (off_t)offset, origin);
}

int64_t _ftelli64(FILE* file) {
    return (int64_t)ftello(file);
}
