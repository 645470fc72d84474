// ruvo-compat: the few C-runtime calls of the console and Windows toolchains
// that Linux spells differently, with the same contracts.
//
// _stat64 fills size and mode (type and permission bits) and returns 0, or -1 with
// errno set; _mkdir makes one directory (mode 0777 before the umask) and
// returns 0, or -1 with errno set (EEXIST when anything is already there);
// _fseeki64 and _ftelli64 seek and tell with 64-bit offsets.
#pragma once

#include <cstdint>
#include <cstdio>

#define _S_IFMT 0170000
#define _S_IFDIR 0040000
#define _S_IFREG 0100000

struct _stat64 {
    uint32_t st_mode;
    int64_t st_size;
};

int _stat64(const char* path, struct _stat64* out);
int _mkdir(const char* path);
int _fseeki64(FILE* file, int64_t offset, int origin);
int64_t _ftelli64(FILE* file);
