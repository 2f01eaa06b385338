// The render and sampler state cache against a recording GL table: only
// pending values reach GL, at flush time, in index order; the state stack;
// the GL translation of each state; the settings family.
#include "engine/graphics/gl/render_state_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/device.h"
#include "engine/support/stub_log.h"
#include "tests/graphics/gl_recording.h"

namespace {

using glrec::Calls;
using glrec::Line;

class RenderStates : public glrec::GLRecordingTest {
protected:
    void SetUp() override {
        GLRecordingTest::SetUp();
        updatesBase_ = g_TexParamUpdateID;
    }
    // Every applied sampler state re-applies its stage's texture settings
    // once, raising the sampler-change counter.
    int SamplerUpdates() const { return g_TexParamUpdateID - updatesBase_; }
    // Everything applied; nothing recorded yet.
    void Settle() {
        g_States.Force();
        Calls().clear();
        updatesBase_ = g_TexParamUpdateID;
    }
    int updatesBase_ = 0;
};

TEST_F(RenderStates, BlendRequestReachesGLAtTheNextFlushAsOneSeparateCall) {
    Settle();
    g_States.SetRenderState(eRS_SrcBlend, 2); // one; 7, 34, 35 keep 6, 5, 6
    EXPECT_TRUE(g_States.AnyDirty());
    EXPECT_TRUE(Calls().empty()) << "a request makes no GL call";
    g_States.Flush();
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line("BlendFuncSeparate", GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
    EXPECT_FALSE(g_States.AnyDirty());
    Calls().clear();
    g_States.Flush();
    EXPECT_TRUE(Calls().empty()) << "an applied value is not sent again";
}

TEST_F(RenderStates, RequestingTheAppliedValueAgainLeavesNothingPending) {
    Settle();
    for (int state : {eRS_ZTestEnable, eRS_ZWriteEnable, eRS_SrcBlend, eRS_BlendEnable, eRS_ColorWriteEnable,
                      eRS_StencilWriteMask}) {
        SCOPED_TRACE(state);
        const unsigned applied = g_States.GetRenderState(state);
        g_States.SetRenderState(state, applied + 1);
        EXPECT_TRUE(g_States.AnyDirty());
        g_States.SetRenderState(state, applied);
        EXPECT_FALSE(g_States.AnyDirty());
    }
    for (int stage = 0; stage < kSamplerStageCount; ++stage) {
        for (int state : {eSS_MagFilter, eSS_AddressV, eSS_MaxMip, eSS_MipEnable}) {
            SCOPED_TRACE(stage * 100 + state);
            const unsigned applied = g_States.GetCurrentSamplerState(stage, state);
            g_States.SetSamplerState(stage, state, applied + 1);
            EXPECT_TRUE(g_States.AnyDirty());
            EXPECT_EQ(g_States.GetSamplerState(stage, state), applied + 1);
            EXPECT_EQ(g_States.GetCurrentSamplerState(stage, state), applied);
            g_States.SetSamplerState(stage, state, applied);
            EXPECT_FALSE(g_States.AnyDirty());
        }
    }
    g_States.Flush();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SamplerUpdates(), 0);
}

TEST_F(RenderStates, PendingStatesApplyInIndexOrder) {
    Settle();
    g_States.SetRenderState(eRS_StencilWriteMask, 0xFF);
    g_States.SetRenderState(eRS_ColorWriteEnable, 7);
    g_States.SetRenderState(eRS_StencilFunc, 3);
    g_States.SetRenderState(eRS_ZTestEnable, 1);
    g_States.SetSamplerState(3, eSS_AddressU, 0);
    g_States.SetSamplerState(7, eSS_MipBias, std::bit_cast<unsigned>(0.5f));
    g_States.Flush();
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line("Enable", GL_DEPTH_TEST), Line("ColorMask", 1, 1, 1, 0),
                                                 Line("StencilFunc", GL_EQUAL, 0, 0xFFFFFFFFu),
                                                 Line("StencilMask", 0xFFu)}));
    EXPECT_EQ(SamplerUpdates(), 2);
    EXPECT_EQ(g_TextureWrapModeU[3], 0);
    EXPECT_EQ(g_TextureMipBias[7], 0.5f);
}

TEST_F(RenderStates, ForceAfterResetSendsEveryStateAndUnusedOnesMakeNoCall) {
    g_States.Reset();
    const int updates = g_TexParamUpdateID;
    g_States.Force();
    EXPECT_EQ(SamplerUpdates(), 80);
    EXPECT_EQ(g_TexParamUpdateID - updates, 80);
    // One call for each applied state (1, 4, 6 to 9, 12, 24 to 32, 34, 35);
    // states that are kept or not applied make none.
    EXPECT_EQ(Calls().size(), 18u);
    EXPECT_EQ(Calls().front(), Line("Disable", GL_DEPTH_TEST));
    EXPECT_EQ(Calls().back(), Line("BlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(g_States.AnyDirty());
}

TEST_F(RenderStates, ThirtyTwoSavesOverflowOnceAndARestoreReturnsToTheThirtyFirst) {
    const std::string overflow = "GPU state stack has run out of space\n";
    for (unsigned i = 1; i <= 32; ++i) {
        g_States.SetRenderState(eRS_AlphaTestRef, i);
        g_States.SaveStates();
        EXPECT_EQ(CountLines(overflow), i == 32 ? 1 : 0) << i;
    }
    g_States.SetRenderState(eRS_AlphaTestRef, 99);
    g_States.RestoreStates();
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaTestRef), 31u);
    EXPECT_EQ(g_States.PeekPrevState(eRS_AlphaTestRef), 30u);
    EXPECT_EQ(g_States.PeekPrevState(36), 0u);
}

TEST_F(RenderStates, RestoreWithNothingSavedLogsAndRequestsTheDefaults) {
    Settle();
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetSamplerState(2, eSS_MinFilter, 0);
    g_States.RestoreStates();
    EXPECT_EQ(CountLines("Attempting to drop below bottom of GPU state stack\n"), 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 15u);
    EXPECT_EQ(g_States.GetSamplerState(2, eSS_MinFilter), 1u);
    EXPECT_FALSE(g_States.AnyDirty()) << "the restored values are the applied ones";

    EXPECT_EQ(g_States.PeekPrevState(eRS_ColorWriteEnable), 0u);
    EXPECT_EQ(g_States.PeekPrevSamplerState(0, eSS_MagFilter), 0u);
    EXPECT_EQ(CountLines("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"),
              1);
    EXPECT_EQ(
        CountLines("RenderStateManager::PeekPrevSamplerState() - state stack is empty so nothing to read\n"),
        1);
}

TEST_F(RenderStates, OutOfRangeStatesAreIgnoredAndReadAsZero) {
    Settle();
    g_States.SetRenderState(36, 1);
    g_States.SetRenderState(-1, 1);
    g_States.SetSamplerState(8, eSS_MagFilter, 0);
    g_States.SetSamplerState(0, 10, 0);
    EXPECT_FALSE(g_States.AnyDirty());
    EXPECT_EQ(g_States.GetRenderState(36), 0u);
    EXPECT_EQ(g_States.GetSamplerState(-1, 0), 0u);
    EXPECT_EQ(g_States.GetCurrentSamplerState(0, 10), 0u);
}

TEST_F(RenderStates, CullModeChoosesTheFrontFaceByRenderTarget) {
    struct Case {
        unsigned mode;
        int target;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, 1, {Line("Enable", GL_CULL_FACE), Line("FrontFace", GL_CCW)}},
        {1, -1, {Line("Enable", GL_CULL_FACE), Line("FrontFace", GL_CW)}},
        {2, 1, {Line("Enable", GL_CULL_FACE), Line("FrontFace", GL_CW)}},
        {2, -1, {Line("Enable", GL_CULL_FACE), Line("FrontFace", GL_CCW)}},
        {0, 1, {Line("Disable", GL_CULL_FACE)}},
        {3, 1, {Line("Disable", GL_CULL_FACE)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + (c.target > 0));
        g_RenderTargetActive = c.target;
        Calls().clear();
        Graphics::SetRenderState(eRS_CullMode, c.mode);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(g_KeptStates.cullMode, c.mode);
    }
    g_RenderTargetActive = 1;
}

TEST_F(RenderStates, StencilStatesSendTheirWholeGroup) {
    Settle();
    g_States.SetRenderState(eRS_StencilZFail, 3);
    g_States.SetRenderState(eRS_StencilRef, 4);
    g_States.Flush();
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line("StencilOp", GL_KEEP, GL_REPLACE, GL_KEEP),
                                                 Line("StencilFunc", GL_ALWAYS, 4, 0xFFFFFFFFu)}));
}

TEST_F(RenderStates, KeptStatesHoldWhatTheShadersRead) {
    Settle();
    GR_D3D_Set_Fog(true, 0x0000FF, 10, 20);
    g_States.SetRenderState(eRS_AlphaTestEnable, 1);
    g_States.SetRenderState(eRS_AlphaTestRef, 128);
    GR_D3D_Set_Lighting(true);
    g_States.Flush();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(g_KeptStates.fogEnable);
    EXPECT_EQ(g_KeptStates.fogColour[0], 1.0f);
    EXPECT_EQ(g_KeptStates.fogColour[1], 0.0f);
    EXPECT_EQ(g_KeptStates.fogColour[3], 1.0f);
    EXPECT_EQ(g_KeptStates.fogStart, 10.0f);
    EXPECT_EQ(g_KeptStates.fogEnd, 20.0f);
    EXPECT_TRUE(g_KeptStates.alphaTestEnable);
    EXPECT_EQ(g_KeptStates.alphaTestRef, 128u);
    EXPECT_TRUE(g_KeptStates.lighting);
}

// The alpha factors have no colour forms; the ends of each numbering.
TEST(RenderStateConversions, MapTheStateNumbersToGLEnums) {
    for (unsigned b = 0; b <= 12; ++b) {
        const bool colourFactor = b == 3 || b == 4 || b == 9 || b == 10;
        if (!colourFactor) {
            EXPECT_EQ(ConvertBlendAlpha(b), ConvertBlend(b)) << b;
        }
    }
    EXPECT_EQ(ConvertBlend(3), unsigned(GL_SRC_COLOR));
    EXPECT_EQ(ConvertBlendAlpha(3), unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(ConvertBlendAlpha(4), unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(ConvertBlendAlpha(9), unsigned(GL_DST_ALPHA));
    EXPECT_EQ(ConvertBlendAlpha(10), unsigned(GL_ONE_MINUS_DST_ALPHA));
    EXPECT_EQ(ConvertBlend(11), unsigned(GL_SRC_ALPHA_SATURATE));
    EXPECT_EQ(ConvertBlend(0), unsigned(GL_ZERO));
    EXPECT_EQ(ConvertBlend(12), unsigned(GL_ZERO));
    EXPECT_EQ(ConvertComparison(1), unsigned(GL_NEVER));
    EXPECT_EQ(ConvertComparison(7), unsigned(GL_GEQUAL));
    EXPECT_EQ(ConvertComparison(8), unsigned(GL_ALWAYS));
    EXPECT_EQ(ConvertComparison(0), unsigned(GL_ALWAYS));
    EXPECT_EQ(ConvertStencilOp(1), unsigned(GL_KEEP));
    EXPECT_EQ(ConvertStencilOp(6), unsigned(GL_INVERT));
    EXPECT_EQ(ConvertStencilOp(7), unsigned(GL_INCR)) << "saturates like 4";
    EXPECT_EQ(ConvertStencilOp(8), unsigned(GL_DECR)) << "saturates like 5";
    EXPECT_EQ(ConvertStencilOp(9), unsigned(GL_KEEP));
    EXPECT_EQ(ConvertFogMode(1), 9729.0f);
    EXPECT_EQ(ConvertFogMode(0), 0.0f);
}

TEST_F(RenderStates, SettingsFamilyRequestsItsStates) {
    struct Blend {
        int mode;
        unsigned src, dest;
    };
    for (const Blend& b : {Blend{0, 5, 6}, Blend{1, 5, 2}, Blend{2, 5, 4}, Blend{3, 1, 4}, Blend{7, 5, 6}}) {
        SCOPED_TRACE(b.mode);
        GR_D3D_Set_Blend(b.mode);
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), b.src);
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), b.dest);
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlendAlpha), b.src);
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlendAlpha), b.dest);
    }

    GR_D3D_Set_Fog(true, 0x123456, -5, 300);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogMode), 3u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF123456u);
    EXPECT_EQ(std::bit_cast<float>(g_States.GetRenderState(eRS_FogStart)), -5.0f);
    EXPECT_EQ(std::bit_cast<float>(g_States.GetRenderState(eRS_FogEnd)), 300.0f);
    GR_D3D_Set_Fog(false, 0, 1, 2);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 0u);
    EXPECT_EQ(std::bit_cast<float>(g_States.GetRenderState(eRS_FogEnd)), 300.0f) << "off leaves the rest";

    GR_D3D_Set_Culling(true);
    GR_D3D_Set_Shading(false);
    GR_D3D_Set_Alpha_Test_Ref(40);
    GR_D3D_Set_Alpha_Test_Func(7);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 2u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ShadeMode), 1u);
    EXPECT_EQ(GR_D3D_Get_Alpha_Test_Ref(), 40u);
    EXPECT_EQ(GR_D3D_Get_Alpha_Test_Func(), 7u);
    EXPECT_FALSE(GR_D3D_Get_Alpha_Test_Enable());

    GR_D3D_Set_Texture_Interpolation(false);
    GR_D3D_Set_Texture_Interpolation_Ext(3, true);
    GR_D3D_Set_Texture_Interpolation_Ext(8, true);
    EXPECT_FALSE(GR_D3D_Get_Texture_Interpolation());
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MinFilter), stage == 3 ? 1u : 0u) << stage;
    }
    GR_D3D_Set_Texture_Repeat(true);
    GR_D3D_Set_Texture_Repeat_Ext(5, false);
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat());
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(5));
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat_Ext(6));
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(8));
    EXPECT_EQ(g_States.GetSamplerState(5, eSS_AddressV), 1u);
}

TEST_F(RenderStates, WriteStatesToBufferWritesRenderStatesOneTo35) {
    g_States.SetRenderState(0, 77); // state 0 is not written
    g_States.SetRenderState(eRS_ColorWriteEnable, 5);
    g_States.SetRenderState(eRS_StencilWriteMask, 0xFFFFFFFFu);
    Buffer_Standard buffer(4, eBuffer_Format_Grow, 1);
    EXPECT_EQ(g_States.WriteStatesToBuffer(&buffer), 35);
    ASSERT_EQ(buffer.GetUsedSize(), 140);
    for (int state = 1; state <= 35; ++state) {
        uint32_t word;
        std::memcpy(&word, buffer.GetData() + 4 * (state - 1), 4);
        EXPECT_EQ(word, g_States.GetRenderState(state)) << state;
    }
}

TEST_F(RenderStates, SettingsInitSendsTheWholeCacheOnceTheDeviceIsUp) {
    GR_D3D_Settings_Init();
    EXPECT_TRUE(Calls().empty()) << "nothing before the device is up";
    EXPECT_TRUE(g_States.AnyDirty());

    g_GraphicsInitialised = true;
    g_InterpolatePixels = false;
    g_States.SetRenderState(eRS_BlendEnable, 0);
    GR_D3D_Settings_Init();
    EXPECT_FALSE(g_States.AnyDirty());
    EXPECT_EQ(g_States.GetRenderState(eRS_BlendEnable), 1u);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), Line("Enable", GL_BLEND)), Calls().end());
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(g_States.GetCurrentSamplerState(stage, eSS_MagFilter), 0u) << stage;
        EXPECT_EQ(g_TextureFilterMin[stage], 0) << stage;
    }
}

} // namespace
