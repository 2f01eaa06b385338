// The geometric state every draw depends on: the five current matrices and
// the counter that tells programs to re-read them, the viewport and scissor
// rectangle, the drawing region, the 2D view area with its view and
// projection, the room extents (the world rectangle a view can see) and the
// view frustum that sprite culling tests against.
//
// Matrices are ovMatrix (support/containers/matrix.h): row-major, row
// vectors, left-handed. Callers: the device's start, cameras, surfaces, the
// transform and projection builtins and sprite drawing. Main thread only.
#pragma once

#include <cstdint>

#include "engine/support/containers/matrix.h"

// Slots of the current matrices. World-view (= world x view) and
// world-view-projection (= world-view x projection) are always derived;
// writing them directly is overwritten at once.
enum eMatrix {
    eMatrixView = 0,
    eMatrixProjection = 1,
    eMatrixWorld = 2,
    eMatrixWorldView = 3,
    eMatrixWorldViewProjection = 4,
};

// Six planes (a, b, c, d); a point p is inside a plane when
// a*p.x + b*p.y + c*p.z + d >= 0. With col k = column k of view x projection:
//   0 = col3 + col0 (x >= -w)   1 = col3 - col0 (x <= w)
//   2 = col3 - col1 (y <= w)    3 = col3 + col1 (y >= -w)
//   4 = col2        (z >= 0)    5 = col3 - col2 (z <= w)
struct ovFrustum {
    float planes[6][4];

    // Builds the planes from a view-projection matrix and scales each by
    // 1 / sqrt(a^2 + b^2 + c^2) (+infinity when that sum is not positive).
    void FromViewProjMat(const ovMatrix& m);
    // False when some plane has the centre further than radius outside it; a
    // sphere touching a plane from outside intersects.
    bool IntersectsSphere(const ovVector3& centre, float radius) const;
};

// Raised by every matrix change; a program re-uploads "fr_Matrices" when
// its remembered id differs. [0]
extern int g_MatrixSetID;

namespace Graphics {
// The five current matrices, indexed by eMatrix; zero until the device's
// start sets them.
extern ovMatrix m_CurrentMatrix[5];
// The frustum must be rebuilt from view x projection. [true]
extern bool m_ViewFrustumDirty;
// [six planes (0, 0, 1, 0)]
extern ovFrustum m_ViewFrustum;

// Copies the 16 floats of a slot.
void GetMatrix(eMatrix slot, float* out);
// Flushes the batcher and sets one matrix (the derived slots follow); a
// projection change re-applies the cull mode. Uploads the five matrices to
// the user program in effect and raises g_MatrixSetID. Nothing while
// graphics are not initialised.
void SetMatrix(eMatrix slot, const float* m);
// The same for world, view and projection at once; null leaves that one.
void SetMatrices(const float* world, const float* view, const float* projection);
// Remembers the rectangle (top-left origin), converts y to GL's bottom-up
// rows while drawing to the window, and sets viewport and scissor to it.
void SetViewPort(int x, int y, int w, int h);
// The current frustum, rebuilt first when dirty.
const ovFrustum& GetViewFrustum();
} // namespace Graphics

// The viewport last set through GR_D3D_Set_View_Port (top-left origin). [-1]
extern int g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH;
// The rectangle last given to Graphics::SetViewPort (top-left origin).
extern int old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h;
// The 2D view area: position, size and angle in degrees. [-1]
extern float g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA;
// Kind and depth range of the current projection. [1, 1.0, 32000.0]
extern int g_ProjIsOrtho;
extern float g_ProjNear, g_ProjFar;

// Room extents: left, top, right, bottom.
struct OvRoomExtents {
    float left, top, right, bottom;
};
extern OvRoomExtents g_roomExtents;
// The room extents carried back through the inverse world matrix, and
// whether they are stale. [-, true]
extern OvRoomExtents g_transRoomExtents;
extern bool g_transRoomExtentsDirty;

// When initialised: flushes, stores the rectangle in g_ViewPort* and calls
// Graphics::SetViewPort.
void GR_D3D_Set_View_Port(int x, int y, int w, int h);
// The drawing region, clamped to the display size; a change resets the
// viewport and the view area to the whole region.
void GR_D3D_Set_Region(int w, int h);
void GR_D3D_Get_Region(int& w, int& h);
// The 2D view: view area, room extents, view and orthographic projection
// (flipped vertically while drawing to the window).
void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle);
// The room extents alone: padded by 0.999 when unrotated, else the bounding
// box of the rotated area.
void SetViewExtents(float x, float y, float w, float h, float angle);
// Stores the view area in g_ViewArea* and derives the room extents from it.
void StoreViewArea(float x, float y, float w, float h, float angle);
// Marks g_transRoomExtents stale (a world, view or projection change).
void DirtyRoomExtents();
// Recomputes g_transRoomExtents when stale.
void UpdateTransRoomExtents();

// Back to the start values (tests); no GL call.
void Matrices_Reset();
