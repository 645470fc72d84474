// export: tracks written out as C++ source, a declarations file and an
// implementation file, to be compiled into a player build (SYNC_PLAYER).
//
// An export is one start_save_sync, one save_sync per track and one
// end_save_sync, all with the same two paths. start_save_sync creates or
// empties both files; each call opens, appends and closes, so nothing is held
// between calls. For each track, with its identifier made from the name by
// turning every ":" into "_" ("cube:rseed" gives cube_rseed):
//
//   declarations:   extern sync_track* cube_rseed;
//   implementation: static track_key cube_rseed_keys[] = {{ 0, 11.000000, KEY_STEP}, ... };
//                   static sync_track cube_rseed_array = { "cube:rseed", cube_rseed_keys,2};
//                   sync_track* cube_rseed = &cube_rseed_array;
//
// Values are printed with six decimals and a point, whatever the process
// locale; the same tracks always give the same bytes. Both files end with
// "#endif\n // SYNC_PLAYER" and no final line end.
//
// Failure: a declarations file that cannot be created prints "Cannot write
// tracks: No such directory/file <path>" to standard output; any other file
// that cannot be opened is reported with perror("Error opening file"). Either
// way that call writes nothing more. Write errors are not detected.
#pragma once

#include "rocket/track.h"

void start_save_sync(const char* header_name, const char* cpp_name);
void save_sync(const sync_track* t, const char* header_name, const char* cpp_name);
void end_save_sync(const char* header_name, const char* cpp_name);

// "KEY_STEP", "KEY_LINEAR", "KEY_SMOOTH" or "KEY_RAMP"; "" for any other value.
const char* key_type_to_string(key_type type);
