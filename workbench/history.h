// history: the score against its last commit. When the score folder is in a
// git work tree, the score files' bytes at HEAD are read once (History_Open)
// and parsed by the show's parser; the working score is then compared with
// them key by key (History_Compare), a block of keys made as committed
// (History_Revert, as keys for one edit of score_reload), and the committed
// score played in place of the working one (History_Swap).
//
// Git is only read: every command is one that writes nothing (rev-parse,
// ls-tree, show of blobs), run with --no-optional-locks so that not even the
// index is refreshed, and --literal-pathspecs so that a file name is never a
// pattern. It runs without a shell, from an argument vector: standard
// input /dev/null, its own process group, the environment without any GIT_*
// variable (none can point it at another repository, index or object store)
// and with GIT_OPTIONAL_LOCKS=0, GIT_TERMINAL_PROMPT=0 and LC_ALL=C added;
// its output is read whole, and it is killed past a time limit.
//
// A key's mark compares the key at a row in the working score with the one
// at that row in the committed score: added (a key in the working score
// only), changed (the value's bits or the type differ), removed (a key in
// the committed score only). A track in one score only has all its keys
// added or removed.
//
// Records: the History is the caller's (the workbench keeps one); it owns
// the committed texts, keys and the marks of the last compare, all standard
// containers. History_Open fills it anew; nothing else here is static.
//
// Failure: outside a work tree, without git, before the first commit or when
// git fails or takes too long, the History is not ready and its reason says
// why in one line ("no history: /x/score is not in a git work tree"); every
// function then says so or gives nothing, and changes nothing. A score file
// not in the commit, or whose committed text does not parse, has a reason of
// its own; its keys get no marks and are not reverted, and a swap plays its
// working keys.
//
// Cost: History_Open runs git three times (where the folder is and the
// commit; the files' blobs; their bytes), each a process of some
// milliseconds; History_Compare parses the working texts and merges key
// lists, without git. Single thread, like the rest of the workbench.
#pragma once

#include "passage.h"
#include "score_reload.h"

#include "rocket/score.h"
#include "rocket/track.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// ---- running a program

// Debian's git.
extern const char* const kHistoryGit;
// Seconds a git command may take before it is killed.
const double kHistoryGitTimeLimit = 5.0;
// Bytes a command may print on either output before it is killed.
const size_t kHistoryOutputLimit = (size_t)64 << 20;

enum HistoryRunResult {
    HistoryRunDone,       // exited with status 0
    HistoryRunExited,     // exited otherwise or was killed by a signal
    HistoryRunNotStarted, // the program cannot be run (missing, not executable)
    HistoryRunTimedOut,   // killed at the time limit
    HistoryRunFault,      // a pipe or wait failed, or the output was too large
};

// Runs program with args (the arguments after its name) as described above,
// waits for it at most timeLimit seconds, and gives its standard output
// whole in *out (on HistoryRunExited as far as it went; empty on the other
// failures). Otherwise *reason says why in one line: the system's error,
// "timed out after 5 s", or the exit status and the first line it printed on
// its standard error ("exit 128: fatal: not a git repository ...").
HistoryRunResult History_Run(const char* program, const std::vector<std::string>& args,
                             double timeLimit, std::string* out, std::string* reason);

// ---- the committed score

enum HistoryState {
    HistoryClosed,    // never opened
    HistoryNoGit,     // the git program cannot be run
    HistoryOutside,   // the folder is in no git work tree
    HistoryNoCommit,  // the repository has no commit yet
    HistoryGitFailed, // git failed otherwise or took too long
    HistoryReady,     // the last commit's score is known
};

enum HistoryMark { HistorySame, HistoryAdded, HistoryChanged, HistoryRemoved };

struct HistoryKeyMark {
    int row;
    HistoryMark mark;
};

struct HistoryCounts {
    int added, changed, removed;
};

struct HistoryFile {
    std::string name;     // "cube.txt"
    bool committed;       // its committed bytes are known and parse
    std::string reason;   // why not: "fog.txt: not in the last commit"
    std::string text;     // the committed bytes
    HistoryCounts counts; // keys that differ, as of the last compare
    std::string working;  // why the last compare could not read the working text; "" when it did
};

struct HistoryTrack {
    int file;                          // index of its file in History::files
    bool inCommit;                     // the committed score has the track
    std::vector<track_key> committed;  // its committed keys
    std::vector<HistoryKeyMark> marks; // the rows whose keys differ, ascending
};

struct History {
    HistoryState state = HistoryClosed;
    std::string reason = "no history: not opened"; // "" when ready
    std::string dir;                               // the score folder
    std::string commit;                            // HEAD's hash as read
    std::vector<HistoryFile> files;                // in the order given
    std::map<std::string, HistoryTrack, std::less<>> tracks;
};

// Reads the committed bytes of the score files `files` (names in dir) at
// HEAD, through `git` (the program's path). Anything held before is
// dropped, the marks with it. True when ready.
bool History_Open(History* h, const std::string& dir, const std::vector<std::string>& files,
                  const char* git = kHistoryGit);
inline bool History_Ready(const History* h) {
    return h->state == HistoryReady;
}
// The first 7 characters of the commit's hash, "" when not ready.
std::string History_ShortCommit(const History* h);

// ---- differences

// Marks every key of the working texts (one a file, in the order of
// h->files) against the committed score, and counts them per file. A text
// that does not parse leaves its file unmarked, with its reason.
void History_Compare(History* h, const std::vector<std::string>& working);
// History_Compare on the score in force's texts (ScoreReload_Text): after
// every edit, undo, redo and read of the score.
void History_CompareInForce(History* h);

// The track's committed keys; null when not ready or the commit has none.
const std::vector<track_key>* History_CommittedKeys(const History* h, const char* track);
// The track's marks, ascending rows; empty when none differ.
const std::vector<HistoryKeyMark>& History_Marks(const History* h, const char* track);
HistoryMark History_MarkAt(const History* h, const char* track, int row);
// The first row after `row` that holds a mark, on the track or, with a null
// track, on any; -1 when there is none.
int History_NextChange(const History* h, const char* track, int row);
// The counts of a file ("cube.txt"); zero when unknown.
HistoryCounts History_Counts(const History* h, const std::string& file);
// One line for the status line: the files with differences, "cube.txt: 3
// added, 1 changed, 0 removed; racer.txt: ...", or "no key differs from
// commit 1a2b3c4"; the reason when not ready.
std::string History_CountsLine(const History* h);

// ---- revert and swap

// The keys of `tracks` on the rows made as committed: each track's working
// keys (the score in force's texts) off the rows, and its committed keys on
// them. *out gets the tracks whose keys that changes, for one edit
// (ScoreReload_Edit; tracks of several files need one edit a file) and
// *message what it is ("revert to commit 1a2b3c4: cube:camera_y at row
// 400"). False with *message, and *out left alone, when not ready, while the
// committed score plays, when a track's file is not committed, or when the
// keys are the committed ones already. A key written back by ScoreEdit_SetKeys
// keeps its working line's columns and comment and takes the shortest value
// text: its line is the committed one byte for byte where the committed line
// is written so.
bool History_Revert(const History* h, const std::vector<std::string>& tracks, PassageRows rows,
                    std::vector<ScoreTrackKeys>* out, std::string* message);

// The committed score in force in place of the working one, the music and
// the row going on (ScoreReload_Swap); a file not in the commit plays its
// working keys. False with *message when not ready or the score is not
// watched; *message says what plays.
bool History_Swap(const History* h, std::string* message);
// The working score back when the committed one plays, else History_Swap.
bool History_ToggleSwap(const History* h, std::string* message);
