// Current matrices, viewport, region, view area, room extents and frustum.
#include "engine/graphics/gl/matrices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kCullModeState = 8;

const ovFrustum kInitialFrustum = {
    {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}};

void CopyMatrix(ovMatrix& out, const float* m) {
    for (int i = 0; i < 16; ++i)
        out.m[i] = m[i];
}

void DeriveWorldView() {
    ovMatrix* cur = Graphics::m_CurrentMatrix;
    ovMatrix::Multiply(cur[eMatrixWorldView], cur[eMatrixWorld], cur[eMatrixView]);
}

void DeriveWorldViewProjection() {
    ovMatrix* cur = Graphics::m_CurrentMatrix;
    ovMatrix::Multiply(cur[eMatrixWorldViewProjection], cur[eMatrixWorldView], cur[eMatrixProjection]);
}

// The front face depends on the projection's orientation, so the cull mode
// goes to GL again after every projection change.
void ReapplyCullMode() {
    Graphics::SetRenderState(kCullModeState, g_States.GetRenderState(kCullModeState));
}

// Steps shared by SetMatrix and SetMatrices once the matrices are stored.
void MatricesChanged() {
    if (g_UsingGL2 == 1 && g_ActiveUserShader != nullptr)
        Shader_Set_Uniform_Matrix_N(g_ActiveUserShader->m_uniformMatrices, 5, Graphics::m_CurrentMatrix[0].m);
    ++g_MatrixSetID;
}

} // namespace

int g_MatrixSetID = 0;
ovMatrix Graphics::m_CurrentMatrix[5] = {};
bool Graphics::m_ViewFrustumDirty = true;
ovFrustum Graphics::m_ViewFrustum = kInitialFrustum;

int g_ViewPortX = -1, g_ViewPortY = -1, g_ViewPortW = -1, g_ViewPortH = -1;
int old_view_port_x = 0, old_view_port_y = 0, old_view_port_w = 0, old_view_port_h = 0;
float g_ViewAreaX = -1, g_ViewAreaY = -1, g_ViewAreaW = -1, g_ViewAreaH = -1, g_ViewAreaA = -1;
int g_ProjIsOrtho = 1;
float g_ProjNear = 1.0f, g_ProjFar = 32000.0f;
OvRoomExtents g_roomExtents = {};
OvRoomExtents g_transRoomExtents = {};
bool g_transRoomExtentsDirty = true;

// --- frustum ---------------------------------------------------------------------------------------------

void ovFrustum::FromViewProjMat(const ovMatrix& mat) {
    auto col = [&](int k, int r) { return mat.m[r * 4 + k]; };
    for (int r = 0; r < 4; ++r) {
        planes[0][r] = col(3, r) + col(0, r);
        planes[1][r] = col(3, r) - col(0, r);
        planes[2][r] = col(3, r) - col(1, r);
        planes[3][r] = col(3, r) + col(1, r);
        planes[4][r] = col(2, r);
        planes[5][r] = col(3, r) - col(2, r);
    }
    for (auto& p : planes) {
        const float sum = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        const float k = sum > 0.0f ? 1.0f / sqrtf(sum) : std::numeric_limits<float>::infinity();
        for (float& v : p)
            v *= k;
    }
}

bool ovFrustum::IntersectsSphere(const ovVector3& c, float radius) const {
    for (const auto& p : planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
}

const ovFrustum& Graphics::GetViewFrustum() {
    if (m_ViewFrustumDirty) {
        ovMatrix viewProj;
        ovMatrix::Multiply(viewProj, m_CurrentMatrix[eMatrixView], m_CurrentMatrix[eMatrixProjection]);
        m_ViewFrustum.FromViewProjMat(viewProj);
        m_ViewFrustumDirty = false;
    }
    return m_ViewFrustum;
}

// --- matrices --------------------------------------------------------------------------------------------

void Graphics::GetMatrix(eMatrix slot, float* out) {
    if (slot < 0 || slot > eMatrixWorldViewProjection || out == nullptr) return;
    for (int i = 0; i < 16; ++i)
        out[i] = m_CurrentMatrix[slot].m[i];
}

void Graphics::SetMatrix(eMatrix slot, const float* m) {
    if (!g_GraphicsInitialised || slot < 0 || slot > eMatrixWorldViewProjection || m == nullptr) return;
    Graphics::Flush();
    CopyMatrix(m_CurrentMatrix[slot], m);
    if (slot == eMatrixProjection) {
        DeriveWorldViewProjection();
        ReapplyCullMode();
    } else {
        DeriveWorldView();
        DeriveWorldViewProjection();
    }
    MatricesChanged();
    if (slot == eMatrixView || slot == eMatrixProjection) m_ViewFrustumDirty = true;
}

void Graphics::SetMatrices(const float* world, const float* view, const float* projection) {
    if (!g_GraphicsInitialised) return;
    Graphics::Flush();
    if (view != nullptr) {
        CopyMatrix(m_CurrentMatrix[eMatrixView], view);
        m_ViewFrustumDirty = true;
    }
    if (projection != nullptr) {
        CopyMatrix(m_CurrentMatrix[eMatrixProjection], projection);
        m_ViewFrustumDirty = true;
    }
    if (world != nullptr) CopyMatrix(m_CurrentMatrix[eMatrixWorld], world);
    if (world != nullptr || view != nullptr) DeriveWorldView();
    DeriveWorldViewProjection();
    if (projection != nullptr) ReapplyCullMode();
    MatricesChanged();
}

// --- viewport and region ---------------------------------------------------------------------------------

void Graphics::SetViewPort(int x, int y, int w, int h) {
    old_view_port_x = x;
    old_view_port_y = y;
    old_view_port_w = w;
    old_view_port_h = h;
    if (g_RenderTargetActive == 1) {
        // Window rows count from the bottom in GL. Computed wide so that
        // extreme rectangles cannot overflow; GL clips what lies outside.
        const int64_t row = (int64_t)GR_Window_Get_Height() - y - h;
        y = (int)std::max<int64_t>(std::min<int64_t>(row, INT32_MAX), INT32_MIN);
    }
    g_GL.Enable(GL_SCISSOR_TEST);
    g_GL.Viewport(x, y, w, h);
    g_GL.Scissor(x, y, w, h);
}

void GR_D3D_Set_View_Port(int x, int y, int w, int h) {
    if (!g_GraphicsInitialised) return;
    Graphics::Flush();
    g_ViewPortX = x;
    g_ViewPortY = y;
    g_ViewPortW = w;
    g_ViewPortH = h;
    Graphics::SetViewPort(x, y, w, h);
}

void GR_D3D_Set_Region(int w, int h) {
    w = std::min(w, (int)g_DisplayWidth);
    h = std::min(h, (int)g_DisplayHeight);
    if (w == region_width && h == region_height) return;
    region_width = w;
    region_height = h;
    GR_D3D_Set_View_Port(0, 0, w, h);
    GR_D3D_Set_View_Area(0, 0, (float)w, (float)h, 0);
}

void GR_D3D_Get_Region(int& w, int& h) {
    w = region_width;
    h = region_height;
}

// --- view area and room extents --------------------------------------------------------------------------

void SetViewExtents(float x, float y, float w, float h, float angle) {
    if (fabsf(angle) < 0.001f) {
        g_roomExtents = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    const float a = angle * kDegToRad;
    const float s = fabsf(sinf(a)), c = fabsf(cosf(a));
    const float rw = c * w + s * h, rh = s * w + c * h;
    g_roomExtents = {x + (w - rw) / 2, y + (h - rh) / 2, x + (w + rw) / 2, y + (h + rh) / 2};
}

void StoreViewArea(float x, float y, float w, float h, float angle) {
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle) {
    StoreViewArea(x, y, w, h, angle);

    const float a = -angle * kDegToRad;
    const ovVector3 eye = {x + w / 2, y + h / 2, -16000.0f};
    const ovVector3 target = {x + w / 2, y + h / 2, 0.0f};
    const ovVector3 up = {sinf(a), cosf(a), 0.0f};
    ovMatrix view, projection;
    ovMatrix::LookAtLH(view, eye, target, up);
    g_ProjIsOrtho = 1;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    // The window's projection is flipped so that y grows downwards on screen;
    // a surface's is not.
    ovMatrix::OrthoLH(projection, w, -h * (float)g_RenderTargetActive, 1.0f, 32000.0f);
    Graphics::SetMatrices(nullptr, view.m, projection.m);
}

void DirtyRoomExtents() {
    g_transRoomExtentsDirty = true;
}

void UpdateTransRoomExtents() {
    if (!g_transRoomExtentsDirty) return;
    ovMatrix inv = Graphics::m_CurrentMatrix[eMatrixWorld];
    inv.Invert();
    const OvRoomExtents& e = g_roomExtents;
    const float corners[4][2] = {{e.left, e.top}, {e.right, e.top}, {e.right, e.bottom}, {e.left, e.bottom}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        const float tx = truncf(x * inv.m[0] + y * inv.m[4] + inv.m[12]);
        const float ty = truncf(x * inv.m[1] + y * inv.m[5] + inv.m[13]);
        if (i == 0) {
            g_transRoomExtents = {tx, ty, tx, ty};
            continue;
        }
        g_transRoomExtents.left = std::min(g_transRoomExtents.left, tx);
        g_transRoomExtents.top = std::min(g_transRoomExtents.top, ty);
        g_transRoomExtents.right = std::max(g_transRoomExtents.right, tx);
        g_transRoomExtents.bottom = std::max(g_transRoomExtents.bottom, ty);
    }
    g_transRoomExtentsDirty = false;
}

void Matrices_Reset() {
    g_MatrixSetID = 0;
    for (ovMatrix& m : Graphics::m_CurrentMatrix)
        m = ovMatrix{};
    Graphics::m_ViewFrustumDirty = true;
    Graphics::m_ViewFrustum = kInitialFrustum;
    g_ViewPortX = g_ViewPortY = g_ViewPortW = g_ViewPortH = -1;
    old_view_port_x = old_view_port_y = old_view_port_w = old_view_port_h = 0;
    g_ViewAreaX = g_ViewAreaY = g_ViewAreaW = g_ViewAreaH = g_ViewAreaA = -1;
    g_ProjIsOrtho = 1;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    g_roomExtents = {};
    g_transRoomExtents = {};
    g_transRoomExtentsDirty = true;
}
