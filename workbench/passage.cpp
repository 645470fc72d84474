// passage: operations on passages of tracks' keys (see passage.h).
#include "passage.h"

#include <algorithm>
#include <cmath>

// Both ends are included.
static bool _Passage_Within(PassageRows rows, int row) {
    return row >= rows.first && row <= rows.last;
}

// Keys from two lists whose rows do not meet, in ascending rows.
static PassageKeys _Passage_Merge(PassageKeys a, const PassageKeys& b) {
    // The two lists share no rows, so an unstable sort by row alone gives a single order.
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end(),
              [](const track_key& x, const track_key& y) { return x.row < y.row; });
    return a;
}

// The row is taken as a long so that `at + r` or `row + count` can be checked before it is
// narrowed to int.
static bool _Passage_RowFits(long row, std::string* reason) {
    if (row < 0) {
        *reason = "keys would move before row 0";
        return false;
    }
    if (row > kPassageLastRow) {
        *reason = "keys would move past row " + std::to_string(kPassageLastRow);
        return false;
    }
    return true;
}

PassageKeys Passage_Copy(const PassageKeys& keys, PassageRows rows) {
    PassageKeys clip;
    for (const track_key& k : keys)
        if (_Passage_Within(rows, k.row)) clip.push_back({k.row - rows.first, k.value, k.type});
    return clip;
}

PassageKeys Passage_Clear(const PassageKeys& keys, PassageRows rows) {
    PassageKeys rest;
    for (const track_key& k : keys)
        if (!_Passage_Within(rows, k.row)) rest.push_back(k);
    return rest;
}

// The clip's keys from row `at` on.
static bool _Passage_Place(const PassageKeys& clip, long at, PassageKeys* placed,
                           std::string* reason) {
    placed->clear();
    for (const track_key& k : clip) {
        // For example, with at = 100 a clip key at relative row 4 lands on row 104.
        const long row = at + k.row;
        if (!_Passage_RowFits(row, reason)) return false;
        placed->push_back({(int)row, k.value, k.type});
    }
    return true;
}

bool Passage_Paste(const PassageKeys& keys, const PassageKeys& clip, int length, int at,
                   PassageKeys* out, std::string* reason) {
    PassageKeys placed;
    // Both ends of the pasted span are checked, as well as every placed key, before anything is
    // cleared.
    if (!_Passage_RowFits(at, reason) || !_Passage_RowFits((long)at + length - 1, reason) ||
        !_Passage_Place(clip, at, &placed, reason))
        return false;
    *out = _Passage_Merge(Passage_Clear(keys, {at, at + length - 1}), placed);
    return true;
}

bool Passage_Move(const PassageKeys& keys, PassageRows rows, int by, PassageKeys* out,
                  std::string* reason) {
    PassageKeys placed;
    // The moved keys are placed first, so a move that would push any key out of range is refused
    // before any key is removed.
    if (!_Passage_Place(Passage_Copy(keys, rows), (long)rows.first + by, &placed, reason))
        return false;
    // The landing span, clipped to the valid rows. For example, rows 10..19 moved by 5 clear
    // 10..19 and then 15..24, and the moved keys land on 15..24.
    const long first = std::max(0L, (long)rows.first + by);
    const long last = std::min((long)kPassageLastRow, (long)rows.last + by);
    PassageKeys rest = Passage_Clear(keys, rows);
    // The clipped span is empty only when no key was moved, since _Passage_Place would have
    // refused the move otherwise.
    if (first <= last) rest = Passage_Clear(rest, {(int)first, (int)last});
    *out = _Passage_Merge(rest, placed);
    return true;
}

bool Passage_InsertRows(const PassageKeys& keys, int at, int count, PassageKeys* out,
                        std::string* reason) {
    if (!_Passage_RowFits(at, reason)) return false;
    PassageKeys moved;
    for (const track_key& k : keys) {
        if (k.row < at) {
            moved.push_back(k);
            continue;
        }
        // Removed rows take their keys with them.
        if (count < 0 && k.row < (long)at - count) continue;
        const long row = (long)k.row + count;
        // Inserting rows near kPassageLastRow refuses the whole operation if any key would be
        // pushed past it.
        if (!_Passage_RowFits(row, reason)) return false;
        moved.push_back({(int)row, k.value, k.type});
    }
    *out = moved;
    return true;
}

bool Passage_Stretch(const PassageKeys& keys, PassageRows rows, int length, PassageKeys* out,
                     std::string* reason) {
    if (length < 1) {
        *reason = "a passage is at least one row long";
        return false;
    }
    const int old = Passage_Length(rows);
    PassageKeys placed;
    long lastLanding = rows.first;
    for (const track_key& k : Passage_Copy(keys, rows)) {
        // k.row is relative because it comes from Passage_Copy. For example, rows 10..13 (an old
        // length of 4) stretched to 8 send r = 1 to row 12 and r = 3 to row 16. Squeezed to 2,
        // lround rounds halves away from zero, so r = 1 lands on 11 and r = 3 on 12.
        const long row = rows.first + std::lround((double)k.row * length / old);
        if (!_Passage_RowFits(row, reason)) return false;
        // The keys come in ascending relative rows, so their landing rows never go down and a
        // collision can only be with the previous key.
        if (!placed.empty() && placed.back().row == row) {
            *reason = "two keys would land on row " + std::to_string(row);
            return false;
        }
        placed.push_back({(int)row, k.value, k.type});
        lastLanding = row;
    }
    // The old rows are cleared, and then the new span up to the last landing row, so that the
    // stretched keys replace what was there.
    const long last =
        std::max(lastLanding, std::min((long)kPassageLastRow, (long)rows.first + length - 1));
    *out =
        _Passage_Merge(Passage_Clear(Passage_Clear(keys, rows), {rows.first, (int)last}), placed);
    return true;
}

// Each key's value on the rows through f; refused when one leaves the finite floats.
template <typename F>
static bool _Passage_Values(const PassageKeys& keys, PassageRows rows, F f, PassageKeys* out,
                            std::string* reason) {
    // Keys outside the rows are copied unchanged, and no key's row changes, so the order is kept.
    PassageKeys changed = keys;
    for (track_key& k : changed) {
        if (!_Passage_Within(rows, k.row)) continue;
        const float value = f(k.value);
        // Catches a value that overflows to infinity or becomes NaN, for example a large bias or
        // scale.
        if (!std::isfinite(value)) {
            *reason = "the value at row " + std::to_string(k.row) + " would not be a finite number";
            return false;
        }
        k.value = value;
    }
    *out = changed;
    return true;
}

bool Passage_Bias(const PassageKeys& keys, PassageRows rows, float step, PassageKeys* out,
                  std::string* reason) {
    return _Passage_Values(
        keys, rows, [step](float v) { return v + step; }, out, reason);
}

bool Passage_Scale(const PassageKeys& keys, PassageRows rows, float factor, float about,
                   PassageKeys* out, std::string* reason) {
    return _Passage_Values(
        keys, rows, [factor, about](float v) { return about + (v - about) * factor; }, out, reason);
}

PassageClip Passage_CopyTracks(const std::vector<PassageKeys>& tracks, PassageRows rows) {
    PassageClip clip;
    clip.length = Passage_Length(rows);
    for (const PassageKeys& keys : tracks) clip.tracks.push_back(Passage_Copy(keys, rows));
    return clip;
}
