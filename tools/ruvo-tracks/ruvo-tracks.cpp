// ruvo-tracks: looks into .track files and turns them into compiled-in source.
//
//   ruvo-tracks dump FILE.track
//       One key a line, "row value type", the value in the shortest form that
//       reads back to the same float, the type by its KEY_ name.
//   ruvo-tracks export BASE --decl DECL --impl IMPL NAME...
//       Loads each named track from BASE_<encoded name>.track through a track
//       device and writes the declarations and implementation source files.
//
// Exit status: 0 done; 1 a track file that is malformed or cannot be read, a
// track the export refuses (a value that is not finite), or an output file
// that cannot be written (one line on standard error naming the track or the
// file; both output files are written whole or neither is, and files
// already there stay as they were); 2 a usage error.
#include "rocket/device.h"
#include "rocket/export.h"

#include "ruvo/ruvo-compat.h"
#include "ruvo/ruvo-log.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

static const char usage_[] = "Usage: ruvo-tracks dump FILE.track\n"
                             "       ruvo-tracks export BASE --decl DECL --impl IMPL NAME...\n"
                             "       ruvo-tracks --help\n";

static const char help_[] =
    "Looks into keyframe track files and exports tracks as compiled-in source.\n"
    "\n"
    "Commands:\n"
    "  dump FILE.track   print each key as \"row value type\", one a line\n"
    "  export BASE       load the named tracks from BASE_<name>.track files (a\n"
    "                    name's \":\" is \"-3A\" in its file name) and write them as\n"
    "                    a declarations file and an implementation file\n"
    "\n"
    "Options of export:\n"
    "  --decl DECL       declarations file to write (such as sync_tracks.h)\n"
    "  --impl IMPL       implementation file to write (such as sync_tracks.cpp)\n"
    "  --                the arguments that follow are track names\n"
    "\n"
    "  -h, --help        show this help and exit\n"
    "\n"
    "Example:\n"
    "  ruvo-tracks export sync --decl sync_tracks.h --impl sync_tracks.cpp scene cube:rseed\n"
    "\n"
    "Exit status: 0 done, 1 a track or output file problem, 2 a usage error.\n";

static int _Tracks_Usage(const char* format, const char* arg) {
    fprintf(stderr, "ruvo-tracks: ");
    fprintf(stderr, format, arg);
    fprintf(stderr, "\n%sTry 'ruvo-tracks --help' for more.\n", usage_);
    return 2;
}

static int _Tracks_Dump(const char* path) {
    sync_track track = {path, nullptr, 0};
    sync_file_error error;
    errno = 0;
    sync_file_status status = sync_read_track_file(nullptr, path, &track, &error);
    if (status == SYNC_FILE_CANNOT_OPEN) {
        fprintf(stderr, "ruvo-tracks: %s: %s\n", path, strerror(errno ? errno : ENOENT));
        return 1;
    }
    if (status != SYNC_FILE_OK) {
        fprintf(stderr, "ruvo-tracks: %s: %s\n", path, error.message);
        return 1;
    }
    for (int32_t i = 0; i < track.num_keys; i++) {
        const track_key& k = track.keys[i];
        // Shortest text that reads back to the same float, with a point in any locale.
        char value[32];
        *std::to_chars(value, value + sizeof value - 1, k.value).ptr = '\0';
        printf("%d %s %s\n", k.row, value, key_type_to_string(k.type));
    }
    free(track.keys);
    return 0;
}

// Track-file errors of the device, to standard error; remembers there was one.
static void _Tracks_LogSink(const char* text, void* user) {
    fprintf(stderr, "ruvo-tracks: %s", text);
    *(bool*)user = true;
}

static int _Tracks_Export(const char* base, const char* decl, const char* impl,
                          const std::vector<const char*>& names) {
    sync_device* device = sync_create_device(base);
    if (!device) {
        fprintf(stderr, "ruvo-tracks: %s: the base must be a relative path\n", base);
        return 1;
    }

    bool failed = false;
    Log_SetLevel(3);
    Log_SetSink(_Tracks_LogSink, &failed);
    std::vector<const sync_track*> tracks;
    for (const char* name : names) {
        const sync_track* t = sync_get_track(device, name);
        if (!t) {
            fprintf(stderr, "ruvo-tracks: out of memory loading %s\n", name);
            failed = true;
            break;
        }
        struct _stat64 st;
        const char* path = sync_track_path(device->base, name);
        if (t->num_keys == 0 && _stat64(path, &st) != 0)
            fprintf(stderr, "ruvo-tracks: warning: %s: no such file, track %s has no keys\n", path,
                    name);
        tracks.push_back(t);
    }
    Log_SetSink(nullptr, nullptr);

    if (!failed) {
        std::vector<sync_track> records;
        for (const sync_track* t : tracks) records.push_back(*t);
        failed = save_sync_all(records.data(), records.size(), decl, impl) != 0;
    }
    sync_destroy_device(device);
    return failed ? 1 : 0;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
            printf("%s\n%s", usage_, help_);
            return 0;
        }
    }
    if (argc < 2) return _Tracks_Usage("%s", "no command given");

    const char* command = argv[1];
    if (strcmp(command, "dump") == 0) {
        if (argc != 3) return _Tracks_Usage("%s", "dump takes one FILE.track");
        return _Tracks_Dump(argv[2]);
    }
    if (strcmp(command, "export") != 0) return _Tracks_Usage("unknown command '%s'", command);

    const char *base = nullptr, *decl = nullptr, *impl = nullptr;
    std::vector<const char*> names;
    bool options = true;
    for (int i = 2; i < argc; i++) {
        const char* arg = argv[i];
        if (options && strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && (strcmp(arg, "--decl") == 0 || strcmp(arg, "--impl") == 0)) {
            if (i + 1 >= argc) return _Tracks_Usage("%s needs a file name", arg);
            (arg[2] == 'd' ? decl : impl) = argv[++i];
        } else if (options && strncmp(arg, "--decl=", 7) == 0) {
            decl = arg + 7;
        } else if (options && strncmp(arg, "--impl=", 7) == 0) {
            impl = arg + 7;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            return _Tracks_Usage("unknown option '%s'", arg);
        } else if (!base) {
            base = arg;
        } else {
            names.push_back(arg);
        }
    }
    if (!base) return _Tracks_Usage("%s", "export needs a BASE");
    if (!decl || !*decl) return _Tracks_Usage("%s", "export needs --decl DECL");
    if (!impl || !*impl) return _Tracks_Usage("%s", "export needs --impl IMPL");
    if (names.empty()) return _Tracks_Usage("%s", "export needs at least one track NAME");
    std::set<std::string> seen;
    for (const char* name : names)
        if (!seen.insert(name).second) return _Tracks_Usage("track '%s' is named twice", name);
    return _Tracks_Export(base, decl, impl, names);
}
