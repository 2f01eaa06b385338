// ovMatrix: the engine's 4 x 4 single-precision transform, with the left-handed
// view and projection builders used by drawing, cameras and the matrix builtins.
//
// Layout: m[r * 4 + c] is row r, column c (row-major). Points are row vectors
// multiplied on the left (p' = p x M): the translation is m[12], m[13], m[14],
// and A x B applies A first, then B. Angles are in degrees unless stated.
// Plain value types and functions; any thread.
#pragma once

struct ovVector3 {
    float x, y, z;
};

struct ovMatrix {
    float m[16];

    // this = A x B. This matrix may be A or B.
    ovMatrix& Multiply(const ovMatrix& a, const ovMatrix& b);
    // out = A x B. out may be A or B.
    static void Multiply(ovMatrix& out, const ovMatrix& a, const ovMatrix& b);
    // out = transpose of in; out may be in.
    static void Transpose(ovMatrix& out, const ovMatrix& in);
    // Replaces this matrix by its inverse; false (the matrix unchanged) when
    // the determinant is exactly 0.
    bool Invert();

    // Rotation about an axis, which is normalised in place.
    static void CreateRotationAxis(ovMatrix& out, ovVector3& axis, float degrees);
    // Rotations about one axis. Each equals CreateRotationAxis about that axis
    // by the negated angle (the sine sits with the opposite sign).
    static void SetXRotation(ovMatrix& out, float degrees);
    static void SetYRotation(ovMatrix& out, float degrees);
    static void SetZRotation(ovMatrix& out, float degrees);

    // View matrix from eye towards target with the given up direction.
    static void LookAtLH(ovMatrix& out, const ovVector3& eye, const ovVector3& target, const ovVector3& up);
    // Perspective from a vertical field of view in radians; the identity when
    // fovY or aspect is 0 or near equals far.
    static void PerspectiveFovLH(ovMatrix& out, float fovY, float aspect, float zNear, float zFar);
    // Perspective from the view volume's size at the near plane; the identity
    // when width or height is 0 or near equals far.
    static void PerspectiveLH(ovMatrix& out, float width, float height, float zNear, float zFar);
    // Orthographic projection; the identity when width or height is 0 or near equals far.
    static void OrthoLH(ovMatrix& out, float width, float height, float zNear, float zFar);
};
