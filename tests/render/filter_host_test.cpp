// Filter hosts on a headless GL context: a single-layer filter draws its layer
// into a cleared pooled surface and composites it premultiplied, blend states
// survive, the time uniforms follow the steps, the pool keeps a released
// surface for one step, and layers named "filter_..." find their shader.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/surfaces.h"
#include "engine/render/effect_instance.h"
#include "engine/render/effects_manager.h"
#include "engine/render/shader_table.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/events.h"
#include "engine/script/object/method_call.h"
#include "engine/support/console.h"
#include "engine/support/threads/timing.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/shader_fixture.h"

namespace {

const char kVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 fr_Matrices[5];
varying vec2 v_uv;
void main() {
    gl_Position = fr_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
}
)";
// Passes the layer through; the time uniforms add too little to show.
const char kFragment[] = R"(#version 120
uniform sampler2D fr_BaseTexture;
uniform float fr_vTime;
uniform float fr_pPreMultiplyAlpha;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(fr_BaseTexture, v_uv) + vec4((fr_vTime + fr_pPreMultiplyAlpha) * 0.000001);
}
)";

// Swaps red and blue.
const char kSwapFragment[] = R"(#version 120
uniform sampler2D fr_BaseTexture;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(fr_BaseTexture, v_uv).bgra; }
)";

int64_t g_now = 0;

class FilterHostTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        g_fInhibitDefaultOutput = true;
        ASSERT_TRUE(pushRenderBufferStack());
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
        const shadertest::ShaderImage image =
            shadertest::BuildShaderImage({shadertest::GlslShader("_filter_y_shader", kVertex, kFragment),
                                          shadertest::GlslShader("swap_shader", kVertex, kSwapFragment)});
        ASSERT_TRUE(image.Load());
        ASSERT_EQ(GetShader(0)->m_pErrorText, nullptr) << GetShader(0)->m_pErrorText;
        ASSERT_EQ(GetShader(1)->m_pErrorText, nullptr) << GetShader(1)->m_pErrorText;
        Current_Event_Type = EVENT_DRAW;
        Current_Event_Number = 0;
        g_now = 1000000;
        Timing_SetClock([] { return g_now; });
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Current_Event_Type = 0;
        gltest::DeviceTest::TearDown();
    }

    // A single-layer filter over the table's shader.
    static FilterHost* SingleLayerHost() {
        EffectInstance* fx = g_EffectsManager.CreateNewEffectInstance("_filter_y");
        EXPECT_NE(fx, nullptr);
        auto* host = static_cast<FilterHost*>(fx->m_pHost);
        host->Add("frAffectsSingleLayerOnly", 1, 7);
        return host;
    }
    // A surface target cleared to opaque blue.
    static int BlueTarget() {
        const int target = GR_Surface_Create(kWidth, kHeight, -1);
        OvFRL_surface_set_target(target);
        GR_Draw_Clear_Alpha(0xFF0000, 1.0f);
        return target;
    }
    // The current target's pixel as 0xAABBGGRR.
    static uint32_t TargetPixel(int x, int y) {
        Graphics::Flush();
        uint32_t rgba = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
        return rgba;
    }
    static int Channel(uint32_t rgba, int shift) { return (int)(rgba >> shift & 0xFF); }
};

TEST_F(FilterHostTest, SingleLayerDrawsIntoAClearedPoolSurfaceAndCompositesPremultiplied) {
    FilterHost* host = SingleLayerHost();
    const int target = BlueTarget();
    host->LayerBegin(0);
    ASSERT_GE(host->m_tempSurface, 0);
    EXPECT_EQ(OvFRL_surface_get_target(), host->m_tempSurface);
    EXPECT_EQ(g_States.GetRenderState(eRS_SepAlphaEnable), 1u);
    // Half-transparent red over the left half of the layer.
    OvFRL_draw_set_alpha(0.5f);
    GR_Draw_Rectangle_Ext(0, 0, kWidth / 2 - 1, kHeight, 0xFF, 0xFF, 0xFF, 0xFF, false);
    OvFRL_draw_set_alpha(1.0f);
    host->LayerEnd(0);

    EXPECT_EQ(OvFRL_surface_get_target(), target);
    EXPECT_EQ(host->m_tempSurface, -1);
    ASSERT_EQ(g_EffectsManager.TempSurfaces().size(), 1u);
    EXPECT_FALSE(g_EffectsManager.TempSurfaces()[0].inUse);
    EXPECT_EQ(g_States.GetRenderState(eRS_SepAlphaEnable), 0u) << "the render state is popped";
    // Left: red 0.5 premultiplied over blue: (0.5, 0, 0.5). Right: blue untouched.
    const uint32_t left = TargetPixel(8, 24), right = TargetPixel(56, 24);
    EXPECT_NEAR(Channel(left, 0), 128, 3);
    EXPECT_NEAR(Channel(left, 16), 128, 3);
    EXPECT_EQ(right & 0xFFFFFFu, 0xFF0000u);
    OvFRL_surface_reset_target();
}

TEST_F(FilterHostTest, AFullScreenFilterOnAnEmptyLayerFiltersWhatTheTargetHolds) {
    EffectInstance* fx = g_EffectsManager.CreateNewEffectInstance("swap");
    ASSERT_NE(fx, nullptr);
    auto* host = static_cast<FilterHost*>(fx->m_pHost);
    const int target = BlueTarget();
    host->LayerBegin(0);
    EXPECT_EQ(OvFRL_surface_get_target(), target) << "a full-screen filter draws the layer in place";
    host->LayerEnd(0);
    EXPECT_EQ(OvFRL_surface_get_target(), target);
    EXPECT_EQ(TargetPixel(32, 24) & 0xFFFFFFu, 0x0000FFu) << "blue became red";
    ASSERT_EQ(g_EffectsManager.TempSurfaces().size(), 1u);
    EXPECT_FALSE(g_EffectsManager.TempSurfaces()[0].inUse);
    OvFRL_surface_reset_target();
}

TEST_F(FilterHostTest, AnAdditiveLayerKeepsItsBlendStateAndOtherEventsDoNothing) {
    FilterHost* host = SingleLayerHost();
    BlueTarget();
    GR_D3D_Set_Blend(1);
    const unsigned src = g_States.GetRenderState(eRS_SrcBlend), dest = g_States.GetRenderState(eRS_DestBlend);
    host->LayerBegin(0);
    EXPECT_EQ(g_States.GetRenderState(eRS_SepAlphaEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), dest);
    host->LayerEnd(0);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), src);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), dest);

    Current_Event_Number = 64; // the GUI event
    host->LayerBegin(0);
    EXPECT_EQ(host->m_tempSurface, -1);
    OvFRL_surface_reset_target();
}

TEST_F(FilterHostTest, CleanupBetweenBeginAndEndPopsTargetAndStatesAndReleasesTheSurface) {
    FilterHost* host = SingleLayerHost();
    const int target = BlueTarget();
    const int depth = g_States.Depth();
    host->LayerBegin(0);
    CallObjectFunc(host, "cleanup", 0, nullptr);
    EXPECT_EQ(OvFRL_surface_get_target(), target);
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_FALSE(g_EffectsManager.TempSurfaces()[0].inUse);
    host->LayerEnd(0); // a full-screen pass over the target now; nothing is left held
    EXPECT_EQ(OvFRL_surface_get_target(), target);
    EXPECT_EQ(g_States.Depth(), depth);
    OvFRL_surface_reset_target();
}

TEST_F(FilterHostTest, TimeUniformIsZeroUntilTheSecondStep) {
    FilterHost* host = SingleLayerHost();
    const GLuint program = (GLuint)Shader_Get(GetShader(0)->m_shaderIndex)->program;
    const GLint time = glGetUniformLocation(program, "fr_vTime");
    ASSERT_GE(time, 0);
    auto filteredTime = [&] {
        host->LayerBegin(0);
        host->LayerEnd(0);
        float value = -1;
        glGetUniformfv(program, time, &value);
        return value;
    };
    BlueTarget();
    host->Step();
    g_now += 500000;
    EXPECT_EQ(filteredTime(), 0.0f);
    host->Step();
    EXPECT_FLOAT_EQ(filteredTime(), 0.5f);
    OvFRL_surface_reset_target();
}

TEST_F(FilterHostTest, APoolSurfaceIsReusedAfterReleaseAndFreedTwoStepsLater) {
    EffectsManager& m = g_EffectsManager;
    const int s = m.StepCount();
    const int a = m.AcquireTempSurface(16, 8);
    EXPECT_NE(m.AcquireTempSurface(16, 8), a) << "in use: a second surface";
    m.ReleaseTempSurface(a);
    m.StepEffectsForRoom(nullptr); // clean-up at s
    EXPECT_EQ(m.AcquireTempSurface(16, 8), a) << "released surfaces are handed out again";
    m.ReleaseTempSurface(a);
    const int stamp = m.StepCount();
    EXPECT_EQ(stamp, s + 1);
    m.StepEffectsForRoom(nullptr); // at stamp: kept
    m.StepEffectsForRoom(nullptr); // at stamp + 1: kept
    EXPECT_TRUE(GR_Surface_Exists(a));
    m.StepEffectsForRoom(nullptr); // at stamp + 2: freed
    EXPECT_FALSE(GR_Surface_Exists(a));
    m.Clean();
    EXPECT_TRUE(m.TempSurfaces().empty());
}

TEST_F(FilterHostTest, AFilterLayerFindsItsShaderByName) {
    CRoom* room = new CRoom();
    CLayer* layer = CLayerManager::AddLayer(room, 10, "filter_y");
    CLayer* plain = CLayerManager::AddLayer(room, 20, "plain");
    g_EffectsManager.SetupLayerEffect(room, layer);
    g_EffectsManager.SetupLayerEffect(room, plain);
    auto* host = static_cast<FilterHost*>(g_EffectsManager.GetEffectFromRValue(&layer->m_effect));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->m_kind, FILTERHOST_OBJECT_KIND);
    EXPECT_EQ(host->m_pShader, GetShader(0));
    EXPECT_EQ(KindOf(plain->m_effect), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(room->m_numEffectLayerIDs, 1);
    g_EffectsManager.CleanRoomEffects(room);
    delete room;
}

} // namespace
