// Render and sampler state builtins over the state cache: blend modes, fog,
// sampler families, the state stack, state maps, errors, and the family's
// registration (with the store-stub names).
#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/script/code/options.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/stub_log.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/three_d_fixture.h"

namespace threed {
namespace {

using GpuStateBuiltinsTest = ThreeDTest;

std::vector<std::string> g_lines;
// Console lines, without the notices of services not built yet.
void Listen(bool, const char* text) {
    if (strncmp(text, "Not built yet", 13) != 0) g_lines.push_back(text);
}

TEST_F(GpuStateBuiltinsTest, BlendModesAndFactors) {
    const struct {
        double mode;
        unsigned src, dest;
        double back;
    } kModes[] = {{0, 5, 6, 0}, {1, 5, 2, 1}, {2, 5, 4, 2}, {3, 1, 4, 3}, {9, 5, 6, 0}};
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.mode);
        CallBuiltinByName("gpu_set_blendmode", Nums({c.mode}));
        EXPECT_EQ(Answer("gpu_get_blendmode"), c.back);
        EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_blendmode_ext_sepalpha")),
                  (std::vector<double>{double(c.src), double(c.dest), double(c.src), double(c.dest)}));
        EXPECT_EQ(g_States.GetRenderState(eRS_SepAlphaEnable), 0u);
    }
    CallBuiltinByName("gpu_set_blendmode_ext_sepalpha", Nums({5, 6, 2, 4}));
    EXPECT_EQ(Answer("gpu_get_blendmode"), -1.0);
    EXPECT_EQ(g_States.GetRenderState(eRS_SepAlphaEnable), 1u);
    // Zero with another destination names no mode.
    CallBuiltinByName("gpu_set_blendmode_ext", {ArrayArg({1, 2, 99})});
    EXPECT_EQ(Answer("gpu_get_blendmode"), -1.0);
    EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_blendmode_ext")), (std::vector<double>{1, 2}));
    EXPECT_EQ(Answer("gpu_get_blendmode_destalpha"), 2.0);
}

TEST_F(GpuStateBuiltinsTest, FogKeepsItsColourWhenSwitchedOff) {
    CallBuiltinByName("gpu_set_fog", Nums({1, 255, 10, 20.5}));
    EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 10, 20.5}));
    CallBuiltinByName("gpu_set_fog", {ArrayArg({0, 0xFFFFFF, 1, 2})});
    EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_fog")), (std::vector<double>{0, 4278190335.0, 10, 20.5}));
}

TEST_F(GpuStateBuiltinsTest, SimpleRenderStatesAndColourMask) {
    CallBuiltinByName("gpu_set_zwriteenable", Nums({0}));
    CallBuiltinByName("gpu_set_ztestenable", Nums({1}));
    CallBuiltinByName("gpu_set_zfunc", Nums({7}));
    CallBuiltinByName("gpu_set_cullmode", Nums({2}));
    CallBuiltinByName("gpu_set_alphatestref", Nums({128}));
    EXPECT_EQ(Answer("gpu_get_zwriteenable"), 0.0);
    EXPECT_EQ(Answer("gpu_get_ztestenable"), 1.0);
    EXPECT_EQ(Answer("gpu_get_zfunc"), 7.0);
    EXPECT_EQ(Answer("gpu_get_cullmode"), 2.0);
    EXPECT_EQ(Answer("gpu_get_alphatestref"), 128.0);
    CallBuiltinByName("gpu_set_colorwriteenable", Nums({1, 0, 1, 0}));
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 5u);
    EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 1, 0}));
}

TEST_F(GpuStateBuiltinsTest, SamplerFamiliesEveryStageOrOne) {
    CallBuiltinByName("gpu_set_texrepeat", Nums({1}));
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressU), 0u) << stage;
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressV), 0u) << stage;
    }
    EXPECT_EQ(Answer("gpu_get_texrepeat"), 1.0);
    CallBuiltinByName("gpu_set_tex_filter_ext", Nums({3, 0}));
    EXPECT_EQ(g_States.GetSamplerState(3, eSS_MinFilter), 0u);
    EXPECT_EQ(Answer("gpu_get_texfilter_ext", Nums({3})), 0.0);
    EXPECT_EQ(Answer("gpu_get_texfilter_ext", Nums({2})), 1.0);
    CallBuiltinByName("gpu_set_tex_mip_bias_ext", Nums({5, -0.5}));
    EXPECT_EQ(Answer("gpu_get_tex_mip_bias_ext", Nums({5})), -0.5);
    CallBuiltinByName("gpu_set_tex_max_mip_ext", Nums({9, 3})); // no such stage: nothing
    // Out-of-range stages give the getter's starting value.
    EXPECT_EQ(Answer("gpu_get_texfilter_ext", Nums({8})), 0.0);
    EXPECT_EQ(Answer("gpu_get_tex_mip_bias_ext", Nums({8})), -1.0);

    // Anisotropy outside 1..16 only writes the console line.
    g_lines.clear();
    g_pConsoleListener = Listen;
    CallBuiltinByName("gpu_set_tex_max_aniso", Nums({0}));
    CallBuiltinByName("gpu_set_tex_max_aniso_ext", Nums({1, 17}));
    g_pConsoleListener = nullptr;
    EXPECT_EQ(g_lines,
              (std::vector<std::string>(2, "gpu_set_tex_max_aniso() - value must be between 1 and 16")));
    EXPECT_EQ(Answer("gpu_get_tex_max_aniso_ext", Nums({1})), 16.0);
    CallBuiltinByName("gpu_set_tex_max_aniso", Nums({4}));
    EXPECT_EQ(Answer("gpu_get_tex_max_aniso_ext", Nums({7})), 4.0);
}

TEST_F(GpuStateBuiltinsTest, StateMapRestoresEveryState) {
    CallBuiltinByName("gpu_set_blendmode_ext_sepalpha", Nums({2, 3, 4, 7}));
    CallBuiltinByName("gpu_set_fog", Nums({1, 0x00FF00, 5, 50}));
    CallBuiltinByName("gpu_set_zfunc", Nums({6}));
    CallBuiltinByName("gpu_set_tex_min_mip_ext", Nums({7, 2.5}));
    CallBuiltinByName("gpu_set_tex_mip_enable_ext", Nums({0, 1}));
    CallBuiltinByName("gpu_set_texrepeat_ext", Nums({4, 1}));
    uint32_t saved[kStateValueCount];
    for (int i = 0; i < kRenderStateCount; ++i)
        saved[i] = g_States.GetRenderState(i);
    for (int i = 0; i < kSamplerStateCount; ++i)
        saved[kRenderStateCount + i] = g_States.GetSamplerState(i / 10, i % 10);

    const double map = Answer("gpu_get_state");
    ASSERT_NE(GetDsMap(static_cast<int>(map)), nullptr);
    EXPECT_EQ(GetDsMap(static_cast<int>(map))->Size(), 18 + 80);
    g_States.Reset();
    CallBuiltinByName("gpu_set_state", Nums({map}));
    for (int i = 0; i < kRenderStateCount; ++i)
        EXPECT_EQ(g_States.GetRenderState(i), saved[i]) << "render state " << i;
    for (int i = 0; i < kSamplerStateCount; ++i)
        EXPECT_EQ(g_States.GetSamplerState(i / 10, i % 10), saved[kRenderStateCount + i]) << "sampler " << i;
}

TEST_F(GpuStateBuiltinsTest, StateMapKeysWithoutOrBeyondAStage) {
    const int map = CreateDsMap(0);
    AddToDsMap(map, "magfilter", 0.0);   // stage 0
    AddToDsMap(map, "minfilter12", 0.0); // no such stage
    AddToDsMap(map, "mipbias3", 1.5);    // float state
    AddToDsMap(map, "fogstart", 2.25);
    AddToDsMap(map, "unknown", 7.0);
    CallBuiltinByName("gpu_set_state", Nums({double(map)}));
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_MagFilter), 0u);
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MinFilter), 1u);
    EXPECT_EQ(Answer("gpu_get_tex_mip_bias_ext", Nums({3})), 1.5);
    EXPECT_EQ(Numbers(CallBuiltinByName("gpu_get_fog"))[2], 2.25);
    EXPECT_EQ(CallBuiltinError("gpu_set_state", Nums({double(map + 1)})),
              "gpu_set_state() - ds_map index is invalid");
}

TEST_F(GpuStateBuiltinsTest, PushAndPopState) {
    CallBuiltinByName("gpu_push_state");
    CallBuiltinByName("gpu_set_blendenable", Nums({0}));
    CallBuiltinByName("gpu_set_texfilter", Nums({0}));
    CallBuiltinByName("gpu_pop_state");
    EXPECT_EQ(Answer("gpu_get_blendenable"), 1.0);
    EXPECT_EQ(Answer("gpu_get_texfilter"), 1.0);
}

TEST_F(GpuStateBuiltinsTest, ArgumentErrorsLeaveTheStateAlone) {
    const struct {
        const char* name;
        std::vector<OvRValue> args;
        const char* message;
    } kCases[] = {
        {"gpu_set_blendenable",
         {},
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false parameter)"},
        {"gpu_set_blendmode", Nums({1, 2}), "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_blendmode_ext", Nums({1, 2, 3}),
         "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext",
         {ArrayArg({1})},
         "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {ArrayArg({1, 2, 3, 4, 5})},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_colourwriteenable", Nums({1, 1}),
         "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_fog", Nums({1, 2}),
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", Nums({1}), "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_tex_max_aniso_ext", Nums({4}),
         "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_get_blendenable", Nums({1}), "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", Nums({1}),
         "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_bias", Nums({1}), "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_tex_repeat_ext",
         {},
         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CallBuiltinError(c.name, c.args), c.message) << c.name;
    EXPECT_EQ(g_States.GetRenderState(eRS_BlendEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), 5u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 15u);
}

int RowArgc(const char* name) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) return -99;
    const char* found = nullptr;
    void* function = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &found, &function, &argc);
    return argc;
}

TEST_F(GpuStateBuiltinsTest, RegistrationDependsOnTheDataFileFormat) {
    EXPECT_EQ(Draw_Color, 0xFFFFFFFFu);
    EXPECT_EQ(RowArgc("matrix_stack_push"), -1);
    EXPECT_EQ(RowArgc("gpu_set_tex_max_aniso_ext"), 2);
    EXPECT_EQ(RowArgc("win8_secondarytile_pin"), 8);
    EXPECT_EQ(RowArgc("uwp_appbar_add_element"), 7);

    FINALIZE_Code_Function();
    g_isTarsel = false;
    Draw_Color = 0;
    InitFRLFunctions();
    EXPECT_EQ(Draw_Color, 0u);
    for (const char* name : {"matrix_get", "matrix_transform_vertex", "draw_texture_flush", "draw_flush"})
        EXPECT_NE(RowArgc(name), -99) << name;
    for (const char* name : {"matrix_stack_push", "draw_light_get", "gpu_set_blendmode", "gpu_get_state"})
        EXPECT_EQ(RowArgc(name), -99) << name;
}

TEST_F(GpuStateBuiltinsTest, StoreStubsAnswerZeroWithTheirLine) {
    g_lines.clear();
    g_pConsoleListener = Listen;
    EXPECT_EQ(Answer("win8_share_url", Nums({1, 2, 3})), 0.0);
    EXPECT_EQ(Answer("uwp_device_touchscreen_available"), 0.0);
    g_pConsoleListener = nullptr;
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Windows8 functionality not supported\n",
                                                 "Windows UWP functionality not supported\n"}));
}

// The requests reach GL when the batch is flushed.
class GpuStateDeviceTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        RegisterBuiltins();
    }
};

TEST_F(GpuStateDeviceTest, DrawFlushAppliesTheRequestedStates) {
    CallBuiltinByName("gpu_set_blendmode", Nums({1}));
    CallBuiltinByName("gpu_set_colourwriteenable", Nums({1, 1, 1, 0}));
    EXPECT_EQ(Answer("draw_flush"), 0.0);
    GLint dest = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &dest);
    EXPECT_EQ(dest, GL_ONE);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[3]);

    g_pStubCallListener = [](const char* function, const char* detail) {
        if (detail != nullptr) g_lines.push_back(std::string(function) + ": " + detail);
    };
    g_lines.clear();
    EXPECT_EQ(Answer("draw_texture_flush"), 0.0);
    g_pStubCallListener = nullptr;
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Debug_AddTag: Flushed all textures"}));
}

} // namespace
} // namespace threed
