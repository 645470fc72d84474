// shipview: draws the racing ship from a few sides into one PNG, to look at
// the model and its livery outside the show.
//
//   shipview SHIP.fbx LIVERY.png OUT.png [sheet|close|top]
//
// Loads both the way the show does, through the engine: the model with the
// FBX importer (ruvo_LoadFBX), the livery with the image loader
// (ruvo_LoadImage, the checkerboard when it cannot be read), and draws the
// engine's scene and meshes with the engine's own drawing calls, so what it
// shows is what the show draws. The sheet: the shape lit and untextured
// (side, top, front three quarters); the livery as the city scene draws the
// ship, the whole model scene textured and unlit (side, top, front three
// quarters, rear three quarters, front); the wireframe as the show draws it,
// the mesh of the "ship" node under the show's default camera. "close": both
// three-quarter views, the shape and the wireframe, larger. "top": the
// livery from above, nose to the left. Draws offscreen: no display needed.
#include "ruvo/pc-offscreen.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-pngwrite.h"
#include "ruvo/ruvo-scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

int cellW_ = 400, cellH_ = 300, cols_ = 3, rows_ = 3; // the sheet's grid

// The model as the show holds it: the whole scene (drawn in the city) and the
// mesh of its "ship" node (the wireframe), with the box the scene fills in
// its own coordinates.
struct Ship {
    Scene* scene;
    Mesh* wire;
    Image* livery;
    float min[3], max[3];
    long triangles;
};

std::string problem_; // the first assertion raised while loading

bool _View_CatchAssert(const char*, unsigned, const char* message, void*) {
    if (problem_.empty()) problem_ = std::string(message, strcspn(message, "\n"));
    return true;
}

// Grows the box by every corner the node's mesh draws, placed by the node's
// model matrix, and counts its triangles; then the node's children.
void _View_Measure(Ship& ship, Node* node) {
    const Mesh* mesh = node->mesh;
    float m[16];
    if (mesh && Scene_GetNodeModelMatrix(ship.scene, node, m)) {
        ship.triangles += mesh->indexCount / 3;
        for (int32_t k = 0; k < mesh->indexCount; k++) {
            const uint16_t slot = mesh->indices[k];
            if (slot >= mesh->vertexCount) continue;
            const float* p = mesh->positions + 3 * slot;
            for (int axis = 0; axis < 3; axis++) {
                const float v =
                    m[axis] * p[0] + m[4 + axis] * p[1] + m[8 + axis] * p[2] + m[12 + axis];
                ship.min[axis] = std::fmin(ship.min[axis], v);
                ship.max[axis] = std::fmax(ship.max[axis], v);
            }
        }
    }
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); i++)
        _View_Measure(ship, DynamicArray_GetNode(node->children, i));
}

// The loaders talk on standard output: progress lines, and an assertion's
// console text even when it is answered here. The tool's own output there is
// its one summary line, so theirs goes nowhere while they run.
int _View_QuietStdout() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
    return saved;
}

void _View_RestoreStdout(int saved) {
    std::fflush(stdout);
    if (saved < 0) return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// The model and its livery, or false with the reason on standard error.
bool _View_LoadShip(const char* modelPath, const char* liveryPath, Ship* ship) {
    *ship = Ship{nullptr, nullptr, nullptr, {1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}, 0};
    const int stdoutCopy = _View_QuietStdout();
    Assert_SetHandler(_View_CatchAssert, nullptr);
    ship->livery = ruvo_LoadImage(liveryPath, 0);
    if (ship->livery->fallback)
        std::fprintf(stderr, "shipview: %s: %s; the ship wears the checkerboard\n", liveryPath,
                     problem_.empty() ? "cannot be decoded" : problem_.c_str());
    problem_.clear();
    ship->scene = ruvo_LoadFBX(modelPath);
    Assert_SetHandler(nullptr, nullptr);
    _View_RestoreStdout(stdoutCopy);
    if (!ship->scene) {
        std::fprintf(stderr, "shipview: %s\n",
                     problem_.empty() ? "the FBX reader does not accept the model"
                                      : problem_.c_str());
        return false;
    }
    // Without a "ship" node the show does not start; a "ship" node without a
    // mesh of its own (a model split by material) leaves its wireframe empty.
    Node* node = Scene_GetNode(ship->scene, "ship");
    if (!node) {
        std::fprintf(stderr, "shipview: %s has no node named \"ship\"\n", modelPath);
        return false;
    }
    ship->wire = node->mesh;
    if (!ship->wire)
        std::fprintf(stderr, "shipview: the \"ship\" node of %s has no mesh: no wireframe\n",
                     modelPath);
    if (ship->scene->rootNode) _View_Measure(*ship, ship->scene->rootNode);
    if (ship->triangles == 0) {
        std::fprintf(stderr, "shipview: %s has no triangles to draw\n", modelPath);
        return false;
    }
    return true;
}

enum Style { Style_Shape, Style_Livery, Style_ShowWire };

struct View {
    float yaw, pitch; // degrees; yaw 0 looks at the ship's left side
    bool ortho;
};

// The show's wireframe scene: its default camera at (0, 0, 1) looking at
// the origin, 90 degrees, the ship's mesh 102 units away at a fifth of its
// size, turned by the yaw.
void _View_DrawWire(const Ship& ship, View view, float aspect) {
    gluPerspective(90, aspect, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
    glTranslatef(-26.4f, 0, -102);
    glRotatef(view.yaw, 0, 1, 0);
    glScalef(0.2f, 0.2f, 0.2f);
    glColor3f(1, 1, 1);
    if (!ship.wire) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    Mesh_DrawLines(ship.wire);
    glDisable(GL_DEPTH_TEST);
}

// The shape under one light, untextured: the scene drawn with its materials'
// textures taken away for the while.
void _View_DrawShape(const Ship& ship) {
    const GLfloat direction[] = {-0.4f, 0.8f, -0.45f, 0};
    const GLfloat ambient[] = {0.25f, 0.25f, 0.28f, 1}, diffuse[] = {0.8f, 0.8f, 0.78f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, direction); // fixed to the model, whatever the view
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE); // the importer's unit scale shrinks the normals too
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glColor3f(0.85f, 0.85f, 0.85f);
    Scene_SetAllMaterialTextures(ship.scene, nullptr);
    Scene_Draw(ship.scene);
    Scene_SetAllMaterialTextures(ship.scene, ship.livery);
    glDisable(GL_CULL_FACE);
    glDisable(GL_NORMALIZE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
}

void _View_Draw(const Ship& ship, int col, int row, View view, Style style) {
    const int x = col * cellW_, y = (rows_ - 1 - row) * cellH_;
    glViewport(x, y, cellW_, cellH_);
    glScissor(x, y, cellW_, cellH_);
    glEnable(GL_SCISSOR_TEST);
    if (style == Style_ShowWire)
        glClearColor(0.02f, 0.02f, 0.05f, 1);
    else
        glClearColor(0.45f, 0.5f, 0.55f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float aspect = static_cast<float>(cellW_) / cellH_;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (style == Style_ShowWire) {
        _View_DrawWire(ship, view, aspect);
        return;
    }

    float centre[3], diagonal = 0;
    for (int k = 0; k < 3; k++) {
        centre[k] = (ship.min[k] + ship.max[k]) / 2;
        diagonal += (ship.max[k] - ship.min[k]) * (ship.max[k] - ship.min[k]);
    }
    const float radius = 0.36f * std::sqrt(diagonal);
    if (view.ortho)
        glOrtho(-radius * aspect, radius * aspect, -radius, radius, radius, 6 * radius);
    else
        gluPerspective(32, aspect, radius, 8 * radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float distance = view.ortho ? 3 * radius : 3.4f * radius;
    const float yaw = view.yaw * 3.14159265f / 180, pitch = view.pitch * 3.14159265f / 180;
    const float cx = centre[0], cy = centre[1], cz = centre[2];
    const float ex = cx - distance * std::cos(pitch) * std::cos(yaw);
    const float ez = cz + distance * std::cos(pitch) * std::sin(yaw);
    const float ey = cy + distance * std::sin(pitch);
    if (std::fabs(view.pitch) > 89)
        gluLookAt(cx, ey, cz, cx, cy, cz, 1, 0, 0);
    else
        gluLookAt(ex, ey, ez, cx, cy, cz, 0, 1, 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (style == Style_Shape) {
        _View_DrawShape(ship);
    } else {
        // As the city scene draws the ship: white, unlit, back faces too.
        glColor3f(1, 1, 1);
        Scene_Draw(ship.scene);
    }
    glDisable(GL_DEPTH_TEST);
}

bool _View_WritePNG(const char* path, int width, int height, char* reason, size_t reasonSize) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return PNG_WriteFile(path, pixels.data(), width, height, 4, PNGRows_BottomFirst, reason,
                         reasonSize);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 5 ? argv[4] : "sheet";
    if ((argc != 4 && argc != 5) || (mode != "sheet" && mode != "close" && mode != "top")) {
        std::fprintf(stderr, "usage: shipview SHIP.fbx LIVERY.png OUT.png [sheet|close|top]\n");
        return 2;
    }
    if (mode == "close") cellW_ = 600, cellH_ = 450, cols_ = 2, rows_ = 2;
    if (mode == "top") cellW_ = 1200, cellH_ = 600, cols_ = 1, rows_ = 1;
    const int width = cellW_ * cols_, height = cellH_ * rows_;
    const char* problem = nullptr;
    if (!Offscreen_CreateContext(&problem)) {
        std::fprintf(stderr, "shipview: no offscreen GL: %s\n", problem);
        return 1;
    }
    if (!Offscreen_CreateFramebuffer(width, height)) {
        std::fprintf(stderr, "shipview: no %d x %d framebuffer\n", width, height);
        return 1;
    }
    // Static: the ship lives to the end of the run, reachable as the show's
    // scene is from its globals (the leak check at exit expects it).
    static Ship ship;
    if (!_View_LoadShip(argv[1], argv[2], &ship)) return 1;
    Scene_SetAllMaterialTextures(ship.scene, ship.livery);

    const View side{0, 0, true}, top{0, 90, true}, front34{-35, 22, false}, rear34{145, 20, false},
        front{-90, 6, false}, turned{35, 0, false};
    if (mode == "top") {
        _View_Draw(ship, 0, 0, top, Style_Livery);
    } else if (mode == "close") {
        _View_Draw(ship, 0, 0, front34, Style_Livery);
        _View_Draw(ship, 1, 0, rear34, Style_Livery);
        _View_Draw(ship, 0, 1, front34, Style_Shape);
        _View_Draw(ship, 1, 1, turned, Style_ShowWire);
    } else {
        _View_Draw(ship, 0, 0, side, Style_Shape);
        _View_Draw(ship, 1, 0, top, Style_Shape);
        _View_Draw(ship, 2, 0, front34, Style_Shape);
        _View_Draw(ship, 0, 1, side, Style_Livery);
        _View_Draw(ship, 1, 1, top, Style_Livery);
        _View_Draw(ship, 2, 1, front34, Style_Livery);
        _View_Draw(ship, 0, 2, rear34, Style_Livery);
        _View_Draw(ship, 1, 2, front, Style_Livery);
        _View_Draw(ship, 2, 2, turned, Style_ShowWire);
    }
    glFinish();
    char reason[4200];
    if (!_View_WritePNG(argv[3], width, height, reason, sizeof reason)) {
        std::fprintf(stderr, "shipview: %s\n", reason);
        return 1;
    }
    std::printf("shipview: %ld triangles drawn into %s\n", ship.triangles, argv[3]);
    return 0;
}
