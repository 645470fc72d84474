// halcyra-score: compiles the show's score into the track set.
//
//   halcyra-score --decl rocket_tracks.h --impl rocket_tracks.cpp SCORE.txt...
//
// The score's form is rocket/score's: "[name]" opens a track, then one key a
// line as "row value type". Tracks are exported in the order they stand in
// the files, the files in the order given, through the same export the track
// tools use, so the result has exactly the export's form.
//
// Exit status: 0 done; 1 a malformed score ("FILE:LINE: reason" on standard
// error, before anything is written) or output that cannot be written (one
// line from the export naming the file; both outputs are written whole or
// neither is, and files already there stay as they were); 2 a usage error.
#include "rocket/export.h"
#include "rocket/score.h"
#include "rocket/track.h"

#include <cstdio>
#include <cstring>
#include <vector>

static const char* const kUsage =
    "usage: halcyra-score --decl DECLARATIONS --impl IMPLEMENTATION SCORE...\n"
    "Compiles the score files into the track set's declarations and implementation.\n";

static bool _Score_ReadAll(const std::vector<const char*>& paths, std::vector<ScoreTrack>* tracks) {
    for (const char* path : paths) {
        ScoreError error;
        if (Score_ReadFile(path, tracks, &error)) continue;
        if (error.line > 0)
            fprintf(stderr, "halcyra-score: %s:%d: %s\n", path, error.line, error.message);
        else
            fprintf(stderr, "halcyra-score: %s: %s\n", path, error.message);
        return false;
    }
    return true;
}

static int _Score_Write(const char* decl, const char* impl, std::vector<ScoreTrack>& tracks) {
    std::vector<sync_track> records;
    for (ScoreTrack& t : tracks)
        records.push_back({t.name.c_str(), t.keys.data(), (int32_t)t.keys.size()});
    return save_sync_all(records.data(), records.size(), decl, impl) == 0 ? 0 : 1;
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
    if (!_Score_ReadAll(scores, &tracks)) return 1;
    return _Score_Write(decl, impl, tracks);
}
