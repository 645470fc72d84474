// device: tracks by name, their .track files and directories (see device.h).
#include "rocket/device.h"

#include "ruvo/ruvo-compat.h"
#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Longest file name the device builds, without the terminator.
enum { SYNC_PATH_MAX = 259 };
// Bytes of one key in a file: row, value, type.
enum { SYNC_KEY_BYTES = 9 };
// Keys read per call of the read callback.
enum { SYNC_READ_BATCH = 1024 };

// Keeps ASCII letters, digits, '.', '/' and '_' and turns every other byte, '-' included, into '-'
// and two uppercase hex digits, so "cam:x" becomes "cam-3Ax" and "a-b" becomes "a-2Db". The result
// lives in a static buffer that the next call overwrites, and it is cut short at SYNC_PATH_MAX
// characters.
const char* path_encode(const char* path) {
    static char temp[SYNC_PATH_MAX + 1];
    static const char hex[] = "0123456789ABCDEF";
    size_t pos = 0;

    for (const unsigned char* p = (const unsigned char*)path; *p; p++) {
        unsigned char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '/' || c == '_';
        if (keep) {
            if (pos >= SYNC_PATH_MAX) break;
            temp[pos++] = (char)c;
        } else {
            // Stop rather than write part of a "-XX" triple.
            if (pos + 3 > SYNC_PATH_MAX) break;
            temp[pos++] = '-';
            temp[pos++] = hex[c >> 4];
            temp[pos++] = hex[c & 15];
        }
    }
    temp[pos] = '\0';
    return temp;
}

// Only the name is encoded here, because the device's base was already encoded when the device was
// created. For example, base "sync" and name "cam:x" give "sync_cam-3Ax.track". The result is a
// static buffer that is valid until the next call, and snprintf cuts an overlong path to fit it.
const char* sync_track_path(const char* base, const char* name) {
    static char temp[SYNC_PATH_MAX + 1];
    snprintf(temp, sizeof temp, "%s_%s.track", base, path_encode(name));
    return temp;
}

// Cuts the copy at each '/' in turn to check that prefix and create it if missing. The part after
// the last slash is taken as the file name and is never created. Returns -1 when a prefix exists
// but is not a directory, or when making it fails; directories made before that stay in place.
int create_leading_dirs(const char* path) {
    char buf[SYNC_PATH_MAX + 1];
    snprintf(buf, sizeof buf, "%s", path);

    for (char* slash = strchr(buf, '/'); slash; slash = strchr(slash + 1, '/')) {
        // Skipping here leaves the leading '/' in place, so the prefix that is checked is never
        // empty.
        if (slash == buf) continue; // the root of an absolute path
        *slash = '\0';
        struct _stat64 st;
        if (_stat64(buf, &st) != 0) {
            if (_mkdir(buf) != 0) return -1;
        } else if ((st.st_mode & _S_IFMT) != _S_IFDIR) {
            return -1;
        }
        *slash = '/';
    }
    return 0;
}

static void* _Device_Open(const char* path, const char* mode) {
    return fopen(path, mode);
}
static size_t _Device_Read(void* dest, size_t size, size_t count, void* handle) {
    return fread(dest, size, count, (FILE*)handle);
}
static int _Device_Close(void* handle) {
    return fclose((FILE*)handle);
}
// The plain stdio callbacks, used by new devices and by sync_read_track_file when it is given no
// callbacks.
static const sync_io_cb stdioCallbacks_ = {_Device_Open, _Device_Read, _Device_Close};

sync_device* sync_create_device(const char* base) {
    // Absolute paths are refused: track files stay under the working directory.
    if (!base || base[0] == '/') return nullptr;

    sync_device* d = (sync_device*)malloc(sizeof *d);
    if (!d) return nullptr;
    // The base is encoded once and stored as an owned copy. Because '/' is kept, a base such as
    // "data/sync" puts track files in a subdirectory.
    d->base = strdup(path_encode(base));
    if (!d->base) {
        free(d);
        return nullptr;
    }
    d->tracks = nullptr;
    d->num_tracks = 0;
    d->sync_io_cb = stdioCallbacks_;
    return d;
}

static void _Device_FreeTrack(sync_track* t) {
    free((void*)t->name);
    free(t->keys);
    free(t);
}

// Frees every track together with its name and keys, then the table and the base. A null device is
// ignored.
void sync_destroy_device(sync_device* d) {
    if (!d) return;
    for (uint64_t i = 0; i < d->num_tracks; i++) _Device_FreeTrack(d->tracks[i]);
    free(d->tracks);
    free(d->base);
    free(d);
}

// The three callbacks are copied into the device, so the caller's struct does not need to outlive
// this call. cb must not be null.
void sync_set_io_cb(sync_device* d, const sync_io_cb* cb) {
    d->sync_io_cb.open = cb->open;
    d->sync_io_cb.read = cb->read;
    d->sync_io_cb.close = cb->close;
}

static sync_file_status _Device_Fail(sync_file_error* error, sync_file_status status,
                                     int64_t offset, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Fills *error only when it is not null, with the message cut to fit its buffer. It returns the
// status so that callers can fail in a single return statement.
static sync_file_status _Device_Fail(sync_file_error* error, sync_file_status status,
                                     int64_t offset, const char* format, ...) {
    if (error) {
        error->status = status;
        error->offset = offset;
        va_list args;
        va_start(args, format);
        vsnprintf(error->message, sizeof error->message, format, args);
        va_end(args);
    }
    return status;
}

// Reads the keys after the count. The table grows with the keys actually
// read, never ahead of them by more than one batch, so the count alone cannot
// make the reader allocate.
static sync_file_status _Device_ReadKeys(const sync_io_cb* io, void* handle, int32_t count,
                                         track_key** out, sync_file_error* error) {
    unsigned char buf[SYNC_READ_BATCH * SYNC_KEY_BYTES];
    track_key* keys = nullptr;
    int32_t capacity = 0, done = 0;

    // The table grows to the larger of double its size and this batch's end, and jumps straight to
    // count once it passes half of it. For count 3000 the capacities go 1024, 2048, 3000.
    while (done < count) {
        int32_t batch = count - done < SYNC_READ_BATCH ? count - done : SYNC_READ_BATCH;
        if (done + batch > capacity) {
            int32_t grown = capacity > count / 2 ? count : capacity * 2;
            if (grown < done + batch) grown = done + batch;
            track_key* bigger = (track_key*)realloc(keys, (size_t)grown * sizeof *keys);
            if (!bigger) {
                free(keys);
                // Keys start 4 bytes into the file, 9 bytes each, so key n begins at byte 4 + 9n.
                return _Device_Fail(error, SYNC_FILE_NO_MEMORY, 4 + (int64_t)done * SYNC_KEY_BYTES,
                                    "no memory for %d keys", count);
            }
            keys = bigger;
            capacity = grown;
        }

        size_t want = (size_t)batch * SYNC_KEY_BYTES;
        size_t got = io->read(buf, 1, want, handle);
        // Clamps a read callback that claims more bytes than it was asked for.
        if (got > want) got = want;

        // Only whole 9-byte keys are decoded. A partial key at the end of a short read is left for
        // the truncation report below.
        for (size_t k = 0; k + SYNC_KEY_BYTES <= got; k += SYNC_KEY_BYTES, done++) {
            int64_t offset = 4 + (int64_t)done * SYNC_KEY_BYTES;
            track_key* key = &keys[done];
            // Row and value are copied in host byte order, the same way _Device_WriteTrack writes
            // them.
            memcpy(&key->row, buf + k, 4);
            memcpy(&key->value, buf + k + 4, 4);
            if (std::isnan(key->value)) {
                free(keys);
                return _Device_Fail(error, SYNC_FILE_BAD_VALUE, offset + 4,
                                    "key %d has a NaN value (byte %lld)", done,
                                    (long long)(offset + 4));
            }
            // Read as a signed byte, so 0xFF is reported as type -1 rather than 255.
            int type = (signed char)buf[k + 8];
            if (type < KEY_STEP || type > KEY_RAMP) {
                free(keys);
                return _Device_Fail(error, SYNC_FILE_BAD_TYPE, offset + 8,
                                    "key %d has type %d, not 0 to 3 (byte %lld)", done, type,
                                    (long long)(offset + 8));
            }
            key->type = (key_type)type;
            // Rows must strictly increase; a repeated row is rejected as well.
            if (done > 0 && key->row <= keys[done - 1].row) {
                int32_t row = key->row, before = keys[done - 1].row;
                free(keys);
                return _Device_Fail(error, SYNC_FILE_UNSORTED, offset,
                                    "key %d at row %d does not follow row %d (byte %lld)", done,
                                    row, before, (long long)offset);
            }
        }
        if (got < want) {
            // The end offset counts the bytes of a partial key. For count 2 and 14 key bytes, one
            // key is decoded and end is 4 + 9 + 5 = 18, the file's length.
            int64_t end = 4 + (int64_t)done * SYNC_KEY_BYTES + (int64_t)(got % SYNC_KEY_BYTES);
            free(keys);
            return _Device_Fail(error, SYNC_FILE_TRUNCATED, end,
                                "key count %d needs %lld bytes, the file ends after %lld", count,
                                4 + (long long)count * SYNC_KEY_BYTES, (long long)end);
        }
    }
    *out = keys;
    return SYNC_FILE_OK;
}

sync_file_status sync_read_track_file(const sync_io_cb* io, const char* path, sync_track* track,
                                      sync_file_error* error) {
    // Without callbacks, the file is read through stdio.
    if (!io) io = &stdioCallbacks_;
    void* handle = io->open(path, "rb");
    if (!handle)
        return _Device_Fail(error, SYNC_FILE_CANNOT_OPEN, 0, "cannot be opened for reading");

    sync_file_status status;
    int32_t count = 0;
    track_key* keys = nullptr;
    unsigned char head[4];
    size_t got = io->read(head, 1, sizeof head, handle);
    // A file shorter than the 4-byte count fails with the number of bytes it holds as the offset.
    if (got < sizeof head) {
        status = _Device_Fail(error, SYNC_FILE_TRUNCATED, (int64_t)got,
                              "the file ends after %d bytes, inside the key count", (int)got);
    } else {
        memcpy(&count, head, 4);
        if (count < 0)
            status =
                _Device_Fail(error, SYNC_FILE_NEGATIVE_COUNT, 0, "key count %d is negative", count);
        else
            status = _Device_ReadKeys(io, handle, count, &keys, error);
    }
    // The handle is closed on every path once it has been opened, whether the read succeeded or
    // not.
    io->close(handle);

    // The track is only changed on success, and a count of 0 gives a track with null keys. A
    // successful read also clears *error so that no stale message remains.
    if (status == SYNC_FILE_OK) {
        track->keys = keys;
        track->num_keys = count;
        if (error) {
            error->status = SYNC_FILE_OK;
            error->offset = 0;
            error->message[0] = '\0';
        }
    }
    return status;
}

// A linear scan with an exact, case-sensitive name match.
static int64_t _Device_FindTrack(const sync_device* d, const char* name) {
    for (uint64_t i = 0; i < d->num_tracks; i++)
        if (strcmp(d->tracks[i]->name, name) == 0) return (int64_t)i;
    return -1;
}

sync_track* sync_get_track(sync_device* d, const char* name) {
    int64_t found = _Device_FindTrack(d, name);
    if (found >= 0) return d->tracks[found];

    sync_track* t = (sync_track*)malloc(sizeof *t);
    if (!t) return nullptr;
    t->name = strdup(name);
    t->keys = nullptr;
    t->num_keys = 0;
    if (!t->name) {
        free(t);
        return nullptr;
    }

    // The table grows by one slot per new track. If this fails, the new track is freed and the
    // device is left as it was.
    sync_track** grown =
        (sync_track**)realloc(d->tracks, (size_t)(d->num_tracks + 1) * sizeof *grown);
    if (!grown) {
        _Device_FreeTrack(t);
        return nullptr;
    }
    d->tracks = grown;
    // The track is added before its file is read, so a track whose file is missing or bad stays in
    // the device with no keys.
    d->tracks[d->num_tracks++] = t;

    // A missing file is a track not keyed yet; anything else wrong is worth a line.
    const char* path = sync_track_path(d->base, name);
    sync_file_error error;
    sync_file_status status = sync_read_track_file(&d->sync_io_cb, path, t, &error);
    if (status != SYNC_FILE_OK && status != SYNC_FILE_CANNOT_OPEN) {
        char line[SYNC_PATH_MAX + sizeof error.message + 32];
        snprintf(line, sizeof line, "Track file %s: %s\n", path, error.message);
        Log_Error(line);
    }
    return t;
}

// A save that failed: the line goes to the log and, without its line end,
// to the caller's buffer.
static int _Device_SaveFailed(char* failure, size_t failureSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The line is cut to fit its buffer. strncat appends the newline only where there is room, and the
// function always returns -1.
static int _Device_SaveFailed(char* failure, size_t failureSize, const char* format, ...) {
    char line[SYNC_PATH_MAX + 160];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (failure && failureSize > 0) snprintf(failure, failureSize, "%s", line);
    strncat(line, "\n", sizeof line - strlen(line) - 1);
    Log_Error(line);
    return -1;
}

// Writes one track's file under a temporary name, closed but not yet renamed
// into place; on failure logs why and returns -1 with nothing left behind.
static int _Device_WriteTrack(FileWrite* write, const char* path, const sync_track* t,
                              char* failure, size_t failureSize) {
    if (create_leading_dirs(path) != 0)
        return _Device_SaveFailed(failure, failureSize,
                                  "Track file %s: a directory on its path cannot be made", path);
    char reason[SYNC_PATH_MAX + 96];
    if (!File_Open(write, path, reason, sizeof reason))
        return _Device_SaveFailed(failure, failureSize, "%s", reason);
    // The record layout mirrors the reader: a 4-byte count, then per key a 4-byte row, a 4-byte
    // value and one type byte.
    fwrite(&t->num_keys, 4, 1, write->file);
    for (int32_t k = 0; k < t->num_keys; k++) {
        const track_key* key = &t->keys[k];
        const unsigned char type = (unsigned char)key->type;
        fwrite(&key->row, 4, 1, write->file);
        fwrite(&key->value, 4, 1, write->file);
        fwrite(&type, 1, 1, write->file);
    }
    if (!File_Close(write, reason, sizeof reason))
        return _Device_SaveFailed(failure, failureSize, "%s", reason);
    return 0;
}

// Failures are only logged, because no buffer is passed for them.
int sync_save_tracks(const sync_device* d) {
    return sync_save_track_list(d->base, d->tracks, d->num_tracks, nullptr, 0);
}

int sync_save_track_list(const char* base, const sync_track* const* tracks, size_t count,
                         char* failure, size_t failureSize) {
    // Every file is complete before the first is renamed into place.
    std::vector<FileWrite> writes(count);
    for (size_t i = 0; i < count; i++) {
        const sync_track* t = tracks[i];
        // sync_track_path reuses one static buffer, so each path is used here before the next call
        // replaces it.
        if (_Device_WriteTrack(&writes[i], sync_track_path(base, t->name), t, failure,
                               failureSize) != 0) {
            // Writes that have already completed are discarded, so no temporary file from this
            // save remains.
            for (size_t j = 0; j < i; j++) File_Discard(&writes[j]);
            return -1;
        }
    }
    char reason[SYNC_PATH_MAX + 96];
    // Renaming starts only after every file has been written and closed. A count of zero commits
    // nothing and returns 0.
    if (!File_CommitAll(writes.data(), count, reason, sizeof reason))
        return _Device_SaveFailed(failure, failureSize, "%s", reason);
    return 0;
}
