// ruvo-pngwrite: 8-bit pictures written to PNG files through libpng, the one
// PNG writer of the project (the livery generator, the capture, the ship
// viewer and the tests' pictures all go through it).
//
// Pixels come tightly packed, 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA)
// bytes each, in either row order: top row first, as pictures are usually
// held, or bottom row first, as glReadPixels returns them and as PNGFile
// texels are stored (ruvo-png). The file always holds the top row first.
//
// The file is written whole or not at all (ruvo-file): a failure leaves the
// old file at the path as it was.
//
// Failure: false for a picture below 1 x 1, a channel count other than 1 to
// 4, a null path or null pixels, or a file that cannot be written whole;
// reason (when not null) then holds one line naming the file and why, as
// "cannot write out.png: File too large". Nothing is logged.
#pragma once

#include <cstddef>
#include <cstdint>

enum PNGRowOrder {
    PNGRows_TopFirst,    // the first bytes are the picture's top-left pixel
    PNGRows_BottomFirst, // the first bytes are its bottom-left pixel (GL's order)
};

bool PNG_WriteFile(const char* path, const uint8_t* pixels, int width, int height, int channels,
                   PNGRowOrder order, char* reason = nullptr, size_t reasonSize = 0);
