// ruvo-pngwrite: PNG files written through libpng's simplified interface.
#include "ruvo/ruvo-pngwrite.h"

#include <png.h>

#include <climits>

bool PNG_WriteFile(const char* path, const uint8_t* pixels, int width, int height, int channels,
                   PNGRowOrder order) {
    static const png_uint_32 kFormats[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                            PNG_FORMAT_RGBA};
    if (!path || !pixels || width < 1 || height < 1 || channels < 1 || channels > 4) return false;
    if (width > INT_MAX / channels) return false; // the row stride must fit an int
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = kFormats[channels];
    // A negative stride makes libpng start from the last row in memory.
    const int stride = order == PNGRows_BottomFirst ? -width * channels : width * channels;
    // libpng releases its state and removes a file it could not finish.
    return png_image_write_to_file(&image, path, 0, pixels, stride, nullptr) != 0;
}
