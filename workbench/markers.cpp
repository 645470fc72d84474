// markers: the show's markers and the demo-maker's bookmarks (see markers.h).
#include "markers.h"

#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Also the prefix of each parse failure's reason, so that the reason points at the file by the
// name it has in the score folder.
const char* const kBookmarksFile = "bookmarks.rows";

// The rows where a stepped track's whole value changes, each with its value.
static void _Markers_Changes(const sync_track* track, MarkerKind kind, const char* what,
                             std::vector<Marker>* markers) {
    // Starting at -1 makes any first key with a value of 0 or more a change. A negative value
    // still updates `last` but gives no marker, so values 0, 0, 2, -1, 2 give "scene 0", "scene 2"
    // and then "scene 2" again after the -1.
    int last = -1;
    for (int i = 0; i < track->num_keys; i++) {
        const int value = Rocket_ToInt(track->keys[i].value);
        if (value == last) continue;
        last = value;
        if (value < 0) continue;
        markers->push_back(
            {track->keys[i].row, kind, std::string(what) + " " + std::to_string(value)});
    }
}

std::vector<Marker> Markers_All(const Workbench* wb) {
    std::vector<Marker> markers;
    _Markers_Changes(scene, MarkerScene, "scene", &markers);
    _Markers_Changes(target_text_index, MarkerCaption, "caption", &markers);
    for (const WorkbenchBookmark& b : wb->bookmarks)
        markers.push_back({b.row, MarkerBookmark, b.name});
    // The sort is stable, so on one row the scene marker stays before the caption marker and both
    // stay before a bookmark, in the order they were pushed; _Markers_Step relies on that order.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.row < b.row; });
    return markers;
}

bool Markers_Parse(const std::string& text, std::vector<WorkbenchBookmark>* bookmarks,
                   std::string* reason) {
    bookmarks->clear();
    std::istringstream lines(text);
    std::string line;
    // `number` counts every line, comments and blank ones included, so the reason names the file's
    // own line.
    for (int number = 1; std::getline(lines, line); number++) {
        // Drops the carriage return of a CRLF file, so that it does not end up in a name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        char* end = nullptr;
        // Reset so that an overflowing row is caught through errno rather than taken as the
        // clamped LONG_MAX.
        errno = 0;
        const long row = strtol(line.c_str() + start, &end, 10);
        // The digits must be followed by the end of the line or a blank, so "12x" is refused
        // rather than read as row 12 named "x".
        const bool blankAfter = *end == '\0' || *end == ' ' || *end == '\t';
        // strtol accepts a sign, so "+5" and "-0" are refused here explicitly; `end` at the start
        // means that no digits were read. On refusal the bookmarks parsed so far stay in
        // *bookmarks.
        if (end == line.c_str() + start || errno || row < 0 || row > kPassageLastRow ||
            !blankAfter || line[start] == '+' || line[start] == '-') {
            *reason = std::string(kBookmarksFile) + ":" + std::to_string(number) + ": not a row";
            return false;
        }
        // Only the blanks before the name are stripped; blanks after it stay part of the name.
        std::string name = end;
        const size_t first = name.find_first_not_of(" \t");
        name = first == std::string::npos ? "" : name.substr(first);
        WorkbenchBookmark bookmark = {(int)row, name};
        // Inserting at the lower bound keeps the list in ascending rows as it is built, whatever
        // the order of the file's lines.
        auto at = std::lower_bound(
            bookmarks->begin(), bookmarks->end(), bookmark,
            [](const WorkbenchBookmark& a, const WorkbenchBookmark& b) { return a.row < b.row; });
        if (at != bookmarks->end() && at->row == row)
            *at = bookmark; // the last line of a row holds
        else
            bookmarks->insert(at, bookmark);
    }
    return true;
}

std::string Markers_Text(const std::vector<WorkbenchBookmark>& bookmarks) {
    // A comment line, which Markers_Parse skips when the text is read back.
    std::string text = "# bookmarks of the track editor: a row and a name a line\n";
    for (const WorkbenchBookmark& b : bookmarks)
        text += std::to_string(b.row) + (b.name.empty() ? "" : " " + b.name) + "\n";
    return text;
}

static std::string _Markers_Path(const Workbench* wb) {
    return wb->scoreDir + "/" + kBookmarksFile;
}

void Markers_Read(Workbench* wb) {
    wb->bookmarks.clear();
    // Without a score folder there is no file, so the bookmarks stay empty.
    if (wb->scoreDir.empty()) return;
    std::ifstream in(_Markers_Path(wb), std::ios::binary);
    // A file that is not there is no failure; it simply means there are no bookmarks.
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    // The bookmarks before the bad line are already in wb->bookmarks and are kept.
    if (!Markers_Parse(text, &wb->bookmarks, &reason)) Workbench_Refuse(wb, reason);
}

// The bookmarks written whole; on a failure the ones in memory go back.
static void _Markers_Write(Workbench* wb, const std::vector<WorkbenchBookmark>& bookmarks,
                           const std::string& done) {
    // Without a score folder the bookmarks live only in memory, and the change is still reported
    // as done.
    if (wb->scoreDir.empty()) {
        wb->bookmarks = bookmarks;
        Workbench_Note(wb, done, kStatusDoneColor);
        return;
    }
    const std::string text = Markers_Text(bookmarks);
    char reason[256];
    if (!File_WriteWhole(_Markers_Path(wb).c_str(), text.data(), text.size(), reason,
                         sizeof reason)) {
        Workbench_Refuse(wb, std::string("bookmarks not written: ") + reason);
        return;
    }
    // wb->bookmarks is replaced only after the write succeeds.
    wb->bookmarks = bookmarks;
    Workbench_Note(wb, done, kStatusDoneColor);
}

void Markers_SetBookmark(Workbench* wb, int row, const std::string& name) {
    // Works on a copy, so that a refused write leaves wb->bookmarks as it was.
    std::vector<WorkbenchBookmark> bookmarks = wb->bookmarks;
    bookmarks.erase(std::remove_if(bookmarks.begin(), bookmarks.end(),
                                   [row](const WorkbenchBookmark& b) { return b.row == row; }),
                    bookmarks.end());
    // Any old bookmark on this row was removed first, so the row ends up with exactly one
    // bookmark: setting a bookmark on a marked row renames it.
    bookmarks.push_back({row, name});
    std::stable_sort(
        bookmarks.begin(), bookmarks.end(),
        [](const WorkbenchBookmark& a, const WorkbenchBookmark& b) { return a.row < b.row; });
    _Markers_Write(wb, bookmarks,
                   "bookmark at row " + std::to_string(row) + (name.empty() ? "" : ": " + name));
}

void Markers_ToggleBookmark(Workbench* wb, const WorkbenchKey&) {
    const int row = Workbench_Row();
    std::vector<WorkbenchBookmark> bookmarks = wb->bookmarks;
    const auto at = std::find_if(bookmarks.begin(), bookmarks.end(),
                                 [row](const WorkbenchBookmark& b) { return b.row == row; });
    // An unmarked row gets an unnamed bookmark; a marked row loses its bookmark.
    if (at == bookmarks.end()) {
        Markers_SetBookmark(wb, row, "");
        return;
    }
    bookmarks.erase(at);
    _Markers_Write(wb, bookmarks, "bookmark at row " + std::to_string(row) + " cleared");
}

static void _Markers_Step(Workbench* wb, int step) {
    const int row = Workbench_Row();
    // The markers are rebuilt on each step, so a change to the tracks or the bookmarks counts at
    // once.
    const std::vector<Marker> markers = Markers_All(wb);
    const Marker* target = nullptr;
    // The markers are in ascending rows. Forward takes the first marker after the row and stops;
    // backward keeps overwriting, so it ends on the last marker before the row. For example, from
    // row 100 with markers on 96, 100 and 112, forward goes to 112 and backward to 96.
    for (const Marker& m : markers) {
        if (step > 0 && m.row > row) {
            target = &m;
            break;
        }
        if (step < 0 && m.row < row) target = &m;
    }
    if (!target) {
        Workbench_Refuse(wb, step > 0 ? "no marker after this row" : "no marker before this row");
        return;
    }
    Workbench_MoveTo(wb, target->row);
    Workbench_Note(wb, "row " + std::to_string(target->row) + ": " + target->name,
                   kStatusDoneColor);
}

void Markers_Next(Workbench* wb, const WorkbenchKey&) {
    _Markers_Step(wb, 1);
}

void Markers_Previous(Workbench* wb, const WorkbenchKey&) {
    _Markers_Step(wb, -1);
}
