// history: git read, the committed score, its differences from the working
// one, revert and swap (see history.h).
#include "history.h"

#include "score_edit.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, copied for the child without the GIT_ variables.
extern char** environ;

const char* const kHistoryGit = "/usr/bin/git";

// ---------------------------------------------------------------------------
// Running a program

static double _History_Now() {
    timespec t;
    // A monotonic clock, so a change of the wall clock moves no deadline.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The environment without GIT_* variables, and the settings that keep git
// from locking, prompting or translating.
static std::vector<std::string> _History_Environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; e++) {
        // An inherited LC_ALL is dropped too, so the child gets exactly one, the one added below.
        if (strncmp(*e, "GIT_", 4) == 0 || strncmp(*e, "LC_ALL=", 7) == 0) continue;
        env.push_back(*e);
    }
    env.push_back("GIT_OPTIONAL_LOCKS=0");
    env.push_back("GIT_TERMINAL_PROMPT=0");
    env.push_back("LC_ALL=C");
    return env;
}

static std::vector<char*> _History_Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    // The pointers point into the strings, which must outlive them and stay unresized; the list
    // ends in the null posix_spawn needs.
    for (std::string& s : strings) pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// The first line of a program's error output, at most a status line's width.
static std::string _History_FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    // A 300-character first line becomes its first 200 characters and "...".
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    return line;
}

// Starts the program with its outputs on the pipes' write ends; 0 or errno.
static int _History_Spawn(const char* program, const std::vector<std::string>& args, int outPipe,
                          int errPipe, pid_t* pid) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = _History_Environment();
    std::vector<char*> argvp = _History_Pointers(argv), envp = _History_Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the child gets end of file at once when it reads input
    // instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe, 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe, 2);
    // Its own process group: the terminal's signals are not its, and a kill
    // at the time limit reaches whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Every signal unblocked and these signals reset to their default, so whatever the workbench
    // ignores or blocks is not passed to the child.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child lead a new group whose id is its pid, which is what kill(-pid) in
    // _History_Kill sends to.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    const int err = posix_spawn(pid, program, &actions, &attributes, argvp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Waits for the child until the deadline; false when it is still running.
static bool _History_Reap(pid_t pid, double deadline, int* status) {
    for (;;) {
        // Checked every millisecond without blocking; a waitpid error other than EINTR ends the
        // wait with status -1, which History_Run reports.
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            *status = -1;
            return true;
        }
        if (_History_Now() >= deadline) return false;
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

static void _History_Kill(pid_t pid) {
    // The group first, then the child itself, then a blocking wait so no zombie is left; the wait
    // is retried when a signal interrupts it.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

HistoryRunResult History_Run(const char* program, const std::vector<std::string>& args,
                             double timeLimit, std::string* out, std::string* reason) {
    out->clear();
    reason->clear();
    // One deadline covers both reading the output and waiting for the exit.
    const double deadline = _History_Now() + timeLimit;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipes' original descriptors out of any program started; the child's
    // outputs are the dup2 copies on 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        *reason = std::string("cannot make a pipe: ") + strerror(errno);
        return HistoryRunFault;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *reason = std::string("cannot make a pipe: ") + strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return HistoryRunFault;
    }
    pid_t pid = 0;
    const int spawned = _History_Spawn(program, args, outPipe[1], errPipe[1], &pid);
    // The parent's write ends are closed at once: otherwise the reads would never see end of file
    // and the loop would run to the time limit.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        *reason = std::string("cannot run ") + program + ": " + strerror(spawned);
        return HistoryRunNotStarted;
    }

    // Both outputs read to their ends, together, so that neither fills its pipe.
    std::string err;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {out, &err};
    int open = 2;
    HistoryRunResult result = HistoryRunDone;
    char buffer[65536];
    while (open > 0 && result == HistoryRunDone) {
        const double left = deadline - _History_Now();
        if (left <= 0) {
            result = HistoryRunTimedOut;
            break;
        }
        // The extra millisecond keeps a remaining time under one millisecond from becoming a zero
        // timeout: 0.0004 s left gives poll 1 ms.
        const int ready = poll(fds, 2, (int)(left * 1000.0) + 1);
        // On EINTR ready is negative, the reads are skipped and the loop polls again with the time
        // left.
        if (ready < 0 && errno != EINTR) {
            *reason = std::string("cannot wait for output: ") + strerror(errno);
            result = HistoryRunFault;
        }
        for (int i = 0; i < 2 && ready > 0; i++) {
            // A closed pipe has fd -1, which poll ignores.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // End of file, or a read error other than EINTR, counts as that pipe closed; the loop
            // ends when both are closed.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
                continue;
            }
            into[i]->append(buffer, (size_t)n);
            // Checked after each append, so an output stops the run once it grows past the limit;
            // the Fault result ends the loop.
            if (into[i]->size() > kHistoryOutputLimit) {
                *reason =
                    "more than " + std::to_string(kHistoryOutputLimit >> 20) + " MiB of output";
                result = HistoryRunFault;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);

    int status = 0;
    // The child is waited for only after both outputs ended in time, with what is left of the same
    // deadline.
    if (result == HistoryRunDone && !_History_Reap(pid, deadline, &status))
        result = HistoryRunTimedOut;
    // Every failure kills the child and its group and empties out, so a caller never gets half an
    // output; a limit of 5 gives "timed out after 5 s".
    if (result != HistoryRunDone) {
        _History_Kill(pid);
        if (result == HistoryRunTimedOut) {
            char limit[32];
            snprintf(limit, sizeof limit, "%g", timeLimit);
            *reason = std::string("timed out after ") + limit + " s";
        }
        out->clear();
        return result;
    }
    if (status == -1) {
        *reason = std::string("cannot wait for the program: ") + strerror(errno);
        return HistoryRunFault;
    }
    // Only exit 0 is Done; another exit gives Exited with a reason such as "exit 128" and the
    // first line of the error output, and History_Open tells its cases apart by that result.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return HistoryRunDone;
    *reason = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                : std::string("killed by signal ") +
                                      std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (!err.empty()) *reason += ": " + _History_FirstLine(err);
    return HistoryRunExited;
}

// ---------------------------------------------------------------------------
// The committed score

// git, read only, in the score folder.
static HistoryRunResult _History_Git(const char* git, const std::string& dir,
                                     const std::vector<std::string>& args, std::string* out,
                                     std::string* reason) {
    // -C runs git as if started in dir, and --literal-pathspecs has it take the file names as they
    // are rather than as patterns.
    std::vector<std::string> all = {"--no-optional-locks", "--no-pager", "--literal-pathspecs",
                                    "-C", dir};
    all.insert(all.end(), args.begin(), args.end());
    return History_Run(git, all, kHistoryGitTimeLimit, out, reason);
}

static bool _History_Fail(History* h, HistoryState state, const std::string& why) {
    // A failed open clears the commit, the files and the tracks, so nothing from an earlier open
    // stays; false lets callers return its result.
    h->state = state;
    h->reason = "no history: " + why;
    h->commit.clear();
    h->files.clear();
    h->tracks.clear();
    return false;
}

static std::string _History_Chomp(const std::string& text) {
    // The text up to its first line end, or all of it when it has none.
    return text.substr(0, text.find('\n'));
}

// Parses a file's committed text into the history's tracks.
static void _History_TakeFile(History* h, int index) {
    HistoryFile& file = h->files[index];
    std::vector<ScoreTrack> parsed;
    ScoreError error;
    // A file whose committed text does not parse stays uncommitted with the reason, and adds no
    // tracks.
    if (!Score_Parse(file.text.data(), file.text.size(), &parsed, &error)) {
        file.reason = file.name + ": the committed text does not parse: " + file.name + ":" +
                      std::to_string(error.line) + ": " + error.message;
        return;
    }
    file.committed = true;
    for (ScoreTrack& track : parsed) {
        // Tracks are keyed by name: a name already taken by an earlier file gets this file's index
        // and keys.
        HistoryTrack& t = h->tracks[track.name];
        t.file = index;
        t.inCommit = true;
        t.committed.swap(track.keys);
    }
}

// A blob the commit holds for a file.
struct _HistoryBlob {
    std::string object;
    size_t size;
};

// The commit's regular files among the names: "mode type object size\tpath\0"
// a file, the paths as given.
static std::map<std::string, _HistoryBlob> _History_Blobs(const std::string& listing) {
    std::map<std::string, _HistoryBlob> blobs;
    size_t start = 0;
    while (start < listing.size()) {
        // -z ends each entry with a NUL byte; a last entry without one runs to the end of the
        // listing.
        size_t end = listing.find('\0', start);
        if (end == std::string::npos) end = listing.size();
        const std::string entry = listing.substr(start, end - start);
        start = end + 1;
        const size_t tab = entry.find('\t');
        if (tab == std::string::npos) continue;
        char mode[16], type[16], object[80];
        unsigned long long size = 0;
        // Entries without a tab, or without the four fields, are skipped.
        if (sscanf(entry.c_str(), "%15s %15s %79s %llu", mode, type, object, &size) != 4) continue;
        // Only blobs with a regular file's mode count; a file missing from the map is then
        // reported as not in the last commit.
        if (strcmp(type, "blob") != 0 ||
            (strcmp(mode, "100644") != 0 && strcmp(mode, "100755") != 0))
            continue;
        // The path after the tab is the key, as ls-tree prints it relative to dir.
        blobs[entry.substr(tab + 1)] = {object, (size_t)size};
    }
    return blobs;
}

bool History_Open(History* h, const std::string& dir, const std::vector<std::string>& files,
                  const char* git) {
    h->dir = dir;
    h->files.clear();
    h->tracks.clear();
    // Whether in a work tree and the commit, in one run: a work tree
    // without a commit prints "true" and fails on HEAD.
    std::string out, reason;
    HistoryRunResult run = _History_Git(
        git, dir, {"rev-parse", "--is-inside-work-tree", "--verify", "--quiet", "HEAD^{commit}"},
        &out, &reason);
    // A git that cannot be started is HistoryNoGit; an exit with "true" printed is
    // HistoryNoCommit; an exit without it is HistoryOutside; other failures are HistoryGitFailed.
    if (run == HistoryRunNotStarted) return _History_Fail(h, HistoryNoGit, reason);
    const bool inWorkTree = out.compare(0, 5, "true\n") == 0;
    if (run == HistoryRunExited && inWorkTree)
        return _History_Fail(h, HistoryNoCommit, "the repository of " + dir + " has no commit yet");
    if (run == HistoryRunExited)
        return _History_Fail(h, HistoryOutside,
                             dir + " is not in a git work tree (" + reason + ")");
    if (run != HistoryRunDone) return _History_Fail(h, HistoryGitFailed, "git: " + reason);
    if (!inWorkTree) return _History_Fail(h, HistoryOutside, dir + " is not in a git work tree");
    // The commit is the line after "true", and it must be nonempty lowercase hex.
    h->commit = _History_Chomp(out.substr(5));
    if (h->commit.empty() || h->commit.find_first_not_of("0123456789abcdef") != std::string::npos)
        return _History_Fail(h, HistoryGitFailed, "git rev-parse: no commit in its answer");

    // The files' blobs and sizes (paths as given, from the folder), then
    // their bytes one after another.
    std::vector<std::string> args = {"ls-tree", "-z", "-l", h->commit, "--"};
    // The names follow "--" so git reads none of them as an option or a revision.
    args.insert(args.end(), files.begin(), files.end());
    run = _History_Git(git, dir, args, &out, &reason);
    if (run != HistoryRunDone) return _History_Fail(h, HistoryGitFailed, "git ls-tree: " + reason);
    const std::map<std::string, _HistoryBlob> blobs = _History_Blobs(out);
    args = {"show"};
    for (const std::string& name : files) {
        // Every name gets an entry in the order given, present or not, so h->files[i] matches
        // files[i] and the working texts given to History_Compare.
        h->files.push_back({name, false, "", "", {0, 0, 0}, ""});
        const auto blob = blobs.find(name);
        if (blob == blobs.end())
            h->files.back().reason = name + ": not in the last commit";
        else
            args.push_back(blob->second.object);
    }
    out.clear();
    // Without a file in the commit git show is not run; out stays empty, which the size check
    // below accepts.
    if (args.size() > 1) {
        run = _History_Git(git, dir, args, &out, &reason);
        if (run != HistoryRunDone) return _History_Fail(h, HistoryGitFailed, "git show: " + reason);
    }
    size_t at = 0;
    for (size_t i = 0; i < files.size(); i++) {
        const auto blob = blobs.find(files[i]);
        if (blob == blobs.end()) continue;
        // The output is cut by the sizes ls-tree gave, in the same order: sizes 120 and 80 take
        // bytes 0-119 and 120-199, and at ends at 200, which must equal the output's size.
        if (at + blob->second.size > out.size())
            return _History_Fail(h, HistoryGitFailed, "git show: fewer bytes than the files hold");
        h->files[i].text = out.substr(at, blob->second.size);
        at += blob->second.size;
        _History_TakeFile(h, (int)i);
    }
    if (at != out.size())
        return _History_Fail(h, HistoryGitFailed, "git show: more bytes than the files hold");
    h->state = HistoryReady;
    h->reason.clear();
    return true;
}

std::string History_ShortCommit(const History* h) {
    // The first seven characters, or an empty string when the history is not ready.
    return History_Ready(h) ? h->commit.substr(0, 7) : std::string();
}

// ---------------------------------------------------------------------------
// Differences

static bool _History_SameKey(const track_key& a, const track_key& b) {
    // Rows are compared by the caller; the value is compared by its bytes, so keys only match when
    // their values are bit for bit the same.
    return a.type == b.type && memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

// The marks of working keys against committed ones (both ascending), counted.
static void _History_Marks(const std::vector<track_key>& working,
                           const std::vector<track_key>& committed,
                           std::vector<HistoryKeyMark>* marks, HistoryCounts* counts) {
    marks->clear();
    size_t w = 0, c = 0;
    // Both lists are merged by row, so the marks come out ascending, which the binary searches
    // below rely on. Working rows 0 and 8 against committed 0 and 4, with the same value at 0,
    // give 4 removed and 8 added.
    while (w < working.size() || c < committed.size()) {
        if (c == committed.size() || (w < working.size() && working[w].row < committed[c].row)) {
            marks->push_back({working[w++].row, HistoryAdded});
            // Counts are added to, never reset here, so a file's counts sum over its tracks.
            counts->added++;
        } else if (w == working.size() || committed[c].row < working[w].row) {
            marks->push_back({committed[c++].row, HistoryRemoved});
            counts->removed++;
        } else {
            if (!_History_SameKey(working[w], committed[c])) {
                marks->push_back({working[w].row, HistoryChanged});
                counts->changed++;
            }
            w++;
            c++;
        }
    }
}

void History_Compare(History* h, const std::vector<std::string>& working) {
    if (!History_Ready(h)) return;
    // Tracks the commit does not have come from the working texts alone.
    for (auto t = h->tracks.begin(); t != h->tracks.end();)
        t = t->second.inCommit ? std::next(t) : h->tracks.erase(t);
    // Marks are rebuilt from scratch on each comparison.
    for (auto& t : h->tracks) t.second.marks.clear();
    static const std::string empty;
    static const std::vector<track_key> none;

    std::vector<const HistoryTrack*> seen;
    for (size_t i = 0; i < h->files.size(); i++) {
        HistoryFile& file = h->files[i];
        // Each file's counts and working error are reset; files not in the commit are skipped and
        // their tracks get no marks.
        file.counts = {0, 0, 0};
        file.working.clear();
        if (!file.committed) continue;
        std::vector<ScoreTrack> parsed;
        ScoreError error;
        // A file beyond the texts given compares against an empty text.
        const std::string& text = i < working.size() ? working[i] : empty;
        if (!Score_Parse(text.data(), text.size(), &parsed, &error)) {
            // A working text that does not parse keeps its error, and its committed tracks are not
            // marked removed below.
            file.working = file.name + ":" + std::to_string(error.line) + ": " + error.message;
            continue;
        }
        for (const ScoreTrack& track : parsed) {
            auto found = h->tracks.find(track.name);
            if (found == h->tracks.end())
                found = h->tracks.emplace(track.name, HistoryTrack{(int)i, false, {}, {}}).first;
            HistoryTrack& t = found->second;
            _History_Marks(track.keys, t.committed, &t.marks, &file.counts);
            seen.push_back(&t);
        }
    }
    // Committed tracks the working texts no longer have: every key removed.
    for (auto& t : h->tracks) {
        HistoryFile& file = h->files[t.second.file];
        // Tracks already compared are skipped, and so are those of a file whose working text did
        // not parse.
        if (!file.working.empty() || std::find(seen.begin(), seen.end(), &t.second) != seen.end())
            continue;
        _History_Marks(none, t.second.committed, &t.second.marks, &file.counts);
    }
}

void History_CompareInForce(History* h) {
    std::vector<std::string> texts;
    // The texts in force, in the order of the history's files.
    for (const HistoryFile& file : h->files) texts.push_back(ScoreReload_Text(file.name));
    History_Compare(h, texts);
}

static const HistoryTrack* _History_Track(const History* h, const char* track) {
    // Null when not ready, when the name is null or when no track has it.
    if (!History_Ready(h) || !track) return nullptr;
    const auto found = h->tracks.find(track);
    return found == h->tracks.end() ? nullptr : &found->second;
}

const std::vector<track_key>* History_CommittedKeys(const History* h, const char* track) {
    const HistoryTrack* t = _History_Track(h, track);
    // Null for a track that only the working texts have.
    return t && t->inCommit ? &t->committed : nullptr;
}

const std::vector<HistoryKeyMark>& History_Marks(const History* h, const char* track) {
    // An empty list when there is no such track, so callers can always iterate it.
    static const std::vector<HistoryKeyMark> none;
    const HistoryTrack* t = _History_Track(h, track);
    return t ? t->marks : none;
}

// The first mark after row, or the end.
static std::vector<HistoryKeyMark>::const_iterator
_History_After(const std::vector<HistoryKeyMark>& marks, int row) {
    // The first mark whose row is greater than row: from -1 this finds a mark at row 0.
    return std::upper_bound(marks.begin(), marks.end(), row,
                            [](int r, const HistoryKeyMark& m) { return r < m.row; });
}

HistoryMark History_MarkAt(const History* h, const char* track, int row) {
    const std::vector<HistoryKeyMark>& marks = History_Marks(h, track);
    // The first mark at or after the row; any row without its own mark is HistorySame.
    const auto at = std::lower_bound(marks.begin(), marks.end(), row,
                                     [](const HistoryKeyMark& m, int r) { return m.row < r; });
    return at != marks.end() && at->row == row ? at->mark : HistorySame;
}

int History_NextChange(const History* h, const char* track, int row) {
    if (!History_Ready(h)) return -1;
    if (track) {
        const std::vector<HistoryKeyMark>& marks = History_Marks(h, track);
        const auto next = _History_After(marks, row);
        return next == marks.end() ? -1 : next->row;
    }
    // Without a track, the nearest next change over all tracks: marks at 12 in one track and 7 in
    // another, searching from row 5, give 7.
    int best = -1;
    for (const auto& t : h->tracks) {
        const auto next = _History_After(t.second.marks, row);
        if (next != t.second.marks.end() && (best < 0 || next->row < best)) best = next->row;
    }
    return best;
}

HistoryCounts History_Counts(const History* h, const std::string& file) {
    // Zero counts when the history is not ready or no file has that name.
    if (History_Ready(h))
        for (const HistoryFile& f : h->files)
            if (f.name == file) return f.counts;
    return {0, 0, 0};
}

std::string History_CountsLine(const History* h) {
    if (!History_Ready(h)) return h->reason;
    std::string line;
    for (const HistoryFile& f : h->files) {
        std::string part;
        // Each file gives at most one part: its working parse error, else its counts when any key
        // differs, else why it is not committed; parts are joined with "; ", as "cube.txt: 2
        // added, 0 changed, 1 removed".
        if (!f.working.empty())
            part = f.working;
        else if (f.committed && f.counts.added + f.counts.changed + f.counts.removed > 0)
            part = f.name + ": " + std::to_string(f.counts.added) + " added, " +
                   std::to_string(f.counts.changed) + " changed, " +
                   std::to_string(f.counts.removed) + " removed";
        else if (!f.committed)
            part = f.reason;
        if (!part.empty()) line += (line.empty() ? "" : "; ") + part;
    }
    // No part at all gives the line naming the short commit.
    return line.empty() ? "no key differs from commit " + History_ShortCommit(h) : line;
}

// ---------------------------------------------------------------------------
// Revert and swap

static int _History_FileIndex(const History* h, const std::string& name) {
    for (size_t i = 0; i < h->files.size(); i++)
        if (h->files[i].name == name) return (int)i;
    return -1;
}

static bool _History_SameKeys(const std::vector<track_key>& a, const std::vector<track_key>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].row != b[i].row || !_History_SameKey(a[i], b[i])) return false;
    return true;
}

bool History_Revert(const History* h, const std::vector<std::string>& tracks, PassageRows rows,
                    std::vector<ScoreTrackKeys>* out, std::string* message) {
    if (!History_Ready(h)) {
        *message = h->reason;
        return false;
    }
    // Refused while the committed score plays, since the edit would be made against the committed
    // texts.
    if (ScoreReload_Swapped()) {
        *message = "revert refused: the committed score plays; swap back first";
        return false;
    }
    static const std::vector<track_key> none;
    // The working tracks of each file, parsed once.
    std::map<int, std::vector<ScoreTrack>> working;
    std::vector<ScoreTrackKeys> reverted;
    for (const std::string& name : tracks) {
        const std::string fileName = ScoreEdit_FileOf(name);
        const int file = _History_FileIndex(h, fileName);
        if (file < 0) {
            *message = "revert refused: no score file " + fileName;
            return false;
        }
        // A file outside the commit refuses the whole revert with its reason.
        if (!h->files[file].committed) {
            *message = "revert refused: " + h->files[file].reason;
            return false;
        }
        // Each file's working text is parsed only once, however many of its tracks are reverted.
        if (!working.count(file)) {
            const std::string& text = ScoreReload_Text(fileName);
            ScoreError error;
            // A failed parse refuses the whole revert, so no track of the block is reverted.
            if (!Score_Parse(text.data(), text.size(), &working[file], &error)) {
                *message = "revert refused: " + fileName + ":" + std::to_string(error.line) + ": " +
                           error.message;
                return false;
            }
        }
        // A track missing from the working text reverts from no keys; a track missing from the
        // commit reverts to none, emptying the block.
        const std::vector<track_key>* now = &none;
        for (const ScoreTrack& track : working[file])
            if (track.name == name) now = &track.keys;
        const std::vector<track_key>* then = History_CommittedKeys(h, name.c_str());
        if (!then) then = &none;

        // Working keys before the block, committed keys inside it, working keys after it. Working
        // rows 0, 10 and 20 with committed 0 and 12, on rows 5-15, give 0, 12 and 20.
        std::vector<track_key> keys;
        for (const track_key& k : *now)
            if (k.row < rows.first) keys.push_back(k);
        for (const track_key& k : *then)
            if (k.row >= rows.first && k.row <= rows.last) keys.push_back(k);
        for (const track_key& k : *now)
            if (k.row > rows.last) keys.push_back(k);
        // A track the revert leaves as it is gets no edit.
        if (!_History_SameKeys(keys, *now)) reverted.push_back({name, keys});
    }
    // One row reads "at row 12", a block "on rows 5-15"; several tracks read "3 tracks on rows
    // 5-15".
    const std::string where = rows.first == rows.last ? "at row " + std::to_string(rows.first)
                                                      : "on rows " + std::to_string(rows.first) +
                                                            "-" + std::to_string(rows.last);
    const std::string what = tracks.size() == 1
                                 ? tracks[0] + " " + where
                                 : std::to_string(tracks.size()) + " tracks " + where;
    // A block already as committed is refused, so no empty edit is written.
    if (reverted.empty()) {
        *message = "nothing to revert: " + what + " as committed";
        return false;
    }
    *out = reverted;
    *message = "revert to commit " + History_ShortCommit(h) + ": " + what;
    return true;
}

bool History_Swap(const History* h, std::string* message) {
    if (!History_Ready(h)) {
        *message = h->reason;
        return false;
    }
    std::vector<ScoreTrack> score;
    std::string workingFiles;
    for (const HistoryFile& file : h->files) {
        // Files outside the commit play their working text, and the message lists them.
        const std::string& text = file.committed ? file.text : ScoreReload_Text(file.name);
        if (!file.committed) workingFiles += (workingFiles.empty() ? "" : ", ") + file.name;
        ScoreError error;
        // Each file's text goes through Score_Parse into score in the files' order; any parse
        // failure refuses the whole swap and nothing changes.
        if (!Score_Parse(text.data(), text.size(), &score, &error)) {
            *message = "swap refused: " + file.name + ":" + std::to_string(error.line) + ": " +
                       error.message;
            return false;
        }
    }
    if (!ScoreReload_Swap(&score)) {
        *message = "swap refused: the score is not watched";
        return false;
    }
    *message = "commit " + History_ShortCommit(h) + " plays";
    if (!workingFiles.empty()) *message += " (" + workingFiles + ": the working keys)";
    return true;
}

bool History_ToggleSwap(const History* h, std::string* message) {
    // Not swapped: swap in the commit; swapped: go back to the working score, which always
    // succeeds here.
    if (!ScoreReload_Swapped()) return History_Swap(h, message);
    ScoreReload_SwapBack();
    *message = "the working score plays";
    return true;
}
