// shipview: draws the racing ship from a few sides into one PNG, to look at
// the model and its livery outside the show.
//
//   shipview SHIP.fbx LIVERY.png OUT.png [sheet|close|top]
//
// Reads the mesh straight from the file's records (tools/shipgen/fbx_records.h)
// and the livery through the engine's PNG and image loaders, and draws them
// with OpenGL 1.x the way the show does. The sheet: the shape lit and
// untextured (side, top, front three quarters); the livery unlit with the
// file's texture coordinates as the engine takes them (side, top, front
// three quarters, rear three quarters, front); the wireframe as the show draws it, one line
// loop per triangle seen by its default camera. "close": both three-quarter
// views, the shape and the wireframe, larger. "top": the livery from above,
// nose to the left. Needs a display (Xvfb will do).
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-png.h"
#include "tools/shipgen/fbx_records.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int cellW_ = 400, cellH_ = 300, cols_ = 3, rows_ = 3; // the sheet's grid

struct Corner {
    float p[3], n[3], uv[2];
};

std::vector<Corner> triangles_; // three corners per triangle
float min_[3] = {1e9f, 1e9f, 1e9f}, max_[3] = {-1e9f, -1e9f, -1e9f};

bool _View_ReadFile(const char* path, std::vector<uint8_t>* data) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data->insert(data->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

const FbxRecordValue* _View_Array(const FbxRecord* parent, const char* name) {
    const FbxRecord* r = parent ? FbxRecord_Find(*parent, name) : nullptr;
    return r && !r->values.empty() ? &r->values[0] : nullptr;
}

bool _View_LoadShip(const char* path) {
    std::vector<uint8_t> data;
    if (!_View_ReadFile(path, &data)) return false;
    FbxRecordFile file = FbxRecords_Parse(data);
    if (!file.error.empty()) {
        std::fprintf(stderr, "shipview: %s: %s\n", path, file.error.c_str());
        return false;
    }
    const FbxRecord* objects = FbxRecord_Find(file.root, "Objects");
    const FbxRecord* geometry = objects ? FbxRecord_Find(*objects, "Geometry") : nullptr;
    if (!geometry) return false;
    const FbxRecordValue* vertices = _View_Array(geometry, "Vertices");
    const FbxRecordValue* polygons = _View_Array(geometry, "PolygonVertexIndex");
    const FbxRecordValue* normals =
        _View_Array(FbxRecord_Find(*geometry, "LayerElementNormal"), "Normals");
    const FbxRecord* uvLayer = FbxRecord_Find(*geometry, "LayerElementUV");
    const FbxRecordValue* uvs = _View_Array(uvLayer, "UV");
    const FbxRecordValue* uvIndex = _View_Array(uvLayer, "UVIndex");
    if (!vertices || !polygons || !normals || !uvs || !uvIndex) return false;
    const std::vector<double>& v = vertices->numbers;
    std::vector<Corner> polygon;
    for (size_t c = 0; c < polygons->numbers.size(); c++) {
        int index = static_cast<int>(polygons->numbers[c]);
        bool last = index < 0;
        if (last) index = -index - 1;
        Corner corner;
        int t = static_cast<int>(uvIndex->numbers[c]);
        for (int k = 0; k < 3; k++) {
            corner.p[k] = static_cast<float>(v[3 * index + k]);
            corner.n[k] = static_cast<float>(normals->numbers[3 * c + k]);
            min_[k] = std::fmin(min_[k], corner.p[k]);
            max_[k] = std::fmax(max_[k], corner.p[k]);
        }
        // FBX texture coordinates are GL's: v = 0 on the picture's bottom row,
        // which the engine's textures hold first.
        corner.uv[0] = static_cast<float>(uvs->numbers[2 * t]);
        corner.uv[1] = static_cast<float>(uvs->numbers[2 * t + 1]);
        polygon.push_back(corner);
        if (last) {
            for (size_t k = 1; k + 1 < polygon.size(); k++)
                triangles_.insert(triangles_.end(), {polygon[0], polygon[k], polygon[k + 1]});
            polygon.clear();
        }
    }
    return true;
}

// The livery through the engine's own loader, as the show loads it (rows
// bottom first, nearest filtering, clamped); 0 when the file is unreadable.
GLuint _View_LoadTexture(const char* path) {
    FILE* f = std::fopen(path, "rb"); // the loader asks on the console about missing files
    if (!f) return 0;
    std::fclose(f);
    PNGFile* png = PNG_ReadFile(path);
    if (!png) return 0;
    return Image_LoadPNG(png, 0)->textureName;
}

enum Style { Style_Shape, Style_Livery, Style_ShowWire };

struct View {
    float yaw, pitch; // degrees; yaw 0 looks at the ship's left side
    bool ortho;
};

void _View_Draw(int col, int row, View view, Style style, GLuint texture) {
    int x = col * cellW_, y = (rows_ - 1 - row) * cellH_;
    glViewport(x, y, cellW_, cellH_);
    glScissor(x, y, cellW_, cellH_);
    glEnable(GL_SCISSOR_TEST);
    if (style == Style_ShowWire)
        glClearColor(0.02f, 0.02f, 0.05f, 1);
    else
        glClearColor(0.45f, 0.5f, 0.55f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    float cx = (min_[0] + max_[0]) / 2, cy = (min_[1] + max_[1]) / 2, cz = (min_[2] + max_[2]) / 2;
    float radius = 0.36f * std::sqrt((max_[0] - min_[0]) * (max_[0] - min_[0]) +
                                     (max_[1] - min_[1]) * (max_[1] - min_[1]) +
                                     (max_[2] - min_[2]) * (max_[2] - min_[2]));
    float aspect = static_cast<float>(cellW_) / cellH_;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (style == Style_ShowWire) {
        // The show's wireframe scene: default camera at (0, 0, 1), 90 degrees,
        // the ship 102 units away at a fifth of its size, turned by the yaw.
        gluPerspective(90, aspect, 0.1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
        glTranslatef(-26.4f, 0, -102);
        glRotatef(view.yaw, 0, 1, 0);
        glScalef(0.2f, 0.2f, 0.2f);
        glEnable(GL_DEPTH_TEST);
        glColor3f(1, 1, 1);
        for (size_t i = 0; i < triangles_.size(); i += 3) {
            glBegin(GL_LINE_LOOP);
            for (int k = 0; k < 3; k++) glVertex3fv(triangles_[i + k].p);
            glEnd();
        }
        return;
    }
    if (view.ortho)
        glOrtho(-radius * aspect, radius * aspect, -radius, radius, 1, 6 * radius);
    else
        gluPerspective(32, aspect, radius, 8 * radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float distance = view.ortho ? 3 * radius : 3.4f * radius;
    float yaw = view.yaw * 3.14159265f / 180, pitch = view.pitch * 3.14159265f / 180;
    float ex = cx - distance * std::cos(pitch) * std::cos(yaw);
    float ez = cz + distance * std::cos(pitch) * std::sin(yaw);
    float ey = cy + distance * std::sin(pitch);
    if (std::fabs(view.pitch) > 89)
        gluLookAt(cx, ey, cz, cx, cy, cz, 1, 0, 0);
    else
        gluLookAt(ex, ey, ez, cx, cy, cz, 0, 1, 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (style == Style_Shape) {
        GLfloat direction[] = {-0.4f, 0.8f, -0.45f, 0};
        GLfloat ambient[] = {0.25f, 0.25f, 0.28f, 1}, diffuse[] = {0.8f, 0.8f, 0.78f, 1};
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(0.85f, 0.85f, 0.85f);
    } else {
        glColor3f(1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    glBegin(GL_TRIANGLES);
    for (const Corner& c : triangles_) {
        glNormal3fv(c.n);
        glTexCoord2fv(c.uv);
        glVertex3fv(c.p);
    }
    glEnd();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
}

bool _View_WritePNG(const char* path, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // GL reads the bottom row first: a negative stride writes it last.
    return png_image_write_to_file(&image, path, 0, pixels.data(), -width * 4, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc == 5 ? argv[4] : "sheet";
    if ((argc != 4 && argc != 5) || (mode != "sheet" && mode != "close" && mode != "top")) {
        std::fprintf(stderr, "usage: shipview SHIP.fbx LIVERY.png OUT.png [sheet|close|top]\n");
        return 2;
    }
    bool close = mode == "close";
    if (close) cellW_ = 600, cellH_ = 450, cols_ = 2, rows_ = 2;
    if (mode == "top") cellW_ = 1200, cellH_ = 600, cols_ = 1, rows_ = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(cellW_ * cols_, cellH_ * rows_);
    glutCreateWindow("shipview");
    if (!_View_LoadShip(argv[1])) {
        std::fprintf(stderr, "shipview: cannot read the mesh of %s\n", argv[1]);
        return 1;
    }
    GLuint texture = _View_LoadTexture(argv[2]);
    if (!texture) std::fprintf(stderr, "shipview: no livery from %s\n", argv[2]);
    const View side{0, 0, true}, top{0, 90, true}, front34{-35, 22, false}, rear34{145, 20, false},
        front{-90, 6, false}, turned{35, 0, false};
    if (mode == "top") {
        _View_Draw(0, 0, top, Style_Livery, texture);
    } else if (close) {
        _View_Draw(0, 0, front34, Style_Livery, texture);
        _View_Draw(1, 0, rear34, Style_Livery, texture);
        _View_Draw(0, 1, front34, Style_Shape, texture);
        _View_Draw(1, 1, turned, Style_ShowWire, texture);
    } else {
        _View_Draw(0, 0, side, Style_Shape, texture);
        _View_Draw(1, 0, top, Style_Shape, texture);
        _View_Draw(2, 0, front34, Style_Shape, texture);
        _View_Draw(0, 1, side, Style_Livery, texture);
        _View_Draw(1, 1, top, Style_Livery, texture);
        _View_Draw(2, 1, front34, Style_Livery, texture);
        _View_Draw(0, 2, rear34, Style_Livery, texture);
        _View_Draw(1, 2, front, Style_Livery, texture);
        _View_Draw(2, 2, turned, Style_ShowWire, texture);
    }
    glFinish();
    if (!_View_WritePNG(argv[3], cellW_ * cols_, cellH_ * rows_)) {
        std::fprintf(stderr, "shipview: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("shipview: %zu triangles drawn into %s\n", triangles_.size() / 3, argv[3]);
    return 0;
}
