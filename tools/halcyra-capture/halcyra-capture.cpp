// halcyra-capture: the show's frames at chosen rows, as PNG files.
//
//   halcyra-capture [--size WxH] [--out DIR] ROW...
//   halcyra-capture [--size WxH] --sheet COLSxROWS --out FILE.png ROW...
//
// Runs the show's own Demo::Init and Demo::Draw in a window of the given
// size (640 x 480 by default; under Xvfb when there is no display) without
// playing the music, with the sync row set to each ROW (fractional rows
// allowed), and writes DIR/row_NNNN.NN.png for each. Run it from the build
// directory, where the show finds its assets. With --sheet the frames are
// laid out as tiles of one contact sheet, left to right, top to bottom. No
// time passes between frames: the traffic stands still and the blips are
// shown at a fixed size.
#include "demo.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-gl.h"

#include <GL/freeglut.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static double captureSeconds_ = 0.0;
static double _Capture_Clock() {
    return captureSeconds_;
}

static bool _Capture_WritePNG(const std::string& path, int width, int height) {
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGBA;
    // GL reads bottom row first: a negative stride writes it top row first.
    const int stride = -width * 4;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), stride, nullptr) != 0;
}

int main(int argc, char** argv) {
    int width = 640, height = 480;
    int columns = 0, lines = 0;
    std::string dir = ".";
    std::vector<double> rows;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                fprintf(stderr, "halcyra-capture: --size takes WxH\n");
                return 2;
            }
        } else if (strcmp(argv[i], "--sheet") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &columns, &lines) != 2 || columns <= 0 || lines <= 0) {
                fprintf(stderr, "halcyra-capture: --sheet takes COLSxROWS\n");
                return 2;
            }
        } else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (strcmp(argv[i], "--help") == 0) {
            printf("usage: halcyra-capture [--size WxH] [--out DIR] ROW...\n");
            return 0;
        } else {
            char* end = nullptr;
            const double row = strtod(argv[i], &end);
            if (*end) {
                fprintf(stderr, "halcyra-capture: not a row: %s\n", argv[i]);
                return 2;
            }
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        fprintf(stderr, "usage: halcyra-capture [--size WxH] [--out DIR] ROW...\n");
        return 2;
    }

    int glutArgc = 1;
    char name[] = "halcyra-capture";
    char* glutArgv[] = {name, nullptr};
    glutInit(&glutArgc, glutArgv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    const bool sheet = columns > 0;
    const int tileWidth = width, tileHeight = height;
    if (sheet) {
        width *= columns;
        height *= lines;
    }
    glutInitWindowSize(width, height);
    glutCreateWindow("halcyra-capture");
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);

    ruvo_InitOrthoProjection();
    Rocket_SetClock(_Capture_Clock);
    demo.Init();
    const double rowsPerSecond = 140.0 / 60.0 * 4.0;
    int failures = 0;
    if (sheet) {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }
    for (size_t n = 0; n < rows.size(); n++) {
        const double row = rows[n];
        captureSeconds_ = row / rowsPerSecond;
        Rocket_UpdateRow();
        demo.blipSize = 4;
        if (sheet) {
            if ((int)n >= columns * lines) break;
            // Tiles fill the sheet from its top left corner; a 2-pixel gap parts them.
            const int x = (int)n % columns * tileWidth;
            const int y = height - ((int)n / columns + 1) * tileHeight;
            glViewport(x, y, tileWidth - 2, tileHeight - 2);
            glScissor(x, y, tileWidth - 2, tileHeight - 2);
            demo.Draw();
            continue;
        }
        demo.Draw();
        char file[64];
        snprintf(file, sizeof file, "/row_%07.2f.png", row);
        const std::string path = dir + file;
        if (_Capture_WritePNG(path, width, height)) {
            printf("%s\n", path.c_str());
        } else {
            fprintf(stderr, "halcyra-capture: cannot write %s\n", path.c_str());
            failures++;
        }
    }
    if (sheet) {
        glDisable(GL_SCISSOR_TEST);
        if (!_Capture_WritePNG(dir, width, height)) {
            fprintf(stderr, "halcyra-capture: cannot write %s\n", dir.c_str());
            return 1;
        }
        printf("%s\n", dir.c_str());
    }
    return failures ? 1 : 0;
}
