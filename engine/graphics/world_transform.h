// The 3D side of drawing as the builtins and the runner reach it: the depth
// at which 2D shapes are drawn, view and projection matrices for a look-at
// camera and for an orthographic or perspective view of a rectangle, the
// world matrix (set, or combined with a translation, scaling or rotation), a
// stack of saved world matrices and the transformation of a point by the
// world matrix. The matrices live in the back end (gl/matrices.h: slots 0
// view, 1 projection, 2 world); each change marks the room extents dirty.
//
// Callers: the drawing builtins and the runner. Main thread only. Angles are
// degrees; pi is 3.1415927 in single precision. The projections multiply
// their vertical sense by g_RenderTargetActive (gl/render_targets.h), so
// images drawn into a surface come out upright.
#pragma once

// The z of 2D drawing (draw_primitives.h), within -16000..16000. [0]
extern float GR_Depth;

// z limited to -16000..16000.
float ClampDepth(float z);
void GR_3D_Set_Depth(float z);

// --- projections ---------------------------------------------------------------------------------
// A look-at view from (xf, yf, zf) to (xt, yt, zt) with the up vector; the
// projection stays.
void GR_3D_Projection_LookAt(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                             float zu);
// The same with a perspective projection of a vertical field of view fov
// (degrees), an aspect ratio and a depth range; sprite culling on.
void GR_3D_Projection_LookAt_Ext(float xf, float yf, float zf, float xt, float yt, float zt, float xu,
                                 float yu, float zu, float fov, float aspect, float znear, float zfar);
// The rectangle (x, y, w, h) at z = 0 seen straight on, turned by angle:
// orthographic from z = -16000 (depth 1..32000, sprite culling off), or in
// perspective from w in front (depth 1..32000, sprite culling on), where the
// rectangle exactly fills the view. A perspective view of no width gets the
// identity projection.
void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle);
void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle);

// --- world matrix --------------------------------------------------------------------------------
// Set replaces the world matrix; Add multiplies the current one by the
// transformation on the right (applied after it). Rotations about an axis
// turn by -a.
void GR_3D_Transform_Set_Identity();
void GR_3D_Transform_Set_Translation(float x, float y, float z);
void GR_3D_Transform_Set_Scaling(float x, float y, float z);
void GR_3D_Transform_Set_Rotation_X(float a);
void GR_3D_Transform_Set_Rotation_Y(float a);
void GR_3D_Transform_Set_Rotation_Z(float a);
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float a);
void GR_3D_Transform_Add_Translation(float x, float y, float z);
void GR_3D_Transform_Add_Scaling(float x, float y, float z);
void GR_3D_Transform_Add_Rotation_X(float a);
void GR_3D_Transform_Add_Rotation_Y(float a);
void GR_3D_Transform_Add_Rotation_Z(float a);
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float a);

// --- stack of saved world matrices ---------------------------------------------------------------
// 51 entries; each operation returns whether it acted and changes nothing
// when it did not.
constexpr int kTransformStackSize = 51;
extern float mstack[kTransformStackSize][16];
extern int mstacktop; // [-1] index of the top entry, -1 when empty

// Forgets every entry; the world matrix stays.
bool GR_3D_Transform_Stack_Clear();
bool GR_3D_Transform_Stack_Empty();
// Saves the world matrix; false on a full stack.
bool GR_3D_Transform_Stack_Push();
// The world matrix becomes the top entry, which is dropped.
bool GR_3D_Transform_Stack_Pop();
// The world matrix becomes the top entry, which stays (the room extents are
// not marked dirty).
bool GR_3D_Transform_Stack_Top();
// Drops the top entry; the world matrix stays.
bool GR_3D_Transform_Stack_Discard();

// The point (x, y, z) through the world matrix (no division by w).
void GR_3D_TransformVertex(float& x, float& y, float& z);
// Does nothing.
void Fr_GetMatrix(int slot);

// Back to the start values (tests): depth 0, an empty stack.
void WorldTransform_Reset();
