// ruvo-affine: double-precision 3 x 3 matrices and affine maps.
//
// Sums are written out term by term in a fixed order, so that a frame
// composed here comes out the same to the last bit wherever it is composed.
#include "ruvo/ruvo-affine.h"

#include <cmath>

double Affine_Dot(Vec3d a, Vec3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3d Affine_Cross(Vec3d a, Vec3d b) {
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Mat3d Affine_Multiply(const Mat3d& a, const Mat3d& b) {
    Mat3d r = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Vec3d Affine_Apply(const Mat3d& m, Vec3d v) {
    return Vec3d{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                 m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                 m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

Mat3d Affine_Transpose(const Mat3d& a) {
    Mat3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    return r;
}

Mat3d Affine_Diagonal(Vec3d d) {
    Mat3d r = {};
    r.m[0][0] = d.x;
    r.m[1][1] = d.y;
    r.m[2][2] = d.z;
    return r;
}

double Affine_Determinant(const Mat3d& a) {
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

Mat3d Affine_Cofactors(const Mat3d& a) {
    Mat3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            r.m[i][j] = a.m[i1][j1] * a.m[i2][j2] - a.m[i1][j2] * a.m[i2][j1];
        }
    return r;
}

// v less its part along the unit vector e.
static Vec3d _Affine_Reject(Vec3d v, Vec3d e) {
    double d = Affine_Dot(e, v);
    return Vec3d{v.x - d * e.x, v.y - d * e.y, v.z - d * e.z};
}

// v at unit length, or `fallback` when v has none to speak of; its length
// (0 for the fallback) in *length.
static Vec3d _Affine_Unit(Vec3d v, Vec3d fallback, double* length) {
    double l = std::sqrt(Affine_Dot(v, v));
    if (!(l > 1e-30)) {
        *length = 0;
        return fallback;
    }
    *length = l;
    return Vec3d{v.x / l, v.y / l, v.z / l};
}

void Affine_Orthonormalize(const Mat3d& m, Vec3d e[3], double lengths[2]) {
    Vec3d c0 = {m.m[0][0], m.m[1][0], m.m[2][0]}, c1 = {m.m[0][1], m.m[1][1], m.m[2][1]};
    e[0] = _Affine_Unit(c0, Vec3d{1, 0, 0}, &lengths[0]);
    // A free second direction: an axis not along the first, made square to it.
    Vec3d other = std::fabs(e[0].x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    double unused;
    Vec3d free = _Affine_Unit(_Affine_Reject(other, e[0]), Vec3d{0, 0, 1}, &unused);
    e[1] = _Affine_Unit(_Affine_Reject(c1, e[0]), free, &lengths[1]);
    e[2] = Affine_Cross(e[0], e[1]);
}

Affine3d Affine_Identity() {
    Affine3d a = {};
    a.m.m[0][0] = a.m.m[1][1] = a.m.m[2][2] = 1;
    return a;
}

Affine3d Affine_Compose(const Affine3d& a, const Affine3d& b) {
    // The translation a.t + a.m b.t, added on to a.t term by term.
    const double* row[3] = {a.m.m[0], a.m.m[1], a.m.m[2]};
    double t[3] = {a.t.x, a.t.y, a.t.z};
    for (int i = 0; i < 3; ++i) {
        t[i] += row[i][0] * b.t.x;
        t[i] += row[i][1] * b.t.y;
        t[i] += row[i][2] * b.t.z;
    }
    return Affine3d{Affine_Multiply(a.m, b.m), Vec3d{t[0], t[1], t[2]}};
}

Vec3d Affine_Map(const Affine3d& a, Vec3d p) {
    Vec3d q = Affine_Apply(a.m, p);
    return Vec3d{q.x + a.t.x, q.y + a.t.y, q.z + a.t.z};
}

bool Affine_Invert(const Affine3d& a, Affine3d* out) {
    double det = Affine_Determinant(a.m);
    if (!(std::fabs(det) > 1e-300)) return false;
    Mat3d cofactors = Affine_Cofactors(a.m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m.m[i][j] = cofactors.m[j][i] / det;
    // -(m t), subtracted term by term from 0.
    double t[3] = {a.t.x, a.t.y, a.t.z}, r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = 0;
        for (int k = 0; k < 3; ++k) r[i] -= out->m.m[i][k] * t[k];
    }
    out->t = Vec3d{r[0], r[1], r[2]};
    return true;
}

Affine3d Affine_FromGL(const float* gl) {
    Affine3d a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a.m.m[r][c] = gl[4 * c + r];
    a.t = Vec3d{gl[12], gl[13], gl[14]};
    return a;
}
