// Double-precision 3 x 3 matrices and affine maps: composing and inverting
// agree with mapping point by point, cofactors turn normals, and the columns
// made orthonormal keep their lengths and find a direction for flat ones.
#include "ruvo/ruvo-affine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each component against an absolute tolerance. Callers pass 0 where the result must be
// exact, as for the identity map and for outputs that must stay untouched.
void ExpectNear(Vec3d a, Vec3d b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A map with rotation, shear, uneven scale and translation: no symmetry to
// hide a transposed index.
Affine3d Skewed() {
    // The braces fill m.m[row][column] and then t, so m.m[0][2] is 2.0 and m.m[2][0] is -2.0.
    return Affine3d{{{{0.5, -1.5, 2.0}, {1.25, 0.75, -0.5}, {-2.0, 0.25, 1.0}}}, {3, -4, 5}};
}

TEST(Affine, ComposeAndInvertAgreeWithMappingPointByPoint) {
    Affine3d a = Skewed();
    Affine3d b = {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 2}}}, {-1, 2, 0.5}};
    const Vec3d points[] = {{0, 0, 0}, {1, 2, 3}, {-7.5, 0.125, 40}};
    Affine3d ab = Affine_Compose(a, b), inverse;
    ASSERT_TRUE(Affine_Invert(a, &inverse));
    for (Vec3d p : points) {
        // Composition applies b first: mapping by ab equals mapping by b and then by a.
        ExpectNear(Affine_Map(ab, p), Affine_Map(a, Affine_Map(b, p)));
        ExpectNear(Affine_Map(inverse, Affine_Map(a, p)), p);
        ExpectNear(Affine_Map(Affine_Identity(), p), p, 0);
    }
    Affine3d flat = a;
    // Zeroing the third column makes the matrix singular, so Invert must report failure and leave
    // its output as it found it: the identity with zero translation.
    for (int i = 0; i < 3; ++i) flat.m.m[i][2] = 0;
    Affine3d untouched = Affine_Identity();
    EXPECT_FALSE(Affine_Invert(flat, &untouched));
    ExpectNear(untouched.t, Vec3d{0, 0, 0}, 0);
    EXPECT_EQ(untouched.m.m[0][0], 1.0);
}

TEST(Affine, CofactorsAreTheInverseTransposeTimesTheDeterminant) {
    Mat3d m = Skewed().m;
    double det = Affine_Determinant(m);
    // Expansion along the first row: 0.5 × 0.875 + 1.5 × 0.25 + 2.0 × 1.8125 = 0.4375 + 0.375 +
    // 3.625 = 4.4375.
    EXPECT_NEAR(det, 0.5 * (0.75 + 0.125) + 1.5 * (1.25 - 1.0) + 2.0 * (0.3125 + 1.5), 1e-12);
    // C^T m = det I.
    Mat3d product = Affine_Multiply(Affine_Transpose(Affine_Cofactors(m)), m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m[i][j], i == j ? det : 0, 1e-12);
    // A mirror has a negative determinant.
    EXPECT_EQ(Affine_Determinant(Affine_Diagonal(Vec3d{2, 3, -1})), -6.0);
    // Column-major GL order: the translation sits in the last four floats.
    const float gl[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    Affine3d a = Affine_FromGL(gl);
    // GL keeps column c in gl[4c..4c+3], so row 0 column 1 comes from gl[4] = 4 and row 2 column 0
    // from gl[2] = 3.
    EXPECT_EQ(a.m.m[0][1], 4.0);
    EXPECT_EQ(a.m.m[2][0], 3.0);
    ExpectNear(a.t, Vec3d{10, 11, 12}, 0);
}

TEST(Affine, OrthonormalColumnsKeepTheirLengthsAndFindOneForFlatColumns) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        Mat3d m;
        Vec3d e0, e1;
        double length0, length1;
    };
    // In the quarter turn the first column is (0, 2, 0) and the second (-3, 0, 0), giving (0, 1,
    // 0) and (-1, 0, 0) with lengths 2 and 3; in the shear the second column (1, 2, 0) drops its x
    // part and keeps length 2.
    const Case cases[] = {
        {"scaled quarter turn about z",
         {{{0, -3, 0}, {2, 0, 0}, {0, 0, 1}}},
         {0, 1, 0},
         {-1, 0, 0},
         2,
         3},
        {"sheared: the second column loses its part along the first",
         {{{1, 1, 0}, {0, 2, 0}, {0, 0, 1}}},
         {1, 0, 0},
         {0, 1, 0},
         1,
         2},
        {"mirrored: the frame stays a rotation",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
         {1, 0, 0},
         {0, 1, 0},
         1,
         1},
        {"flat first column", {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1, 0, 0}, {0, 1, 0}, 0, 1},
        {"flat second column, first along y",
         {{{0, 0, 0}, {5, 0, 0}, {0, 0, 1}}},
         {0, 1, 0},
         {1, 0, 0},
         5,
         0},
        {"flat second column, first along x",
         {{{4, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
         {1, 0, 0},
         {0, 1, 0},
         4,
         0},
        {"columns not a number",
         {{{nan, nan, 0}, {nan, nan, 0}, {0, 0, 1}}},
         {1, 0, 0},
         {0, 1, 0},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3d e[3];
        double lengths[2];
        // For a zero column the expected frame takes a unit axis not along the other column, and
        // NaN columns report length 0.
        Affine_Orthonormalize(c.m, e, lengths);
        ExpectNear(e[0], c.e0);
        ExpectNear(e[1], c.e1);
        // The third vector is expected to be the cross of the first two, so the mirrored case
        // comes back with (0, 0, 1) rather than its own -1.
        ExpectNear(e[2], Affine_Cross(c.e0, c.e1));
        EXPECT_NEAR(lengths[0], c.length0, 1e-12);
        EXPECT_NEAR(lengths[1], c.length1, 1e-12);
    }
}

} // namespace
