// export: tracks written out as C++ source, a declarations file and an
// implementation file, to be compiled into a player build (SYNC_PLAYER).
//
// An export is one start_save_sync, one save_sync per track and one
// end_save_sync, all with the same two paths. start_save_sync creates or
// empties both files; each call opens, appends and closes. For each track:
//
//   declarations:   extern sync_track* cube_rseed;
//   implementation: static track_key cube_rseed_keys[] = {{ 0, 11.000000, KEY_STEP}, ... };
//                   static sync_track cube_rseed_array = { "cube:rseed", cube_rseed_keys,2};
//                   sync_track* cube_rseed = &cube_rseed_array;
//
// Identifier: the name with every ":" turned into "_" ("cube:rseed" gives
// cube_rseed). Where that is not a name C++ leaves to us (a byte other than a
// letter, digit or "_", a leading digit, an empty name, a leading or
// trailing "_" or a "__"), every run of other bytes and underscores becomes
// one "_", dropped at either end, and "track_" goes in front of a leading
// digit ("track" alone for nothing left). An identifier that is a keyword or
// a name rocket/track.h or <cstdint> declares, or whose identifier, key table
// or record would clash with a track saved since the last start_save_sync,
// gets "_2", "_3"... after it. Such a track's declaration ends with a comment
// giving its name. The export therefore remembers the identifiers it has
// handed out since start_save_sync; nothing else is kept between calls.
//
// The name in the record's string literal is escaped: '"', '\\' and '?'
// take a backslash, bytes outside printable ASCII are written as three-digit
// octal escapes. Values are printed with six decimals ("%f") where that text
// reads back to the very same float (as the compiler reads it: to double,
// then to float), otherwise with nine significant digits ("%.9g"), so 1e-7
// stays 1e-07 and not 0.000000. Numbers have a point whatever the process
// locale; the same tracks always give the same bytes. Both files end with
// "#endif\n // SYNC_PLAYER" and no final line end.
//
// Refusals: a track holding a value that is not finite (NaN, infinity) or a
// key type outside KEY_STEP..KEY_RAMP has no source form; save_sync writes
// nothing of it and prints "Cannot export track "<name>": key <k> (row <r>)
// has the value nan" (or the type) to standard error. check_save_sync gives
// the same verdict without writing, so a caller can check every track before
// it starts.
//
// Failure: each call returns 0, or -1 at the first thing that went wrong,
// after one line on standard error (or standard output for the first):
//   declarations not creatable at the start: "Cannot write tracks: No such
//       directory/file <path>" on standard output;
//   any other file not openable: perror("Error opening file");
//   a write or close that fails (a full disk): "Error writing file <path>:
//       <reason>".
// That call writes nothing more; what it wrote before the failure stays.
#pragma once

#include "rocket/track.h"

#include <cstddef>

int start_save_sync(const char* header_name, const char* cpp_name);
int save_sync(const sync_track* t, const char* header_name, const char* cpp_name);
int end_save_sync(const char* header_name, const char* cpp_name);

// A whole export in one call, all or nothing: every track is checked first
// (a refusal writes nothing); then the two files start_save_sync, save_sync
// for each track in order and end_save_sync would leave are made in memory
// and written as one pair through ruvo-file: both go to temporary files
// beside their targets and neither is renamed into place before both are
// complete. On any failure both targets stay as they were (an older export
// included) and no temporary file remains. 0, or -1 after one line on
// standard error: a refusal, or "cannot write <path>: <reason>".
int save_sync_all(const sync_track* tracks, size_t count, const char* header_name,
                  const char* cpp_name);

// 0 when save_sync can write the track; otherwise -1 and, in reason (when not
// null), one line without line end: track "<name>": key <k> (row <r>) ...
int check_save_sync(const sync_track* t, char* reason, size_t size);

// "KEY_STEP", "KEY_LINEAR", "KEY_SMOOTH" or "KEY_RAMP"; "" for any other value.
const char* key_type_to_string(key_type type);
