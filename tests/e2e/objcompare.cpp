// objcompare A.obj B.obj: do two OBJ files hold the same model, whatever
// their units, their position and their up axis?
//
// Each model is moved to the centre of its bounding box and scaled so that
// the box's diagonal is 1. Then, for each of the 24 turns that map the axes
// onto each other, the second model is turned and compared with the first:
//   shape  the largest distance from a vertex of either model to the nearest
//          vertex of the other (a symmetric Hausdorff distance over the
//          vertices the faces use), in units of the diagonal;
//   area   the relative difference of the two surface areas.
// The turn with the smallest shape distance is reported with both figures:
//   "shape 0.000012 area 0.000003 turn 5 (x y z -> -z y x)"
// Faces of more than three corners count as fans from their first corner.
// Mirrors are not tried: a model that only matches mirrored does not match.
//
// Exit status: 0 when both figures are within the tolerance (--tolerance,
// 0.01 by default), 1 when not, 2 when a file cannot be read or the command
// line is wrong. Two files without faces match; one without faces does not.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b) {
    return Vec{a.x - b.x, a.y - b.y, a.z - b.z};
}

double Length(Vec a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

Vec Cross(Vec a, Vec b) {
    return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Model {
    std::vector<Vec> points; // the vertices faces use, each once, normalised
    double area;             // in units of the diagonal squared
    size_t triangles;
};

// An OBJ vertex reference ("7", "7/2", "7//3", "-1") as a 0-based index.
bool ObjIndex(const char* token, size_t count, size_t& index) {
    char* end = nullptr;
    long value = strtol(token, &end, 10);
    if (end == token || value == 0) return false;
    long resolved = value > 0 ? value - 1 : (long)count + value;
    if (resolved < 0 || (size_t)resolved >= count) return false;
    index = (size_t)resolved;
    return true;
}

bool ReadObj(const char* path, Model& model) {
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "objcompare: cannot open '%s'\n", path);
        return false;
    }
    std::vector<Vec> vertices;
    std::vector<size_t> corners; // three per triangle
    char line[4096];
    int lineNumber = 0;
    bool ok = true;
    while (ok && fgets(line, sizeof line, file)) {
        ++lineNumber;
        if (line[0] == 'v' && line[1] == ' ') {
            Vec v;
            if (sscanf(line + 2, "%lf %lf %lf", &v.x, &v.y, &v.z) != 3) ok = false;
            vertices.push_back(v);
        } else if (line[0] == 'f' && line[1] == ' ') {
            std::vector<size_t> face;
            for (char* token = strtok(line + 2, " \t\r\n"); token;
                 token = strtok(nullptr, " \t\r\n")) {
                size_t index;
                if (!ObjIndex(token, vertices.size(), index)) ok = false;
                face.push_back(index);
            }
            for (size_t k = 1; ok && k + 1 < face.size(); ++k)
                corners.insert(corners.end(), {face[0], face[k], face[k + 1]});
        }
        if (!ok) fprintf(stderr, "objcompare: %s:%d: cannot read the line\n", path, lineNumber);
    }
    fclose(file);
    if (!ok) return false;

    std::set<size_t> used(corners.begin(), corners.end());
    model = Model{{}, 0, corners.size() / 3};
    if (used.empty()) return true;
    Vec lo = vertices[*used.begin()], hi = lo;
    for (size_t i : used) {
        const Vec& v = vertices[i];
        lo = Vec{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = Vec{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    Vec centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    double size = Length(Sub(hi, lo));
    if (size == 0) size = 1;
    // Corners repeat the same point many times (one OBJ vertex per face
    // corner); each distinct point is kept once.
    std::set<std::vector<double>> seen;
    for (size_t i : used) {
        Vec v = Sub(vertices[i], centre);
        v = Vec{v.x / size, v.y / size, v.z / size};
        if (seen.insert({v.x, v.y, v.z}).second) model.points.push_back(v);
    }
    for (size_t t = 0; t < corners.size(); t += 3) {
        Vec a = vertices[corners[t]], b = vertices[corners[t + 1]], c = vertices[corners[t + 2]];
        model.area += Length(Cross(Sub(b, a), Sub(c, a))) / 2;
    }
    model.area /= size * size;
    return true;
}

// The 24 proper turns that map axes onto axes: a permutation of x, y, z
// with signs, of determinant +1.
struct Turn {
    int axis[3];
    double sign[3];
};

std::vector<Turn> Turns() {
    static const int kPermutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                            {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    static const double kParity[6] = {1, -1, -1, 1, 1, -1};
    std::vector<Turn> turns;
    for (int p = 0; p < 6; ++p)
        for (int s = 0; s < 8; ++s) {
            Turn t;
            double product = kParity[p];
            for (int k = 0; k < 3; ++k) {
                t.axis[k] = kPermutations[p][k];
                t.sign[k] = (s >> k & 1) ? -1 : 1;
                product *= t.sign[k];
            }
            if (product > 0) turns.push_back(t);
        }
    return turns;
}

Vec Apply(const Turn& t, Vec v) {
    double c[3] = {v.x, v.y, v.z};
    return Vec{t.sign[0] * c[t.axis[0]], t.sign[1] * c[t.axis[1]], t.sign[2] * c[t.axis[2]]};
}

std::string Describe(const Turn& t) {
    std::string out;
    for (int k = 0; k < 3; ++k) {
        if (k) out += " ";
        if (t.sign[k] < 0) out += "-";
        out += "xyz"[t.axis[k]];
    }
    return "x y z -> " + out;
}

// Largest distance from a point of `from` to its nearest point in `to`;
// stops early once it exceeds `bound`.
double Directed(const std::vector<Vec>& from, const std::vector<Vec>& to, double bound) {
    double worst = 0;
    for (const Vec& p : from) {
        double nearest = 1e300;
        for (const Vec& q : to) {
            double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            double d = dx * dx + dy * dy + dz * dz;
            if (d < nearest) {
                nearest = d;
                if (nearest <= worst * worst) break; // cannot raise the maximum
            }
        }
        worst = std::max(worst, std::sqrt(nearest));
        if (worst > bound) return worst;
    }
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    double tolerance = 0.01;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--tolerance") == 0 && i + 1 < argc)
            tolerance = atof(argv[++i]);
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2 || !(tolerance > 0)) {
        fprintf(stderr, "usage: objcompare [--tolerance T] A.obj B.obj\n");
        return 2;
    }
    Model a, b;
    if (!ReadObj(paths[0], a) || !ReadObj(paths[1], b)) return 2;
    if (a.points.empty() || b.points.empty()) {
        bool same = a.points.empty() && b.points.empty();
        printf("%s\n", same ? "both without faces" : "only one has faces");
        return same ? 0 : 1;
    }

    double best = 1e300;
    std::vector<Turn> turns = Turns();
    size_t bestTurn = 0;
    for (size_t t = 0; t < turns.size(); ++t) {
        std::vector<Vec> turned;
        turned.reserve(b.points.size());
        for (const Vec& p : b.points) turned.push_back(Apply(turns[t], p));
        double d = Directed(a.points, turned, best);
        if (d < best) d = std::max(d, Directed(turned, a.points, best));
        if (d < best) {
            best = d;
            bestTurn = t;
        }
    }
    double larger = std::max(a.area, b.area);
    double area = larger > 0 ? std::fabs(a.area - b.area) / larger : 0;
    printf("shape %.6f area %.6f turn %zu (%s); %zu and %zu triangles\n", best, area, bestTurn,
           Describe(turns[bestTurn]).c_str(), a.triangles, b.triangles);
    return best <= tolerance && area <= tolerance ? 0 : 1;
}
