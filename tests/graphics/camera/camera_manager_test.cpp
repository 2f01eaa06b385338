// The camera manager: slots and lookups, the room cameras, room start and end
// through the runner's hooks, clones, the view corners, and camera scripts
// with their collector proxy.
#include "engine/graphics/camera/camera_manager.h"

#include <gtest/gtest.h>

#include "engine/graphics/camera/camera.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_records.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/support/run_globals.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Num;

class CameraManagerTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        RunnerFrame_InstallServices(); // the program's own hooks
    }
    void TearDown() override {
        Run_Room = nullptr;
        ValueBuiltinTest::TearDown();
    }
};

TEST_F(CameraManagerTest, NewCamerasTakeTheFirstFreeSlotFromTheScriptStartAndDoubleTheCapacity) {
    EXPECT_EQ(g_CM.GetCapacity(), 1);
    struct Step {
        int id, capacity;
    };
    for (const Step& s : {Step{0, 1}, Step{1, 2}, Step{2, 4}, Step{3, 4}, Step{4, 8}}) {
        CCamera* c = g_CM.CreateCamera();
        EXPECT_EQ(c->GetID(), s.id);
        EXPECT_EQ(g_CM.GetCapacity(), s.capacity);
        EXPECT_EQ(g_CM.GetLastLookup(), s.id);
    }
    // Freed slots are reused, but never below the script-slot start.
    g_CM.DestroyCamera(1);
    g_CM.DestroyCamera(3);
    g_CM.SetScriptSlotStart(2);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 3);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 5);
    EXPECT_EQ(g_CM.GetCamera(1), nullptr);
    EXPECT_EQ(g_CM.GetCamera(-1), nullptr);
    EXPECT_EQ(g_CM.GetCamera(99), nullptr);
    EXPECT_EQ(g_CM.GetCamera(4)->GetID(), 4);

    // Storing under an id: past the capacity it doubles, or grows to id + 16;
    // a camera already there is replaced.
    g_CM.AddCameraToList(new CCamera(), 12);
    EXPECT_EQ(g_CM.GetCapacity(), 16);
    g_CM.AddCameraToList(new CCamera(), 40);
    EXPECT_EQ(g_CM.GetCapacity(), 56);
    auto* replacement = new CCamera();
    g_CM.AddCameraToList(replacement, 4);
    EXPECT_EQ(g_CM.GetCamera(4), replacement);
    g_CM.AddCameraToList(nullptr, 5);
    EXPECT_NE(g_CM.GetCamera(5), nullptr);

    g_CM.Clean();
    for (int id : {0, 2, 4, 12, 40})
        EXPECT_EQ(g_CM.GetCamera(id), nullptr);
}

TEST_F(CameraManagerTest, DestroyingTheActiveCameraClearsIt) {
    CCamera* a = g_CM.CreateCamera();
    const int id = a->GetID();
    EXPECT_EQ(g_CM.SetActiveCamera(id), a);
    EXPECT_EQ(g_CM.SetActiveCamera(7), nullptr) << "an unknown id clears it";
    g_CM.SetActiveCamera(id);
    g_CM.DestroyCamera(id);
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    g_CM.DestroyCamera(-1);
    g_CM.DestroyCamera(id); // already gone: nothing
}

TEST_F(CameraManagerTest, RoomCamerasComeFromTheDefaultIdAndTheViews) {
    CCamera* def = g_CM.CreateCamera();
    CCamera* view = g_CM.CreateCamera();
    g_DefaultCameraID = def->GetID();
    CRoom room;
    room.m_Views[2].m_cameraID = view->GetID();
    room.m_Views[3].m_cameraID = 55;
    Run_Room = &room;
    g_RunnerFrameServices.cameraRoomStart();
    EXPECT_NE(g_CM.GetScriptInstance(), nullptr);
    EXPECT_EQ(g_CM.GetRoomCamera(0), def);
    EXPECT_EQ(g_CM.GetRoomCamera(3), view);
    EXPECT_EQ(g_CM.GetRoomCamera(4), nullptr) << "an unknown id";

    // Destroyed without a room running: the room slot must not keep it.
    Run_Room = nullptr;
    const int id = view->GetID();
    g_CM.DestroyCamera(id);
    EXPECT_EQ(g_CM.GetRoomCamera(3), nullptr);
    EXPECT_EQ(g_CM.GetCamera(id), nullptr);
}

TEST_F(CameraManagerTest, RoomEndDestroysTheClonesNotKeptByAPersistentRoom) {
    g_isTarsel = true;
    CRoom room;
    Run_Room = &room;
    CCamera* viewCamera = g_CM.CreateCamera(); // a room view's camera: below the script start
    g_CM.SetScriptSlotStart(1);
    viewCamera->SetClone(true);
    CCamera* source = g_CM.CreateCamera();
    source->SetViewWidth(320);
    source->SetViewSpeedX(4);
    source->SetTargetInstance(100003);
    source->SetBeginScript(Num(7));
    source->SetKeep(true);
    source->BuildView();

    CCamera* clone = g_CM.CloneCamera(source->GetID());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetID(), source->GetID());
    EXPECT_TRUE(clone->IsClone());
    EXPECT_TRUE(clone->IsKept());
    EXPECT_EQ(clone->GetViewWidth(), 320.0f);
    EXPECT_EQ(clone->GetViewSpeedX(), 4.0f);
    EXPECT_EQ(clone->GetTargetInstance(), 100003);
    EXPECT_EQ(clone->GetBeginScript().val, 7.0);
    EXPECT_EQ(clone->GetInvViewProjMat().m[0], source->GetInvViewProjMat().m[0]);
    EXPECT_EQ(g_CM.CloneCamera(77), nullptr);

    CCamera* other = g_CM.CloneCamera(source->GetID());
    other->SetKeep(false);
    const int keptId = clone->GetID(), otherId = other->GetID();
    // The ending room's views decide the keep flag of their cameras.
    room.m_Views[0].m_cameraID = keptId;
    room.m_persistent = true;
    clone->SetKeep(false);
    g_RunnerFrameServices.cameraRoomStart();
    g_RunnerFrameServices.cameraRoomEnd(&room);
    EXPECT_EQ(g_CM.GetScriptInstance(), nullptr);
    EXPECT_EQ(g_CM.GetCamera(keptId), clone);
    EXPECT_EQ(g_CM.GetCamera(otherId), nullptr);
    EXPECT_EQ(g_CM.GetCamera(0), viewCamera) << "below the script-slot start";
    EXPECT_NE(g_CM.GetCamera(source->GetID()), nullptr) << "not a clone";
    for (int i = 0; i < CCameraManager::kRoomCameraSlots; ++i)
        EXPECT_EQ(g_CM.GetRoomCamera(i), nullptr);

    room.m_persistent = false;
    g_RunnerFrameServices.cameraRoomEnd(&room);
    EXPECT_EQ(g_CM.GetCamera(keptId), nullptr);
}

TEST_F(CameraManagerTest, AViewRecordMakesABuiltOrthographicCamera) {
    const OvRoomView record = {1, 10, 20, 320, 240, 0, 0, 640, 480, 32, 24, 5, 6, 3};
    CCamera* c = g_CM.CreateCameraFromView(&record);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetViewX(), 10.0f);
    EXPECT_EQ(c->GetViewHeight(), 240.0f);
    EXPECT_EQ(c->GetViewBorderX(), 32.0f);
    EXPECT_EQ(c->GetViewBorderY(), 24.0f);
    EXPECT_EQ(c->GetViewSpeedX(), 5.0f);
    EXPECT_EQ(c->GetViewSpeedY(), 6.0f);
    EXPECT_EQ(c->GetTargetInstance(), 3);
    EXPECT_NEAR(c->GetCamPos().x, 170.0f, 1e-3f);
    EXPECT_EQ(g_CM.CreateCameraFromView(nullptr), nullptr);

    // The outside-view test sees the rectangle through the inverse matrices,
    // the first corner (-1, 1) being the bottom-left of the unflipped camera.
    float xs[4], ys[4];
    ASSERT_TRUE(g_RunnerFrameServices.viewCameraCorners(c->GetID(), xs, ys));
    const float ex[4] = {10, 330, 330, 10}, ey[4] = {260, 260, 20, 20};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs[i], ex[i], 1e-2f);
        EXPECT_NEAR(ys[i], ey[i], 1e-2f);
    }
    // A dirty view is brought up to date first.
    c->SetViewX(110);
    c->SetViewDirty();
    ASSERT_TRUE(g_RunnerFrameServices.viewCameraCorners(c->GetID(), xs, ys));
    EXPECT_NEAR(xs[0], 110, 1e-2f);
    EXPECT_FALSE(g_RunnerFrameServices.viewCameraCorners(42, xs, ys));
}

// What the scripted function saw: its self and Current_Object.
CInstance* g_seenSelf = nullptr;
int g_seenObject = -2;
int g_calls = 0;
OvRValue& ScriptBody(CInstance* self, CInstance*, OvRValue& result, int, OvRValue**) {
    g_seenSelf = self;
    g_seenObject = Current_Object;
    ++g_calls;
    return result;
}

TEST_F(CameraManagerTest, MethodScriptsRunOnTheScriptInstanceAndLiveThroughTheProxy) {
    CRoom room;
    Run_Room = &room;
    g_CM.StartRoom();
    CCamera* c = g_CM.CreateCamera();
    c->SetTargetInstance(-1);
    EXPECT_FALSE(c->Begin()) << "the number -1";
    EXPECT_EQ(c->GetScriptProxy(), nullptr);

    RValue method = testvalues::Make(VALUE_UNDEFINED);
    OvSetScriptRef(&method, ScriptBody, nullptr);
    OvObjectBase* methodObj = method.pObj;
    const int methodSlot = methodObj->m_slot;
    c->SetEndScript(method);
    Camera_GCProxy* proxy = c->GetScriptProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(proxy));
    const int proxySlot = proxy->m_slot;

    Current_Object = 12;
    EXPECT_TRUE(c->End());
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_seenSelf, g_CM.GetScriptInstance());
    EXPECT_EQ(g_seenObject, c->GetID());
    EXPECT_EQ(Current_Object, 12) << "restored";

    // Held by the camera alone, the method survives collections of every
    // generation; once the camera goes, the proxy and the method are freed.
    for (int gen = 0; gen < GC_NUM_GENERATIONS; ++gen) {
        DoGenerationalGC(gen);
        DoFullGC();
        ASSERT_TRUE(Alive(methodObj, methodSlot)) << gen;
    }
    g_CM.DestroyCamera(c->GetID());
    EXPECT_EQ(proxy->m_pCamera, nullptr);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(methodObj, methodSlot));
    EXPECT_FALSE(Alive(proxy, proxySlot));
}

TEST_F(CameraManagerTest, AnInvalidScriptIsAnErrorAndKeepsTheStoredOne) {
    CCamera* c = g_CM.CreateCamera();
    c->SetUpdateScript(Num(4));
    EXPECT_EQ(testvalues::ErrorOf([&] { c->SetUpdateScript(Text("spr")); }),
              "camera_set_update_script :: invalid script reference");
    EXPECT_EQ(c->GetUpdateScript().val, 4.0);
    RValue st = testvalues::Make(VALUE_OBJECT);
    st.pObj = Struct(1);
    EXPECT_EQ(testvalues::ErrorOf([&] { c->SetBeginScript(st); }),
              "camera_set_begin_script :: invalid script reference")
        << "a struct that is no method";
    EXPECT_EQ(c->GetScriptProxy(), nullptr);
    for (RValue ok : {testvalues::Int32(2), testvalues::Bool(true), testvalues::Make(VALUE_INT64, 9)})
        EXPECT_EQ(testvalues::ErrorOf([&] { c->SetEndScript(ok); }), "<no error>");
}

} // namespace
