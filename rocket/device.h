// device: a set of tracks kept in files of their own, one binary .track file
// per track, loaded on first request and written back on demand.
//
// Records: sync_create_device makes a sync_device from the heap; it owns its
// encoded base path, its track array, and every track it hands out (record,
// name copy and key table). sync_destroy_device frees all of it; the track
// pointers stay valid until then. The track list only grows.
//
// File name of a track: the encoded base, "_", the encoded track name and
// ".track", at most 259 characters ("sync" and "cube:camera_x" give
// "sync_cube-3Acamera_x.track"). A base with "/" puts the files in a directory;
// an absolute base is refused. Encoding keeps ASCII letters, digits, ".", "/"
// and "_" and writes any other byte as "-" and two upper-case hex digits.
//
// .track format, native byte order (little-endian here), no header:
//   int32 key count n, then n keys of 9 bytes each: int32 row, float value,
//   one type byte (0 KEY_STEP, 1 KEY_LINEAR, 2 KEY_SMOOTH, 3 KEY_RAMP),
//   rows strictly ascending. Bytes after the n-th key are not read.
//
// Failure: a missing file gives a track without keys, silently. A malformed
// file (negative key count, fewer bytes than the count needs, a NaN value, a
// type byte out of range, rows not strictly ascending) is rejected whole: the track keeps no
// keys (0.0 everywhere) and an error line "Track file <path>: <reason>\n" goes
// to the log. The reader never reads past the keys counted and allocates in
// step with the bytes it has actually read, so a huge count in a short file
// costs nothing. Saving writes every track's file to a temporary file beside
// it and renames them into place only once all are complete (ruvo-file), so
// a save that fails (a directory that cannot be made, a full disk, a folder
// that takes no files) leaves every track file as it was and no temporary
// file behind; it returns -1 after one error line naming the file: "Track
// file <path>: a directory on its path cannot be made\n" or "cannot write
// <path>: <reason>\n".
//
// Static buffers: path_encode and sync_track_path each return a buffer of their
// own that their next call overwrites.
#pragma once

#include "rocket/track.h"

#include <cstddef>
#include <cstdint>

// File access for loading (saving always uses stdio). Same contracts as fopen,
// fread and fclose, which are the default.
struct sync_io_cb {
    void* (*open)(const char* path, const char* mode);
    size_t (*read)(void* dest, size_t size, size_t count, void* handle);
    int (*close)(void* handle);
};

struct sync_device {
    char* base;          // encoded base path, owned
    sync_track** tracks; // in the order first asked for; null while empty
    uint64_t num_tracks; // entries in tracks
    struct sync_io_cb sync_io_cb;
};

// Null for a null base, a base beginning with "/", or no memory.
sync_device* sync_create_device(const char* base);
void sync_destroy_device(sync_device* d);
void sync_set_io_cb(sync_device* d, const sync_io_cb* cb);
// The track of that name, loaded from its file on the first request (a track
// already there is returned without reading its file again); null when no
// memory is left.
sync_track* sync_get_track(sync_device* d, const char* name);
// Writes every track to its file, creating missing directories: 0, or -1
// when any track cannot be written (none is then replaced), after an error
// line in the log.
int sync_save_tracks(const sync_device* d);
// Writes the given tracks as sync_save_tracks writes a device's, each to
// sync_track_path(base, name); base is taken as it is (not encoded, and it may
// be absolute). 0, or -1 when any cannot be written, after the error line in
// the log and, when failure is not null, the same line without its line end
// in failure.
int sync_save_track_list(const char* base, const sync_track* const* tracks, size_t count,
                         char* failure, size_t failureSize);

// The name encoded for a file name, at most 259 characters, an encoded byte
// never split; returns a static buffer.
const char* path_encode(const char* path);
// base "_" encoded name ".track", cut at 259 characters; returns a static buffer.
const char* sync_track_path(const char* base, const char* name);
// Makes every missing directory along path (all before its last "/"): 0, or
// -1 when one cannot be made or something other than a directory is in the way.
int create_leading_dirs(const char* path);

// What reading one track file found.
enum sync_file_status {
    SYNC_FILE_OK = 0,
    SYNC_FILE_CANNOT_OPEN, // the open callback gave null
    SYNC_FILE_TRUNCATED,   // fewer bytes than the count (or the count itself) needs
    SYNC_FILE_NEGATIVE_COUNT,
    SYNC_FILE_BAD_TYPE,  // a type byte outside 0 to 3
    SYNC_FILE_UNSORTED,  // a row not above the row before it
    SYNC_FILE_BAD_VALUE, // a NaN value
    SYNC_FILE_NO_MEMORY,
};

struct sync_file_error {
    sync_file_status status;
    int64_t offset;    // byte at which the problem was found
    char message[128]; // one line without line end, such as "key count -3 is negative"
};

// Reads one track file through io (null: stdio). On success the keys are a
// heap table (null for no keys) stored in track->keys and track->num_keys;
// otherwise track is left alone and error (when not null) says why.
sync_file_status sync_read_track_file(const sync_io_cb* io, const char* path, sync_track* track,
                                      sync_file_error* error);
