// Depth, projections, the world matrix and its stack.
#include "engine/graphics/world_transform.h"

#include <cmath>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/sprite/sprite.h"

float GR_Depth = 0.0f;
float mstack[kTransformStackSize][16];
int mstacktop = -1;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;

ovMatrix World() {
    ovMatrix m;
    Graphics::GetMatrix(eMatrixWorld, m.m);
    return m;
}

void SetWorld(const ovMatrix& m) {
    Graphics::SetMatrix(eMatrixWorld, m.m);
    DirtyRoomExtents();
}

void SetView(const ovVector3& from, const ovVector3& to, const ovVector3& up) {
    ovMatrix view;
    ovMatrix::LookAtLH(view, from, to, up);
    Graphics::SetMatrix(eMatrixView, view.m);
    DirtyRoomExtents();
}

void SetProjection(const ovMatrix& projection, bool ortho, float znear, float zfar) {
    Graphics::SetMatrix(eMatrixProjection, projection.m);
    DirtyRoomExtents();
    g_ProjIsOrtho = ortho ? 1 : 0;
    g_ProjNear = znear;
    g_ProjFar = zfar;
    CSprite::ms_ignoreCull = ortho;
}

// The up vector of a view turned by angle degrees about z.
ovVector3 UpFor(float radians) {
    return {sinf(radians), cosf(radians), 0.0f};
}

ovMatrix Translation(float x, float y, float z) {
    ovMatrix m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
    return m;
}

ovMatrix Scaling(float x, float y, float z) {
    ovMatrix m = {{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}};
    return m;
}

ovMatrix RotationAxis(float x, float y, float z, float a) {
    ovVector3 axis = {x, y, z};
    ovMatrix m;
    ovMatrix::CreateRotationAxis(m, axis, -a);
    return m;
}

ovMatrix Rotation(void (*make)(ovMatrix&, float), float a) {
    ovMatrix m;
    make(m, a);
    return m;
}

// The current world matrix followed by t.
void AddToWorld(const ovMatrix& t) {
    ovMatrix out;
    ovMatrix::Multiply(out, World(), t);
    SetWorld(out);
}

void LoadWorld(const float* m) {
    ovMatrix w;
    for (int i = 0; i < 16; ++i)
        w.m[i] = m[i];
    Graphics::SetMatrix(eMatrixWorld, w.m);
}

} // namespace

// --- depth -------------------------------------------------------------------------------------------

float ClampDepth(float z) {
    return z < -16000.0f ? -16000.0f : (z > 16000.0f ? 16000.0f : z);
}

void GR_3D_Set_Depth(float z) {
    GR_Depth = ClampDepth(z);
}

// --- projections -------------------------------------------------------------------------------------

void GR_3D_Projection_LookAt(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                             float zu) {
    SetView({xf, yf, zf}, {xt, yt, zt}, {xu, yu, zu});
}

void GR_3D_Projection_LookAt_Ext(float xf, float yf, float zf, float xt, float yt, float zt, float xu,
                                 float yu, float zu, float fov, float aspect, float znear, float zfar) {
    SetView({xf, yf, zf}, {xt, yt, zt}, {xu, yu, zu});
    const float sense = (float)g_RenderTargetActive;
    ovMatrix projection;
    ovMatrix::PerspectiveFovLH(projection, fov * kDegToRad * sense, aspect * sense, znear, zfar);
    SetProjection(projection, false, znear, zfar);
}

void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle) {
    const float cx = x + w / 2, cy = y + h / 2;
    SetView({cx, cy, -16000.0f}, {cx, cy, 0.0f}, UpFor(-angle * kPi / 180.0f));
    ovMatrix projection;
    ovMatrix::OrthoLH(projection, w, -h * (float)g_RenderTargetActive, 1.0f, 32000.0f);
    SetProjection(projection, true, 1.0f, 32000.0f);
}

void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle) {
    const float cx = x + w / 2, cy = y + h / 2;
    SetView({cx, cy, -w}, {cx, cy, 0.0f}, UpFor(-angle * kDegToRad));
    // The near plane is 1 wide: w / w. A view of no width would divide by
    // zero; it gets the identity, as every projection of no size does.
    ovMatrix projection;
    if (w == 0.0f)
        ovMatrix::PerspectiveLH(projection, 0.0f, 0.0f, 1.0f, 32000.0f);
    else
        ovMatrix::PerspectiveLH(projection, w / w, (float)g_RenderTargetActive * h / w, 1.0f, 32000.0f);
    SetProjection(projection, false, 1.0f, 32000.0f);
}

// --- world matrix ------------------------------------------------------------------------------------

void GR_3D_Transform_Set_Identity() {
    SetWorld(Translation(0, 0, 0));
}
void GR_3D_Transform_Set_Translation(float x, float y, float z) {
    SetWorld(Translation(x, y, z));
}
void GR_3D_Transform_Set_Scaling(float x, float y, float z) {
    SetWorld(Scaling(x, y, z));
}
void GR_3D_Transform_Set_Rotation_X(float a) {
    SetWorld(Rotation(ovMatrix::SetXRotation, a));
}
void GR_3D_Transform_Set_Rotation_Y(float a) {
    SetWorld(Rotation(ovMatrix::SetYRotation, a));
}
void GR_3D_Transform_Set_Rotation_Z(float a) {
    SetWorld(Rotation(ovMatrix::SetZRotation, a));
}
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float a) {
    SetWorld(RotationAxis(x, y, z, a));
}
void GR_3D_Transform_Add_Translation(float x, float y, float z) {
    AddToWorld(Translation(x, y, z));
}
void GR_3D_Transform_Add_Scaling(float x, float y, float z) {
    AddToWorld(Scaling(x, y, z));
}
void GR_3D_Transform_Add_Rotation_X(float a) {
    AddToWorld(Rotation(ovMatrix::SetXRotation, a));
}
void GR_3D_Transform_Add_Rotation_Y(float a) {
    AddToWorld(Rotation(ovMatrix::SetYRotation, a));
}
void GR_3D_Transform_Add_Rotation_Z(float a) {
    AddToWorld(Rotation(ovMatrix::SetZRotation, a));
}
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float a) {
    AddToWorld(RotationAxis(x, y, z, a));
}

// --- stack -------------------------------------------------------------------------------------------

bool GR_3D_Transform_Stack_Clear() {
    mstacktop = -1;
    return true;
}

bool GR_3D_Transform_Stack_Empty() {
    return mstacktop < 0;
}

bool GR_3D_Transform_Stack_Push() {
    if (mstacktop > kTransformStackSize - 2) return false;
    ++mstacktop;
    Graphics::GetMatrix(eMatrixWorld, mstack[mstacktop]);
    return true;
}

bool GR_3D_Transform_Stack_Pop() {
    if (mstacktop < 0) return false;
    LoadWorld(mstack[mstacktop]);
    DirtyRoomExtents();
    --mstacktop;
    return true;
}

bool GR_3D_Transform_Stack_Top() {
    if (mstacktop < 0) return false;
    LoadWorld(mstack[mstacktop]);
    return true;
}

bool GR_3D_Transform_Stack_Discard() {
    if (mstacktop < 0) return false;
    --mstacktop;
    return true;
}

void GR_3D_TransformVertex(float& x, float& y, float& z) {
    const ovMatrix m = World();
    const float ox = x, oy = y, oz = z;
    x = m.m[0] * ox + m.m[4] * oy + m.m[8] * oz + m.m[12];
    y = m.m[1] * ox + m.m[5] * oy + m.m[9] * oz + m.m[13];
    z = m.m[2] * ox + m.m[6] * oy + m.m[10] * oz + m.m[14];
}

void Fr_GetMatrix(int) {}

void WorldTransform_Reset() {
    GR_Depth = 0.0f;
    mstacktop = -1;
}
