// halcyra-score: compiles the show's score into the track set.
//
//   halcyra-score --decl rocket_tracks.h --impl rocket_tracks.cpp SCORE.txt...
//
// A score file holds tracks one after another: a line "[name]" opens a
// track, then one key a line as "row value type" (type one of step, linear,
// smooth, ramp), rows strictly ascending. "#" starts a comment; blank lines
// are ignored. Tracks are exported in the order they stand in the files, the
// files in the order given, through the same export the track tools use, so
// the result has exactly the export's form.
//
// Anything malformed (a key outside a track, a bad number or type, rows out
// of order, a name given twice) stops the tool with "FILE:LINE: reason" on
// standard error and status 1, before anything is written.
#include "rocket/export.h"
#include "rocket/track.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct ScoreTrack {
    std::string name;
    std::vector<track_key> keys;
};

static const char* const kUsage =
    "usage: halcyra-score --decl DECLARATIONS --impl IMPLEMENTATION SCORE...\n"
    "Compiles the score files into the track set's declarations and implementation.\n";

static bool _Score_Fail(const char* file, int line, const char* reason) {
    fprintf(stderr, "halcyra-score: %s:%d: %s\n", file, line, reason);
    return false;
}

static bool _Score_ParseType(const char* word, key_type* type) {
    static const char* const names[] = {"step", "linear", "smooth", "ramp"};
    for (int i = 0; i < 4; i++) {
        if (strcmp(word, names[i]) == 0) {
            *type = (key_type)i;
            return true;
        }
    }
    return false;
}

static bool _Score_ReadFile(const char* path, std::vector<ScoreTrack>* tracks) {
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "halcyra-score: %s: %s\n", path, strerror(errno));
        return false;
    }
    char buffer[512];
    int line = 0;
    bool ok = true;
    while (ok && fgets(buffer, sizeof buffer, f)) {
        line++;
        if (!strchr(buffer, '\n') && !feof(f)) {
            ok = _Score_Fail(path, line, "line too long");
            break;
        }
        char* hash = strchr(buffer, '#');
        if (hash) *hash = '\0';
        char* text = buffer + strspn(buffer, " \t\r\n");
        if (!*text) continue;
        if (*text == '[') {
            char* end = strchr(text, ']');
            if (!end || end == text + 1 || end[1 + strspn(end + 1, " \t\r\n")] != '\0') {
                ok = _Score_Fail(path, line, "a track name is written [name]");
                break;
            }
            std::string name(text + 1, end);
            for (const ScoreTrack& t : *tracks)
                if (t.name == name) ok = _Score_Fail(path, line, "track named twice");
            if (!ok) break;
            tracks->push_back({name, {}});
            continue;
        }
        if (tracks->empty()) {
            ok = _Score_Fail(path, line, "key before the first [track]");
            break;
        }
        char rowWord[64], valueWord[64], typeWord[64], extra[8];
        if (sscanf(text, "%63s %63s %63s %7s", rowWord, valueWord, typeWord, extra) != 3) {
            ok = _Score_Fail(path, line, "a key is written: row value type");
            break;
        }
        char* end = nullptr;
        errno = 0;
        const long row = strtol(rowWord, &end, 10);
        if (*end || errno || row < INT32_MIN || row > INT32_MAX) {
            ok = _Score_Fail(path, line, "the row is not a whole number");
            break;
        }
        errno = 0;
        const float value = strtof(valueWord, &end);
        if (*end || errno || !std::isfinite(value)) {
            ok = _Score_Fail(path, line, "the value is not a number");
            break;
        }
        key_type type;
        if (!_Score_ParseType(typeWord, &type)) {
            ok = _Score_Fail(path, line, "the type is not step, linear, smooth or ramp");
            break;
        }
        std::vector<track_key>& keys = tracks->back().keys;
        if (!keys.empty() && keys.back().row >= row) {
            ok = _Score_Fail(path, line, "rows must rise from key to key");
            break;
        }
        keys.push_back({(int32_t)row, value, type});
    }
    fclose(f);
    return ok;
}

int main(int argc, char** argv) {
    const char* decl = nullptr;
    const char* impl = nullptr;
    std::vector<const char*> scores;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if ((strcmp(argv[i], "--decl") == 0 || strcmp(argv[i], "--impl") == 0) && i + 1 < argc) {
            (argv[i][2] == 'd' ? decl : impl) = argv[i + 1];
            i++;
        } else if (argv[i][0] == '-') {
            fprintf(stderr, "halcyra-score: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            scores.push_back(argv[i]);
        }
    }
    if (!decl || !impl || scores.empty()) {
        fputs(kUsage, stderr);
        return 2;
    }

    std::vector<ScoreTrack> tracks;
    for (const char* path : scores)
        if (!_Score_ReadFile(path, &tracks)) return 1;

    start_save_sync(decl, impl);
    for (ScoreTrack& t : tracks) {
        const sync_track track = {t.name.c_str(), t.keys.data(), (int32_t)t.keys.size()};
        save_sync(&track, decl, impl);
    }
    end_save_sync(decl, impl);
    // The export reports a file it cannot write on its own; make the build see it.
    for (const char* path : {decl, impl}) {
        FILE* f = fopen(path, "r");
        if (!f) return 1;
        fclose(f);
    }
    return 0;
}
