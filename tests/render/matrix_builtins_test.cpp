// Matrix building, multiplying and transforming, the script matrix stack and
// the light tables, through the builtins as scripts call them.
#include <cmath>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/render/three_d_builtins.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/three_d_fixture.h"

namespace threed {
namespace {

using MatrixBuiltinsTest = ThreeDTest;

std::vector<double> Transform(const OvRValue& m, std::vector<double> p) {
    std::vector<OvRValue> args = {m};
    for (double x : p)
        args.push_back(NumArg(x));
    return Numbers(CallBuiltinByName("matrix_transform_vertex", args));
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-5) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST_F(MatrixBuiltinsTest, BuildRotatesTranslatesAndScales) {
    OvRValue pure = CallBuiltinByName("matrix_build", Nums({5, 6, 7, 0, 0, 0, 1, 1, 1}));
    ExpectNear(Numbers(pure), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});

    OvRValue z90 = CallBuiltinByName("matrix_build", Nums({0, 0, 0, 0, 0, 90, 1, 1, 1}));
    ExpectNear(Transform(z90, {1, 0, 0}), {0, -1, 0});
    OvRValue x90 = CallBuiltinByName("matrix_build", Nums({0, 0, 0, 90, 0, 0, 1, 1, 1}));
    ExpectNear(Transform(x90, {0, 1, 0}), {0, 0, -1});

    // Scales act along the world axes after the rotation.
    OvRValue scaled = CallBuiltinByName("matrix_build", Nums({10, 0, 0, 0, 0, 90, 2, 3, 1}));
    ExpectNear(Transform(scaled, {1, 0, 0}), {10, -3, 0});
}

TEST_F(MatrixBuiltinsTest, MultiplyAppliesTheFirstMatrixFirst) {
    OvRValue a = CallBuiltinByName("matrix_build", Nums({1, 2, 3, 0, 0, 90, 1, 1, 1}));
    OvRValue b = CallBuiltinByName("matrix_build", Nums({0, 0, 0, 30, 10, 0, 2, 2, 2}));
    OvRValue ab = CallBuiltinByName("matrix_multiply", {a, b});
    const std::vector<double> once = Transform(a, {4, 5, 6});
    ExpectNear(Transform(ab, {4, 5, 6}), Transform(b, once), 1e-4);
}

TEST_F(MatrixBuiltinsTest, TransformVertexResultSizeAndW) {
    OvRValue m = CallBuiltinByName("matrix_build", Nums({1, 2, 3, 0, 0, 0, 1, 1, 1}));
    ExpectNear(Transform(m, {1, 1, 1}), {2, 3, 4});
    ExpectNear(Transform(m, {1, 1, 1, 0}), {1, 1, 1, 0});
    ExpectNear(Transform(m, {1, 1, 1, 2}), {3, 5, 7, 2});
}

TEST_F(MatrixBuiltinsTest, ProjectionsMapNearAndFarToDepthZeroAndOne) {
    OvRValue persp = CallBuiltinByName("matrix_build_projection_perspective_fov", Nums({60, 1, 10, 100}));
    for (double z : {10.0, 100.0}) {
        const std::vector<double> p = Transform(persp, {0, 0, z, 1});
        EXPECT_NEAR(p[2] / p[3], z == 10 ? 0 : 1, 1e-5);
    }
    OvRValue ortho = CallBuiltinByName("matrix_build_projection_ortho", Nums({200, 100, 10, 100}));
    ExpectNear(Transform(ortho, {100, -50, 100}), {1, -1, 1});
    ExpectNear(Numbers(CallBuiltinByName("matrix_build_projection_ortho", Nums({0, 100, 1, 2}))),
               Numbers(CallBuiltinByName("matrix_build_identity")));
    // Looking down +x from the origin with y up: a point ahead lands on +z.
    OvRValue look = CallBuiltinByName("matrix_build_lookat", Nums({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    ExpectNear(Transform(look, {5, 0, 0}), {0, 0, 5});
}

TEST_F(MatrixBuiltinsTest, ArgumentErrors) {
    OvRValue m = CallBuiltinByName("matrix_build_identity");
    OvRValue shortMatrix = ArrayArg({1, 0, 0, 0});
    const struct {
        const char* name;
        std::vector<OvRValue> args;
        const char* message;
    } kCases[] = {
        {"matrix_get", Nums({3}), "Illegal matrix type"},
        {"matrix_set", {NumArg(-1), m}, "Illegal matrix type"},
        {"matrix_set", Nums({2, 5}), "Illegal argument type, expecting matrix"},
        {"matrix_set", {NumArg(2), shortMatrix}, "Illegal matrix"},
        {"matrix_build", Nums({0, 0, 0, 0, 0, 0, 1, 1}), "Illegal argument count or type"},
        {"matrix_build_projection_perspective", Nums({0, 10, 1, 2}),
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov", Nums({60, 0, 1, 2}),
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_multiply", {m}, "Illegal argument count expected 2 got 1"},
        {"matrix_multiply", {m, NumArg(1)}, "Illegal argument type expected array"},
        {"matrix_multiply", {shortMatrix, m}, "Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex", Nums({1, 2, 3, 4}), "Illegal argument type"},
        // A short matrix is refused instead of read past its end.
        {"matrix_transform_vertex",
         {shortMatrix, NumArg(1), NumArg(2), NumArg(3)},
         "Illegal matrix expected array with 16 elements"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CallBuiltinError(c.name, c.args), c.message) << c.name;
}

TEST_F(MatrixBuiltinsTest, StackPushesFiftyLevelsAndRefusesTheNext) {
    EXPECT_EQ(Answer("matrix_stack_is_empty"), 1.0);
    OvRValue t = CallBuiltinByName("matrix_build", Nums({1, 0, 0, 0, 0, 0, 1, 1, 1}));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(CallBuiltinError("matrix_stack_push", {t}), "<no error>") << i;
    // Each level is the argument times the level below: fifty translations.
    ExpectNear(Numbers(CallBuiltinByName("matrix_stack_top")),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 0, 0, 1});
    EXPECT_EQ(CallBuiltinError("matrix_stack_push"), "matrix_stack_push() - stack is full");
    EXPECT_EQ(Answer("matrix_stack_is_empty"), 0.0);
    CallBuiltinByName("matrix_stack_clear");
    EXPECT_EQ(Answer("matrix_stack_is_empty"), 1.0);
}

TEST_F(MatrixBuiltinsTest, RefusedPushLeavesTheStackAsItWas) {
    OvRValue t = CallBuiltinByName("matrix_build", Nums({0, 7, 0, 0, 0, 0, 1, 1, 1}));
    CallBuiltinByName("matrix_stack_set", {t});
    EXPECT_EQ(CallBuiltinError("matrix_stack_push", Nums({3})),
              "matrix_stack_push() - argument must be matrix");
    EXPECT_EQ(CallBuiltinError("matrix_stack_push", {ArrayArg({1, 2})}),
              "matrix_stack_push() - matrix not valid");
    EXPECT_EQ(Answer("matrix_stack_is_empty"), 1.0);
    ExpectNear(Numbers(CallBuiltinByName("matrix_stack_top")), Numbers(t));

    // A plain push copies the level below; a pop at the base resets it.
    CallBuiltinByName("matrix_stack_push");
    ExpectNear(Numbers(CallBuiltinByName("matrix_stack_top")), Numbers(t));
    CallBuiltinByName("matrix_stack_pop");
    CallBuiltinByName("matrix_stack_pop");
    EXPECT_EQ(Answer("matrix_stack_is_empty"), 1.0);
    ExpectNear(Numbers(CallBuiltinByName("matrix_stack_top")),
               Numbers(CallBuiltinByName("matrix_build_identity")));
    EXPECT_EQ(CallBuiltinError("matrix_stack_set", Nums({1})), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(CallBuiltinError("matrix_stack_set", {ArrayArg({1})}), "matrix_stack_set() - Illegal matrix");
}

TEST_F(MatrixBuiltinsTest, DirectionalAndPointLights) {
    EXPECT_EQ(Answer("draw_light_get_ambient"), 4294967295.0);
    CallBuiltinByName("draw_light_define_direction", Nums({1, 0, 0, 2, 0x0000FF}));
    CallBuiltinByName("draw_light_enable", Nums({1, 1}));
    ExpectNear(Numbers(CallBuiltinByName("draw_light_get", Nums({1}))), {1, 0, 0, 0, -1, 1, 4278190335.0});
    // The core's copy gets the normalised direction, not negated.
    EXPECT_FLOAT_EQ(g_LightPos[1][2], 1.0f);
    EXPECT_EQ(g_LightFlags & 2u, 2u);

    CallBuiltinByName("draw_light_define_point", Nums({7, 1, 2, 3, 50, 0x804020}));
    ExpectNear(Numbers(CallBuiltinByName("draw_light_get", Nums({7}))),
               {0, 1, 1, 2, 3, 50, 0x20 + 0x40 * 256.0 + 0x80 * 65536.0 + 255 * 16777216.0});
    EXPECT_EQ(g_LightsDirection[7][3], 0.0f);

    // A zero direction gives a zero vector, not NaN.
    CallBuiltinByName("draw_light_define_direction", Nums({2, 0, 0, 0, 0xFFFFFF}));
    for (double v : Numbers(CallBuiltinByName("draw_light_get", Nums({2}))))
        EXPECT_FALSE(std::isnan(v));
    EXPECT_FALSE(std::isnan(g_LightPos[2][0]));

    CallBuiltinByName("draw_light_define_ambient", Nums({0x123456}));
    EXPECT_EQ(Answer("draw_light_get_ambient"), 0x123456);
    CallBuiltinByName("draw_set_lighting", Nums({1}));
    EXPECT_EQ(Answer("draw_get_lighting"), 1.0);
    EXPECT_EQ(g_States.GetRenderState(eRS_Lighting), 1u);

    const char* kRange = "Light index out of range - must be between 0 and 7 (inclusive)";
    EXPECT_EQ(CallBuiltinError("draw_light_define_direction", Nums({8, 0, 0, 1, 0})), kRange);
    EXPECT_EQ(CallBuiltinError("draw_light_define_point", Nums({-1, 0, 0, 1, 1, 0})), kRange);
    EXPECT_EQ(CallBuiltinError("draw_light_enable", Nums({8, 1})), kRange);
    EXPECT_EQ(CallBuiltinError("draw_light_get", Nums({8})), "draw_light_get() - light index out of range");
    EXPECT_EQ(CallBuiltinError("draw_light_get"),
              "draw_light_get() - wrong number of arguments - should take light index");
}

// matrix_set and matrix_get reach the graphics core's matrices.
class MatrixDeviceTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        RegisterBuiltins();
    }
};

TEST_F(MatrixDeviceTest, SetAndGetTheCoreMatrices) {
    OvRValue t = CallBuiltinByName("matrix_build", Nums({3, 4, 5, 0, 0, 0, 1, 1, 1}));
    g_transRoomExtentsDirty = false;
    CallBuiltinByName("matrix_set", {NumArg(eMatrixWorld), t});
    EXPECT_TRUE(g_transRoomExtentsDirty);
    ExpectNear(Numbers(CallBuiltinByName("matrix_get", Nums({eMatrixWorld}))), Numbers(t));
    EXPECT_FLOAT_EQ(Graphics::m_CurrentMatrix[eMatrixWorld].m[13], 4.0f);
}

} // namespace
} // namespace threed
