// Current matrices, view area and room extents, viewport rows, frustum
// culling and the inverse-world room extents.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/shader_manager.h"
#include "tests/graphics/gl_test_context.h"

namespace {

class MatricesTest : public gltest::DeviceTest {};

ovVector3 Apply(const ovMatrix& m, float x, float y, float z) {
    return {x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
            x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]};
}

ovMatrix Translation(float x, float y, float z) {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

void ExpectMatrixNear(const ovMatrix& a, const ovMatrix& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << "element " << i;
}

TEST_F(MatricesTest, ViewAreaSetsExtentsViewAndFlippedProjection) {
    struct Case {
        float angle;
        OvRoomExtents extents;
        float tolerance;
    };
    const Case cases[] = {
        {0, {-0.999f, -0.999f, 640.999f, 480.999f}, 1e-4f},
        {90, {80, -80, 560, 560}, 1e-2f}, // rotated: the bounding box, no pad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        GR_D3D_Set_View_Area(0, 0, 640, 480, c.angle);
        EXPECT_NEAR(g_roomExtents.left, c.extents.left, c.tolerance);
        EXPECT_NEAR(g_roomExtents.top, c.extents.top, c.tolerance);
        EXPECT_NEAR(g_roomExtents.right, c.extents.right, c.tolerance);
        EXPECT_NEAR(g_roomExtents.bottom, c.extents.bottom, c.tolerance);
        EXPECT_EQ(g_ProjIsOrtho, 1);
    }
    // Unrotated, the eye sits over the centre at z -16000, and the window's
    // flipped projection takes world (0, 0) to the top-left corner (clip
    // x -1, y +1).
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    const ovVector3 eye = Apply(Graphics::m_CurrentMatrix[eMatrixView], 320, 240, -16000);
    EXPECT_NEAR(eye.x, 0, 1e-3f);
    EXPECT_NEAR(eye.y, 0, 1e-3f);
    EXPECT_NEAR(eye.z, 0, 1e-3f);
    const ovVector3 top = Apply(Graphics::m_CurrentMatrix[eMatrixWorldViewProjection], 0, 0, 0);
    EXPECT_NEAR(top.x, -1, 1e-5f);
    EXPECT_NEAR(top.y, 1, 1e-5f);

    // A region change clamps to the display and resets viewport and view.
    GR_D3D_Set_Region(5000, 100);
    int w = 0, h = 0;
    GR_D3D_Get_Region(w, h);
    EXPECT_EQ(w, g_DisplayWidth);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(g_ViewPortW, g_DisplayWidth);
    EXPECT_EQ(g_ViewAreaH, 100);
}

TEST_F(MatricesTest, SettingAMatrixDerivesTheProductsAndDirtiesTheFrustumOnlyForViewOrProjection) {
    Graphics::GetViewFrustum();
    ASSERT_FALSE(Graphics::m_ViewFrustumDirty);
    const int id = g_MatrixSetID;
    const ovMatrix world = Translation(5, 6, 7);
    Graphics::SetMatrix(eMatrixWorld, world.m);
    EXPECT_EQ(g_MatrixSetID, id + 1);
    EXPECT_FALSE(Graphics::m_ViewFrustumDirty);
    const ovMatrix* cur = Graphics::m_CurrentMatrix;
    ovMatrix wv, wvp;
    ovMatrix::Multiply(wv, world, cur[eMatrixView]);
    ovMatrix::Multiply(wvp, wv, cur[eMatrixProjection]);
    ExpectMatrixNear(cur[eMatrixWorldView], wv);
    ExpectMatrixNear(cur[eMatrixWorldViewProjection], wvp);

    float projection[16];
    Graphics::GetMatrix(eMatrixProjection, projection);
    Graphics::SetMatrix(eMatrixProjection, projection);
    EXPECT_TRUE(Graphics::m_ViewFrustumDirty);
    EXPECT_EQ(g_MatrixSetID, id + 2);
}

TEST_F(MatricesTest, ProjectionChangeSendsTheCullModeAgain) {
    g_States.SetRenderState(8, 2);
    g_States.Flush();
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE); // behind the cache's back
    float projection[16];
    Graphics::GetMatrix(eMatrixProjection, projection);
    Graphics::SetMatrix(eMatrixProjection, projection);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(MatricesTest, MatrixChangesReachTheActiveUserShader) {
    Shader shader;
    shader.m_pVertexSource = "#version 120\nattribute vec3 in_Position;\nuniform mat4 fr_Matrices[5];\n"
                             "void main() { gl_Position = fr_Matrices[4] * vec4(in_Position, 1.0); }\n";
    shader.m_pFragmentSource = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    ASSERT_TRUE(Shader_Load(&shader));
    ASSERT_GE(shader.m_uniformMatrices, 0);
    g_ActiveUserShader = &shader;
    SetShader(&shader);
    Shader_Commit();
    const ovMatrix world = Translation(1, 2, 3);
    Graphics::SetMatrix(eMatrixWorld, world.m);
    const GLuint program = (GLuint)Shader_Get(shader.m_shaderIndex)->program;
    std::vector<float> uploaded(16);
    glGetUniformfv(program, glGetUniformLocation(program, "fr_Matrices[2]"), uploaded.data());
    EXPECT_EQ(uploaded, std::vector<float>(world.m, world.m + 16));
}

TEST_F(MatricesTest, ViewportRowsCountFromTheBottomOnlyWhileDrawingToTheWindow) {
    g_DeviceHeight = 600; // the window's drawable height
    struct Case {
        int sign;
        GLint glY;
    };
    for (const Case& c : {Case{1, 550}, Case{-1, 0}}) {
        SCOPED_TRACE(c.sign);
        g_RenderTargetActive = c.sign;
        Graphics::SetViewPort(0, 0, 100, 50);
        GLint viewport[4], scissor[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        EXPECT_EQ(viewport[1], c.glY);
        EXPECT_EQ(scissor[1], c.glY);
        EXPECT_EQ(viewport[3], 50);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(old_view_port_y, 0) << "remembered with a top-left origin";
    }
    g_RenderTargetActive = 1;
}

TEST_F(MatricesTest, SphereTouchingTheLeftPlaneFromOutsideIntersects) {
    // A power-of-two view keeps the planes exact.
    GR_D3D_Set_View_Area(0, 0, 512, 256, 0);
    const ovFrustum& frustum = Graphics::GetViewFrustum();
    EXPECT_TRUE(frustum.IntersectsSphere({-5.0f, 128, 100}, 5.0f));
    EXPECT_FALSE(frustum.IntersectsSphere({-5.01f, 128, 100}, 5.0f));
    EXPECT_TRUE(frustum.IntersectsSphere({256, 128, 100}, 0.0f));
    EXPECT_FALSE(frustum.IntersectsSphere({256, 300, 100}, 1.0f)) << "below the bottom edge";
}

TEST_F(MatricesTest, RoomExtentsFollowTheInverseWorldWhenMarkedDirty) {
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    const ovMatrix world = Translation(100, 50, 0);
    Graphics::SetMatrix(eMatrixWorld, world.m);
    DirtyRoomExtents();
    UpdateTransRoomExtents();
    EXPECT_FLOAT_EQ(g_transRoomExtents.left, -100); // -100.999 truncated toward zero
    EXPECT_FLOAT_EQ(g_transRoomExtents.top, -50);
    EXPECT_FLOAT_EQ(g_transRoomExtents.right, 540);
    EXPECT_FLOAT_EQ(g_transRoomExtents.bottom, 430);
    EXPECT_FALSE(g_transRoomExtentsDirty);
}

} // namespace
