// The camera and view builtins as scripts reach them (through the function
// table the start-up fills), and the cameras' section of a saved game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/function_table.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Int32;
using testvalues::Make;
using testvalues::Num;

class CameraBuiltinsTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        CCameraManager::SetupFRLFunctions();
    }
    void TearDown() override {
        Run_Room = nullptr;
        ValueBuiltinTest::TearDown();
    }
    static valuebuiltins::Builtin Fn(const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? the_functions[id].f_routine : nullptr;
    }
    static OvRValue Run(const char* name, std::initializer_list<RValue> args) { return Call(Fn(name), args); }
    static std::string ErrorIn(const char* name, std::initializer_list<RValue> args) {
        return Error(Fn(name), args);
    }
    static int NewView(std::initializer_list<RValue> args) {
        return (int)Run("camera_create_view", args).val;
    }
};

TEST_F(CameraBuiltinsTest, FortySevenBuiltinsWithTheirArgumentCounts) {
    int cameras = 0, views = 0;
    for (int i = 0; i < the_numb; ++i) {
        const std::string name = the_functions[i].f_name;
        cameras += name.rfind("camera_", 0) == 0;
        views += name.rfind("view_", 0) == 0;
    }
    EXPECT_EQ(cameras, 33);
    EXPECT_EQ(views, 14);
    struct Row {
        const char* name;
        int count;
    };
    for (const Row& r :
         {Row{"camera_create", 0}, Row{"camera_create_view", 4}, Row{"camera_get_active", 0},
          Row{"camera_set_view_pos", 3}, Row{"camera_set_view_mat", 2}, Row{"camera_get_view_target", 1},
          Row{"view_get_hport", 1}, Row{"view_set_camera", 2}}) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(Function_GetArguments(id), r.count) << r.name;
    }
}

TEST_F(CameraBuiltinsTest, CreateViewFillsTheDefaultsAndBuildsAnOrthographicView) {
    const int id = NewView({Num(0), Num(0), Num(640), Num(360)});
    CCamera* c = g_CM.GetCamera(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetViewAngle(), 0.0f);
    EXPECT_EQ(c->GetTargetInstance(), -1);
    EXPECT_EQ(c->GetViewSpeedX(), -1.0f);
    EXPECT_EQ(c->GetViewSpeedY(), -1.0f);
    EXPECT_EQ(c->GetViewBorderX(), 0.0f);
    EXPECT_TRUE(c->IsOrthoProj());
    EXPECT_FALSE(c->IsViewDirty());
    EXPECT_NEAR(c->GetCamPos().x, 320.0f, 1e-3f);
    EXPECT_NEAR(c->GetCamPos().y, 180.0f, 1e-3f);

    CCamera* seven =
        g_CM.GetCamera(NewView({Num(0), Num(0), Num(64), Num(48), Num(10), Num(100004), Num(3)}));
    EXPECT_EQ(seven->GetViewAngle(), 10.0f);
    EXPECT_EQ(seven->GetTargetInstance(), 100004);
    EXPECT_EQ(seven->GetViewSpeedX(), 3.0f);
    EXPECT_EQ(seven->GetViewSpeedY(), -1.0f);
    EXPECT_EQ(Run("camera_create", {}).val, 2.0);
}

TEST_F(CameraBuiltinsTest, WrongCountsAreScriptErrors) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"camera_create", {Num(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view",
         {Num(0), Num(0), Num(1)},
         "camera_create_view() - must have at least 4 arguments"},
        {"camera_destroy", {}, "camera_destroy() - wrong number of arguments"},
        {"camera_set_view_pos", {Num(0), Num(1)}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_get_view_x", {Num(0), Num(1)}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_proj_mat", {Num(0)}, "camera_set_proj_mat() - wrong number of arguments"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        std::vector<RValue> args = k.args;
        error = testvalues::ErrorOf([&] {
            Fn(k.name)(result, nullptr, nullptr, (int)args.size(), args.empty() ? nullptr : args.data());
        });
        EXPECT_EQ(error, k.error);
        EXPECT_EQ(result.val, -1.0);
    }
    EXPECT_EQ(g_CM.GetCamera(0), nullptr) << "nothing was created";
}

TEST_F(CameraBuiltinsTest, SettersAndGettersMarkTheRectangleDirtyOnly) {
    const RValue id = Num(NewView({Num(0), Num(0), Num(100), Num(100)}));
    CCamera* c = g_CM.GetCamera((int)id.val);
    struct Case {
        const char* set;
        const char* getA;
        const char* getB;
        bool dirty;
    };
    for (const Case& k :
         {Case{"camera_set_view_pos", "camera_get_view_x", "camera_get_view_y", true},
          Case{"camera_set_view_size", "camera_get_view_width", "camera_get_view_height", true},
          Case{"camera_set_view_speed", "camera_get_view_speed_x", "camera_get_view_speed_y", false},
          Case{"camera_set_view_border", "camera_get_view_border_x", "camera_get_view_border_y", false}}) {
        SCOPED_TRACE(k.set);
        c->SetViewDirty(false);
        EXPECT_EQ(Run(k.set, {id, Num(12.5), Num(7)}).val, -1.0);
        EXPECT_EQ(Run(k.getA, {id}).val, 12.5);
        EXPECT_EQ(Run(k.getB, {id}).val, 7.0);
        EXPECT_EQ(c->IsViewDirty(), k.dirty);
    }
    c->SetViewDirty(false);
    Run("camera_set_view_angle", {id, Num(30)});
    EXPECT_TRUE(c->IsViewDirty());
    EXPECT_EQ(Run("camera_get_view_angle", {id}).val, 30.0);

    // An unknown camera: -1 and nothing else.
    EXPECT_EQ(Run("camera_get_view_x", {Num(9)}).val, -1.0);
    EXPECT_EQ(Run("camera_set_view_pos", {Num(9), Num(1), Num(1)}).val, -1.0);

    // A negative target reads as a number, any other as an instance reference.
    EXPECT_EQ(Run("camera_get_view_target", {id}).val, -1.0);
    Run("camera_set_view_target", {id, testvalues::Ref(3)});
    const OvRValue target = Run("camera_get_view_target", {id});
    EXPECT_EQ(target.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ((uint64_t)target.v64, 0x7FF8000000000003ull);
}

TEST_F(CameraBuiltinsTest, MatricesGoInAndOutAsArraysOfSixteen) {
    const RValue id = Num(NewView({Num(0), Num(0), Num(640), Num(480)}));
    CCamera* c = g_CM.GetCamera((int)id.val);
    const ovMatrix before = c->GetViewMat();
    EXPECT_EQ(
        ErrorIn("camera_set_view_mat", {id, Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}),
        "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(ErrorIn("camera_set_proj_mat", {id, Num(4)}),
              "camera_set_proj_mat() - array invalid (has it been created properly?)");
    EXPECT_EQ(0, memcmp(c->GetViewMat().m, before.m, sizeof before.m)) << "unchanged";

    // A dirty view is rebuilt before the new matrix is stored, so the matrix stays.
    Run("camera_set_view_pos", {id, Num(50), Num(50)});
    const RValue shifted = Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -7, -9, 16000, 1});
    Run("camera_set_view_mat", {id, shifted});
    EXPECT_FALSE(c->IsViewDirty());
    const OvRValue view = Run("camera_get_view_mat", {id});
    Keep(view);
    EXPECT_EQ(Elements(view), Elements(shifted));
    EXPECT_NEAR(c->GetCamPos().x, 7.0f, 1e-4f) << "the inverse follows";

    // The projection comes out as the back end gets it.
    for (int target : {1, -1}) {
        SCOPED_TRACE(target);
        g_RenderTargetActive = target;
        const OvRValue proj = Run("camera_get_proj_mat", {id});
        Keep(proj);
        ASSERT_EQ(Elements(proj).size(), 16u);
        EXPECT_FLOAT_EQ((float)Elements(proj)[5], c->GetProjMat().m[5] * float(-target));
    }
    g_RenderTargetActive = 1;
}

TEST_F(CameraBuiltinsTest, DefaultActiveScriptsAndDestroy) {
    const RValue a = Num(Run("camera_create", {}).val), b = Num(Run("camera_create", {}).val);
    EXPECT_EQ(Run("camera_get_default", {}).val, -1.0);
    OvRValue untouched = Run("camera_set_default", {Num(42)});
    EXPECT_EQ(untouched.kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(g_DefaultCameraID, -1);
    Run("camera_set_default", {b});
    EXPECT_EQ(Run("camera_get_default", {}).val, b.val);

    Run("camera_set_update_script", {a, Int32(6)});
    EXPECT_EQ(Run("camera_get_update_script", {a}).v32, 6);
    EXPECT_EQ(Run("camera_get_begin_script", {a}).val, -1.0);
    EXPECT_EQ(ErrorIn("camera_set_end_script", {a, Text("x")}),
              "camera_set_end_script :: invalid script reference");

    g_CM.SetActiveCamera((int)a.val);
    EXPECT_EQ(Run("camera_get_active", {}).val, a.val);
    Run("camera_destroy", {a});
    EXPECT_EQ(Run("camera_get_active", {}).val, -1.0);
    EXPECT_EQ(g_CM.GetCamera((int)a.val), nullptr);
    Run("camera_destroy", {b});
    EXPECT_EQ(Run("camera_get_default", {}).val, -1.0) << "the default id names no camera";
}

TEST_F(CameraBuiltinsTest, ViewBuiltinsUseTheRoomViews) {
    // Without a room.
    EXPECT_EQ(Run("view_get_visible", {Num(0)}).val, -1.0);
    EXPECT_EQ(Run("view_get_xport", {Num(0)}).val, -1.0);
    EXPECT_EQ(Run("view_get_camera", {Num(0)}).val, 0.0);
    EXPECT_EQ(Run("view_get_surface_id", {Num(0)}).val, -1.0);
    g_transRoomExtentsDirty = false;
    Run("view_set_xport", {Num(0), Num(5)});
    EXPECT_TRUE(g_transRoomExtentsDirty) << "marked even without a room";

    CRoom room;
    Run_Room = &room;
    Run("view_set_xport", {Num(0), Num(12.5)});
    EXPECT_EQ(room.m_Views[0].m_xport, 12) << "ties to even";
    EXPECT_EQ(Run("view_get_xport", {Num(9)}).val, 12.0) << "view 9 is view 0";
    Run("view_set_visible", {Num(3), Num(0.6)});
    EXPECT_TRUE(room.m_Views[3].m_visible);
    Run("view_set_visible", {Num(3), Num(0.4)});
    EXPECT_FALSE(room.m_Views[3].m_visible);
    Run("view_set_camera", {Num(2), Num(7)});
    Run("view_set_surface_id", {Num(2), Num(4)});
    Run("view_set_hport", {Num(7), Num(99)});
    EXPECT_EQ(Run("view_get_camera", {Num(2)}).val, 7.0);
    EXPECT_EQ(Run("view_get_surface_id", {Num(2)}).val, 4.0);
    EXPECT_EQ(room.m_Views[7].m_hport, 99);
}

OvRValue& Nothing(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}

// The cameras' section of a saved game.
class CameraSaveTest : public CameraBuiltinsTest {
protected:
    static std::vector<uint8_t> Save() {
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        g_CM.Serialize(&buffer);
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetUsedSize());
    }
    // The error raised, or "<no error>"; the answer goes to *answer.
    static std::string Load(const std::vector<uint8_t>& bytes, bool* answer = nullptr) {
        Buffer_Standard buffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
        if (!bytes.empty()) memcpy(buffer.GetData(), bytes.data(), bytes.size());
        bool ok = false;
        std::string error = testvalues::ErrorOf([&] { ok = g_CM.DeSerialize(&buffer); });
        if (answer) *answer = ok;
        return error;
    }
    static void PutS32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { memcpy(&bytes[at], &v, 4); }
};

TEST_F(CameraSaveTest, SlotsOneZeroZeroOneComeBackAsCamerasZeroAndThree) {
    for (int i = 0; i < 4; ++i)
        g_CM.CreateCamera();
    g_CM.DestroyCamera(1);
    g_CM.DestroyCamera(2);
    CCamera* first = g_CM.GetCamera(0);
    first->SetViewX(11);
    first->SetViewHeight(240);
    first->SetViewBorderY(8);
    first->SetViewAngle(15);
    first->SetTargetInstance(100002);
    first->SetBeginScript(Num(5));
    first->BuildView();
    first->SetViewDirty();
    RValue method = Make(VALUE_UNDEFINED);
    OvSetScriptRef(&method, Nothing, nullptr);
    g_CM.GetCamera(3)->SetEndScript(method);
    g_CM.GetCamera(3)->SetClone(true);

    const std::vector<uint8_t> saved = Save();
    ASSERT_EQ(saved.size(), 4u + (4 + 448) + 4 + 4 + (4 + 448)) << "448 bytes per camera at alignment 1";
    EXPECT_EQ(saved[0], 4) << "the slot count";

    // Play on: the cameras change and another one appears.
    first->SetViewX(500);
    CCamera* extra = g_CM.CreateCamera();
    ASSERT_EQ(extra->GetID(), 1);
    bool ok = false;
    EXPECT_EQ(Load(saved, &ok), "<no error>");
    EXPECT_TRUE(ok);
    EXPECT_EQ(g_CM.GetCamera(1), nullptr) << "destroyed by the load";
    EXPECT_EQ(g_CM.GetCamera(2), nullptr);
    CCamera* back = g_CM.GetCamera(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetViewX(), 11.0f);
    EXPECT_EQ(back->GetViewHeight(), 240.0f);
    EXPECT_EQ(back->GetViewBorderY(), 8.0f);
    EXPECT_EQ(back->GetViewAngle(), 15.0f);
    EXPECT_EQ(back->GetTargetInstance(), 100002);
    EXPECT_EQ(back->GetBeginScript().val, 5.0);
    EXPECT_TRUE(back->IsViewDirty());
    EXPECT_TRUE(back->Is2D());
    CCamera* three = g_CM.GetCamera(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->GetEndScript().kind, (uint32_t)VALUE_REAL) << "a method comes back as -1";
    EXPECT_EQ(three->GetEndScript().val, -1.0);
    EXPECT_FALSE(three->IsClone());
    EXPECT_EQ(Save(), saved) << "a loaded state saves the same bytes";

    // A game whose slot table grew past the save's takes the save's size again.
    for (int i = 0; i < 6; ++i)
        g_CM.CreateCamera();
    ASSERT_GT(g_CM.GetCapacity(), 4);
    EXPECT_EQ(Load(saved), "<no error>");
    EXPECT_EQ(Save(), saved);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 1) << "new cameras take the free slots";
}

TEST_F(CameraSaveTest, ADamagedSectionChangesNothing) {
    g_CM.CreateCamera();
    g_CM.CreateCamera()->SetViewX(3);
    const std::vector<uint8_t> saved = Save(); // count 2, both present
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut : {size_t(0), size_t(2), size_t(4), size_t(8), size_t(300), saved.size() - 1})
        damaged.emplace_back(saved.begin(), saved.begin() + (std::ptrdiff_t)cut);
    for (int32_t count : {-1, 1000000, 0x7FFFFFFF}) {
        damaged.push_back(saved);
        PutS32(damaged.back(), 0, count);
    }
    for (int32_t id : {-1, 2, 1 << 30}) {
        damaged.push_back(saved);
        PutS32(damaged.back(), 8, id); // the first camera's id
    }

    g_CM.GetCamera(1)->SetViewX(77);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        bool ok = true;
        EXPECT_EQ(Load(damaged[i], &ok), "Save game is damaged (cameras)");
        EXPECT_FALSE(ok);
        ASSERT_NE(g_CM.GetCamera(1), nullptr);
        EXPECT_EQ(g_CM.GetCamera(1)->GetViewX(), 77.0f);
        EXPECT_EQ(g_CM.GetCapacity(), 2);
    }
}

} // namespace
