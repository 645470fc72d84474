// halcyra-score: compiles the show's score into the track set.
//
//   halcyra-score --decl rocket_tracks.h --impl rocket_tracks.cpp SCORE.txt...
//   halcyra-score --list [--where] SCORE.txt...
//
// The score's form is rocket/score's: "[name]" opens a track, then one key a
// line as "row value type". Tracks are exported in the order they stand in
// the files, the files in the order given, through the same export the track
// tools use, so the result has exactly the export's form. --list prints the
// keys as read instead, one a line, "track row value type" (the value in the
// shortest form that reads back as the same float, the type by its score
// word), tracks and keys in the order they stand; the name is all before the
// last three words. With --where each line ends in where the key stands,
// " FILE:LINE", so that a script can change a key's line without reading
// the score's form itself.
//
// Exit status: 0 done; 1 a malformed score ("FILE:LINE: reason" on standard
// error, before anything is written or listed) or output that cannot be
// written (one line from the export naming the file; both outputs are
// written whole or neither is, and files already there stay as they were);
// 2 a usage error.
#include "rocket/export.h"
#include "rocket/score.h"
#include "rocket/track.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const char* const kUsage =
    "usage: halcyra-score --decl DECLARATIONS --impl IMPLEMENTATION SCORE...\n"
    "       halcyra-score --list [--where] SCORE...\n"
    "Compiles the score files into the track set's declarations and implementation,\n"
    "or lists their keys, one a line: track row value type (and FILE:LINE).\n";

// Reads every file; *where gets, per key in order, "FILE:LINE".
static bool _Score_ReadAll(const std::vector<const char*>& paths, std::vector<ScoreTrack>* tracks,
                           std::vector<std::string>* where) {
    for (const char* path : paths) {
        ScoreError error;
        std::string text;
        ScoreLayout layout;
        if (Score_ReadText(path, &text, &error) &&
            Score_Parse(text.data(), text.size(), tracks, &error, &layout)) {
            // Line numbers from the lines' offsets, counted once through the text.
            size_t offset = 0;
            int line = 1;
            for (const ScoreTrackLines& t : layout.tracks)
                for (const ScoreKeyLine& k : t.keys) {
                    for (; offset < k.line.start; offset++) line += text[offset] == '\n';
                    where->push_back(std::string(path) + ":" + std::to_string(line));
                }
            continue;
        }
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

static void _Score_List(const std::vector<ScoreTrack>& tracks,
                        const std::vector<std::string>* where) {
    size_t n = 0;
    for (const ScoreTrack& t : tracks) {
        for (const track_key& k : t.keys) {
            // Shortest text that reads back to the same float, with a point in any locale.
            char value[32];
            *std::to_chars(value, value + sizeof value - 1, k.value).ptr = '\0';
            printf("%s %d %s %s%s%s\n", t.name.c_str(), k.row, value,
                   key_type_names_of(k.type)->word, where ? " " : "",
                   where ? (*where)[n].c_str() : "");
            n++;
        }
    }
}

int main(int argc, char** argv) {
    const char* decl = nullptr;
    const char* impl = nullptr;
    bool list = false, where = false;
    std::vector<const char*> scores;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if ((strcmp(argv[i], "--decl") == 0 || strcmp(argv[i], "--impl") == 0) && i + 1 < argc) {
            (argv[i][2] == 'd' ? decl : impl) = argv[i + 1];
            i++;
        } else if (strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (strcmp(argv[i], "--where") == 0) {
            where = true;
        } else if (argv[i][0] == '-') {
            fprintf(stderr, "halcyra-score: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            scores.push_back(argv[i]);
        }
    }
    if (scores.empty() || (list ? decl || impl : !decl || !impl || where)) {
        fputs(kUsage, stderr);
        return 2;
    }

    std::vector<ScoreTrack> tracks;
    std::vector<std::string> lines;
    if (!_Score_ReadAll(scores, &tracks, &lines)) return 1;
    if (list) {
        _Score_List(tracks, where ? &lines : nullptr);
        if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
        fprintf(stderr, "halcyra-score: cannot write the listing: %s\n", strerror(errno));
        return 1;
    }
    return _Score_Write(decl, impl, tracks);
}
