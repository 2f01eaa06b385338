// ovMatrix products and builders, all in single precision.
#include "engine/support/containers/matrix.h"

#include <cmath>

namespace {

constexpr float kDegToRad = 0.017453292f;

void Set(ovMatrix& out, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
         float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
    const float v[16] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
    for (int i = 0; i < 16; ++i)
        out.m[i] = v[i];
}

void Identity(ovMatrix& out) {
    Set(out, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void Normalise(ovVector3& v) {
    float len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f) return;
    v.x /= len;
    v.y /= len;
    v.z /= len;
}

ovVector3 Cross(const ovVector3& a, const ovVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const ovVector3& a, const ovVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

ovMatrix& ovMatrix::Multiply(const ovMatrix& a, const ovMatrix& b) {
    Multiply(*this, a, b);
    return *this;
}

void ovMatrix::Multiply(ovMatrix& out, const ovMatrix& a, const ovMatrix& b) {
    // B is copied whole and each row of A read before that row of out is
    // written, so out may alias either operand.
    const ovMatrix bb = b;
    for (int r = 0; r < 4; ++r) {
        const float a0 = a.m[r * 4], a1 = a.m[r * 4 + 1], a2 = a.m[r * 4 + 2], a3 = a.m[r * 4 + 3];
        for (int c = 0; c < 4; ++c)
            out.m[r * 4 + c] = a0 * bb.m[c] + a1 * bb.m[4 + c] + a2 * bb.m[8 + c] + a3 * bb.m[12 + c];
    }
}

void ovMatrix::Transpose(ovMatrix& out, const ovMatrix& in) {
    const ovMatrix src = in;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r * 4 + c] = src.m[c * 4 + r];
}

bool ovMatrix::Invert() {
    // Adjugate over determinant; the 2 x 2 minors of the top and bottom row
    // pairs are shared by all sixteen cofactors.
    const float* a = m;
    const float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3], s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f) return false;
    const float k = 1.0f / det;
    const float r[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * k,     (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * k,  (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,    (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,     (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * k,  (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,    (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k,
    };
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
    return true;
}

void ovMatrix::CreateRotationAxis(ovMatrix& out, ovVector3& axis, float degrees) {
    Normalise(axis);
    const float a = degrees * kDegToRad;
    const float s = sinf(a), c = cosf(a), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Set(out, t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, //
        t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,      //
        t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,      //
        0, 0, 0, 1);
}

void ovMatrix::SetXRotation(ovMatrix& out, float degrees) {
    const float a = degrees * kDegToRad, s = sinf(a), c = cosf(a);
    Set(out, 1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

void ovMatrix::SetYRotation(ovMatrix& out, float degrees) {
    const float a = degrees * kDegToRad, s = sinf(a), c = cosf(a);
    Set(out, c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

void ovMatrix::SetZRotation(ovMatrix& out, float degrees) {
    const float a = degrees * kDegToRad, s = sinf(a), c = cosf(a);
    Set(out, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void ovMatrix::LookAtLH(ovMatrix& out, const ovVector3& eye, const ovVector3& target, const ovVector3& up) {
    ovVector3 z = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    Normalise(z);
    ovVector3 u = up;
    Normalise(u);
    ovVector3 x = Cross(u, z);
    Normalise(x);
    ovVector3 y = Cross(z, x);
    Normalise(y);
    Set(out, x.x, y.x, z.x, 0, //
        x.y, y.y, z.y, 0,      //
        x.z, y.z, z.z, 0,      //
        -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1);
}

void ovMatrix::PerspectiveFovLH(ovMatrix& out, float fovY, float aspect, float zNear, float zFar) {
    if (fovY == 0.0f || aspect == 0.0f || zNear == zFar) return Identity(out);
    const float ys = 1.0f / tanf(fovY * 0.5f), xs = ys / aspect;
    const float q = zFar / (zFar - zNear);
    Set(out, xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * zFar / (zFar - zNear), 0);
}

void ovMatrix::PerspectiveLH(ovMatrix& out, float width, float height, float zNear, float zFar) {
    if (width == 0.0f || height == 0.0f || zNear == zFar) return Identity(out);
    const float q = zFar / (zFar - zNear);
    Set(out, 2 * zNear / width, 0, 0, 0, 0, 2 * zNear / height, 0, 0, 0, 0, q, 1, 0, 0,
        -zNear * zFar / (zFar - zNear), 0);
}

void ovMatrix::OrthoLH(ovMatrix& out, float width, float height, float zNear, float zFar) {
    if (width == 0.0f || height == 0.0f || zNear == zFar) return Identity(out);
    Set(out, 2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (zFar - zNear), 0, 0, 0,
        zNear / (zNear - zFar), 1);
}
