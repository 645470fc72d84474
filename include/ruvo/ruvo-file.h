// ruvo-file: writing a file whole or not at all.
//
// The new bytes go to a temporary file in the target's own folder (a unique
// name "<target>.XXXXXX", made as mkstemp makes it), which is flushed, synced
// to the disk and closed, then renamed over the target. A reader therefore
// sees the old file or the new one, never a part of either, and a crash or a
// full disk at any moment leaves the old file as it was. Renaming makes a new
// file (a new inode) with the target's permission bits, and its owner and
// group where the process may set them (root both, another user a group it
// is in; otherwise they are the process's own).
//
// A target that is a symbolic link stays one, as a text editor keeps it: the
// links are followed (up to 40, each relative one from its own folder) and
// the file at the end is the target, the temporary file made beside it. A
// link that points nowhere gets the file it names, in a folder that must
// exist. A target that is a device or a pipe (/dev/stdout, /dev/null, a
// FIFO) is written in place instead: it has no old bytes to keep, and
// replacing the node would be wrong.
//
// Two forms: File_WriteWhole for bytes already in memory, and the
// File_Open / File_Commit / File_Discard bracket for a writer that streams
// into a FILE* (fwrite, fprintf). Files that only make sense together (the
// two halves of an export, a set of track files) are committed together with
// File_CommitAll: none is renamed before all are complete. Nothing is static; a FileWrite belongs
// to its caller and holds no memory once committed or discarded.
//
// Failure: every call that can fail returns false with one line, without
// line end, in the caller's reason buffer (null for none), naming the file
// and the system's reason: "cannot write score/cube.txt: No space left on
// device". The temporary file is then removed and the target untouched. A
// write error the stream met (EFBIG under a file-size limit, ENOSPC, EIO)
// surfaces at the latest in File_Commit, which also checks the flush and the
// close. The size limit's signal (SIGXFSZ) is the caller's: with its default
// action the process ends at the write, as for any other write.
#pragma once

#include <cstddef>
#include <cstdio>

struct FileWrite {
    FILE* file;           // the temporary file, open for writing; null when closed
    char path[4096];      // the target as given, named in the reasons
    char real[4096];      // the target with its links followed: the file replaced
    char temporary[4104]; // the temporary file's name, beside real; empty when direct
    bool direct;          // the target is a device or a pipe, written in place
};

// Opens a temporary file beside path (beside the file it links to); write
// into write->file, then commit or discard. False (nothing made) when the
// folder takes no new file, a folder stands at path, or its links go round
// in a loop ("Too many levels of symbolic links").
bool File_Open(FileWrite* write, const char* path, char* reason, size_t reasonSize);
// Flushes, syncs and closes the temporary file and renames it over the
// target. False when any of that or an earlier write failed: the temporary
// file is removed and the target left as it was. The FileWrite is closed
// either way.
bool File_Commit(FileWrite* write, char* reason, size_t reasonSize);
// Flushes, syncs and closes the temporary file without renaming it yet, so
// a writer of many files holds one open at a time; File_Commit or
// File_CommitAll renames it later. False as File_Commit, the temporary file
// removed. True and nothing done on a write already closed this way.
bool File_Close(FileWrite* write, char* reason, size_t reasonSize);
// Commits count writes as one: every temporary file is closed (as by
// File_Close) before the first is renamed, so a write that fails in any of
// them leaves every target as it was and removes every temporary file. Only
// a rename refused after the first went through (a target turned into a
// folder since File_Open) leaves the targets before it replaced; the reason
// names that target.
bool File_CommitAll(FileWrite* writes, size_t count, char* reason, size_t reasonSize);
// Closes and removes the temporary file; the target stays as it was. Does
// nothing on a closed FileWrite.
void File_Discard(FileWrite* write);

// The whole bracket for size bytes.
bool File_WriteWhole(const char* path, const void* bytes, size_t size, char* reason,
                     size_t reasonSize);
