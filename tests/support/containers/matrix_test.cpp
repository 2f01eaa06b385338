// ovMatrix: rotation signs, projections, look-at and aliasing products.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/support/containers/matrix.h"

namespace {

struct Vec4 {
    float x, y, z, w;
};

// Row vector times matrix.
Vec4 Apply(const Vec4& p, const ovMatrix& m) {
    float in[4] = {p.x, p.y, p.z, p.w}, out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
    return {out[0], out[1], out[2], out[3]};
}

void ExpectNear(const Vec4& got, const Vec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
    EXPECT_NEAR(got.w, want.w, 1e-5f);
}

void ExpectMatrixNear(const ovMatrix& a, const ovMatrix& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << "element " << i;
}

const ovMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

} // namespace

TEST(MatrixRotation, SingleAxisBuildersTurnTheOtherWay) {
    ovMatrix z;
    ovMatrix::SetZRotation(z, 90);
    ExpectNear(Apply({1, 0, 0, 1}, z), {0, -1, 0, 1});
    ovVector3 axis = {0, 0, 1};
    ovMatrix r;
    ovMatrix::CreateRotationAxis(r, axis, 90);
    ExpectNear(Apply({1, 0, 0, 1}, r), {0, 1, 0, 1});

    const struct {
        void (*build)(ovMatrix&, float);
        ovVector3 axis;
    } cases[] = {
        {ovMatrix::SetXRotation, {1, 0, 0}},
        {ovMatrix::SetYRotation, {0, 1, 0}},
        {ovMatrix::SetZRotation, {0, 0, 1}},
    };
    for (const auto& c : cases)
        for (float degrees : {30.0f, -75.0f, 200.0f}) {
            ovMatrix single, general;
            c.build(single, degrees);
            ovVector3 a = c.axis;
            ovMatrix::CreateRotationAxis(general, a, -degrees);
            ExpectMatrixNear(single, general);
        }
}

TEST(MatrixRotation, AxisIsLeftNormalised) {
    ovVector3 axis = {0, 3, 4};
    ovMatrix r;
    ovMatrix::CreateRotationAxis(r, axis, 45);
    EXPECT_FLOAT_EQ(axis.x, 0.0f);
    EXPECT_FLOAT_EQ(axis.y, 0.6f);
    EXPECT_FLOAT_EQ(axis.z, 0.8f);
    // A point on the axis stays put.
    ExpectNear(Apply({0, 3, 4, 1}, r), {0, 3, 4, 1});
}

TEST(MatrixProjection, DegenerateInputsGiveTheIdentity) {
    ovMatrix m;
    const struct {
        void (*build)(ovMatrix&, float, float, float, float);
        float a, b, n, f;
    } cases[] = {
        {ovMatrix::PerspectiveLH, 640, 480, 5, 5}, {ovMatrix::PerspectiveLH, 0, 480, 1, 5},
        {ovMatrix::PerspectiveLH, 640, 0, 1, 5},   {ovMatrix::OrthoLH, 640, 480, 2, 2},
        {ovMatrix::OrthoLH, 0, 480, 0, 1},         {ovMatrix::PerspectiveFovLH, 0, 1.5f, 1, 5},
        {ovMatrix::PerspectiveFovLH, 1, 0, 1, 5},  {ovMatrix::PerspectiveFovLH, 1, 1.5f, 3, 3},
    };
    for (const auto& c : cases) {
        m.m[3] = 42;
        c.build(m, c.a, c.b, c.n, c.f);
        ExpectMatrixNear(m, kIdentity);
    }
}

TEST(MatrixProjection, Elements) {
    ovMatrix o;
    ovMatrix::OrthoLH(o, 640, 480, 0, 1);
    ExpectMatrixNear(o, {{2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});

    ovMatrix p;
    ovMatrix::PerspectiveLH(p, 2, 4, 1, 3);
    ExpectMatrixNear(p, {{1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0}});

    ovMatrix f;
    ovMatrix::PerspectiveFovLH(f, 1.5707964f, 2, 1, 3); // 90 degrees: ys = 1
    ExpectMatrixNear(f, {{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0}});
}

TEST(MatrixView, LookAtPutsTheTargetInFront) {
    ovMatrix v;
    ovMatrix::LookAtLH(v, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(Apply({0, 0, 0, 1}, v), {0, 0, 10, 1});
    ExpectNear(Apply({1, 0, 0, 1}, v), {1, 0, 10, 1}); // +x stays to the right

    // An unnormalised up vector and a tilted view still give an orthonormal basis.
    ovMatrix::LookAtLH(v, {3, 4, 5}, {3, 4, 0}, {0, 7, 0});
    ExpectNear(Apply({3, 4, 0, 1}, v), {0, 0, 5, 1});
    ExpectNear(Apply({3, 5, 5, 1}, v), {0, 1, 0, 1});
}

TEST(MatrixProduct, AppliesAFirstAndMayAliasEitherOperand) {
    const ovMatrix translate = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}};
    const ovMatrix scale = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    ovMatrix ts;
    ovMatrix::Multiply(ts, translate, scale);
    ExpectNear(Apply({1, 1, 1, 1}, ts), {12, 2, 2, 1}); // (1+5)*2

    ovMatrix a, b;
    ovMatrix::SetZRotation(a, 30);
    ovMatrix::SetXRotation(b, 60);
    b.m[12] = 3;
    ovMatrix expected;
    ovMatrix::Multiply(expected, a, b);

    for (int form = 0; form < 2; ++form) {
        ovMatrix outA = a, outB = b;
        if (form == 0) {
            outA.Multiply(outA, b);
            outB.Multiply(a, outB);
        } else {
            ovMatrix::Multiply(outA, outA, b);
            ovMatrix::Multiply(outB, a, outB);
        }
        ExpectMatrixNear(outA, expected);
        ExpectMatrixNear(outB, expected);
    }

    ovMatrix t;
    ovMatrix::Transpose(t, expected);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.m[r * 4 + c], expected.m[c * 4 + r]);
}

TEST(MatrixInvert, InverseUndoesTheTransformAndSingularMatricesStayUnchanged) {
    ovMatrix rotate, scaled, m;
    ovMatrix::SetYRotation(rotate, 35);
    scaled = rotate;
    scaled.m[0] *= 2;
    scaled.m[13] = -4;
    scaled.m[3] = 0.25f; // not affine: the whole 4 x 4 inverse is needed
    m = scaled;
    ASSERT_TRUE(m.Invert());
    ovMatrix product;
    ovMatrix::Multiply(product, scaled, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], kIdentity.m[i], 1e-5f) << "element " << i;

    for (int row = 0; row < 4; ++row) {
        ovMatrix singular = scaled;
        for (int c = 0; c < 4; ++c)
            singular.m[row * 4 + c] = 0;
        const ovMatrix before = singular;
        EXPECT_FALSE(singular.Invert()) << "zero row " << row;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(singular.m[i], before.m[i]);
    }
}
