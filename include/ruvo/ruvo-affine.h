// ruvo-affine: 3 x 3 matrices and 3-D affine maps in double precision.
//
// For placing models, where float rounding would show: the FBX reader
// composes its nodes' frames with these, and the importer turns those frames
// back into the engine's transforms. The scene's own 4 x 4 matrices stay in
// float (ruvo-scene), as GL multiplies them.
//
// Plain records passed and returned by value; nothing is allocated. A Mat3d
// is indexed m[row][column] and multiplies column vectors; an Affine3d maps a
// point p to m p + t.
//
// Failure: Affine_Invert answers false for a map that flattens space;
// Affine_Orthonormalize gives a flat column a free direction instead of
// dividing by zero.
#pragma once

struct Vec3d {
    double x, y, z;
};

struct Mat3d {
    double m[3][3];
};

struct Affine3d {
    Mat3d m;
    Vec3d t;
};

double Affine_Dot(Vec3d a, Vec3d b);
Vec3d Affine_Cross(Vec3d a, Vec3d b);

Mat3d Affine_Multiply(const Mat3d& a, const Mat3d& b); // a b: b first, then a
Vec3d Affine_Apply(const Mat3d& m, Vec3d v);           // m v
Mat3d Affine_Transpose(const Mat3d& a);
Mat3d Affine_Diagonal(Vec3d d); // a scale along the axes
double Affine_Determinant(const Mat3d& a);
// The inverse transpose times the determinant: it turns normals (up to
// their length, and their side for a mirror) and never divides.
Mat3d Affine_Cofactors(const Mat3d& a);
// The columns of m made orthonormal in order: e[0] along column 0, e[1] in
// the plane of columns 0 and 1, e[2] = e[0] x e[1] (so the frame is a
// rotation even when m mirrors). lengths[j] is how long column j is once its
// parts along the e before it are taken out (j = 0, 1); a column that leaves
// nothing (length 1e-30 or less, or not a number) has length 0 and takes a
// free direction square to those before.
void Affine_Orthonormalize(const Mat3d& m, Vec3d e[3], double lengths[2]);

Affine3d Affine_Identity();
Affine3d Affine_Compose(const Affine3d& a, const Affine3d& b); // b first, then a
Vec3d Affine_Map(const Affine3d& a, Vec3d p);                  // m p + t
// False, leaving `out` as it was, when the map flattens space (a zero scale
// somewhere: |determinant| 1e-300 or less).
bool Affine_Invert(const Affine3d& a, Affine3d* out);
// From the 16 floats of a GL matrix (column-major; the last row is ignored).
Affine3d Affine_FromGL(const float* gl);
