// ruvo-pngwrite: PNG files written through libpng's simplified interface.
#include "ruvo/ruvo-pngwrite.h"

#include "ruvo/ruvo-file.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <cstdio>

bool PNG_WriteFile(const char* path, const uint8_t* pixels, int width, int height, int channels,
                   PNGRowOrder order, char* reason, size_t reasonSize) {
    static const png_uint_32 kFormats[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                            PNG_FORMAT_RGBA};
    if (!path || !pixels || width < 1 || height < 1 || channels < 1 || channels > 4 ||
        width > INT_MAX / channels) { // the row stride must fit an int
        if (reason && reasonSize > 0)
            snprintf(reason, reasonSize, "cannot write %s: not a picture of 1 x 1 or more",
                     path ? path : "(no path)");
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = kFormats[channels];
    // A negative stride makes libpng start from the last row in memory.
    const int stride = order == PNGRows_BottomFirst ? -width * channels : width * channels;
    FileWrite write;
    if (!File_Open(&write, path, reason, reasonSize)) return false;
    if (!png_image_write_to_stdio(&image, write.file, 0, pixels, stride, nullptr)) {
        // A failed write leaves the stream's error for the commit to report.
        if (!ferror(write.file)) {
            if (reason && reasonSize > 0)
                snprintf(reason, reasonSize, "cannot write %s: %s", path, image.message);
            png_image_free(&image);
            File_Discard(&write);
            return false;
        }
        png_image_free(&image);
    }
    return File_Commit(&write, reason, reasonSize);
}
