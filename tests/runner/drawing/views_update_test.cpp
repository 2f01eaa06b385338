// The view update: following by borders and speeds in the older runner
// mode, the window views and display scales it writes, and the camera
// cache's tolerance and replacement.
#include <gtest/gtest.h>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/views.h"
#include "engine/runner/drawing/views_update.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/value/value_compare.h"
#include "tests/script/instance_fixture.h"

namespace {

class ViewsUpdate : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        object_ = Object();
        Room_Set_maxid(100000);
        room_ = new CRoom();
        room_->m_width = 1000;
        room_->m_height = 1000;
        room_->m_enableViews = true;
        Run_Room = room_;
        g_isTarsel = false;
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        InstanceTest::TearDown();
    }

    CRoom* room_ = nullptr;
    int object_ = -1;
};

TEST_F(ViewsUpdate, FollowingTable) {
    struct Case {
        const char* what;
        float xview;
        float wview;
        int border, speed, roomWidth;
        float target;
        float expected;
    };
    const Case cases[] = {
        {"target exactly at the left border stays", 50, 100, 10, -1, 1000, 60, 50},
        {"one pixel further moves", 50, 100, 10, -1, 1000, 59, 49},
        {"target exactly at the right border stays", 50, 100, 10, -1, 1000, 140, 50},
        {"past the right border", 50, 100, 10, -1, 1000, 141.7f, 51},
        {"border of half the view centres", 50, 100, 50, -1, 1000, 300, 250},
        {"kept in the room at 0", 50, 100, 10, -1, 1000, 3, 0},
        {"wider than the room: room - view", 0, 200, 10, -1, 100, 50, -100},
        {"speed 0 freezes", 50, 100, 10, 0, 1000, 500, 50},
        {"speed limits the move", 50, 100, 10, 5, 1000, 500, 55},
        {"speed slows the way back into the room", -50, 100, 10, 5, 1000, 20, -45},
    };
    CInstance* target = room_->AddInstance(0, 0, object_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_->m_width = c.roomWidth;
        CViewFr& v = room_->m_Views[0];
        v = CViewFr();
        v.m_visible = true;
        v.m_xview = c.xview;
        v.m_wview = c.wview;
        v.m_hborder = c.border;
        v.m_followHSpeed = c.speed;
        v.m_followObject = target->i_id;
        target->i_x = c.target;
        target->i_y = 0;
        UpdateViews();
        EXPECT_EQ(v.m_xview, c.expected);
    }
}

TEST_F(ViewsUpdate, NoLiveTargetLeavesTheViewAlone) {
    CViewFr& v = room_->m_Views[0];
    v.m_visible = true;
    v.m_xview = 300;
    v.m_yview = 300;
    CInstance* inst = room_->AddInstance(0, 0, object_);
    inst->m_Instflags |= 0x2; // deactivated
    for (int follow : {inst->i_id, object_, Object(), -1}) {
        v.m_followObject = follow;
        UpdateViews();
        EXPECT_EQ(v.m_xview, 300);
        EXPECT_EQ(v.m_yview, 300);
    }
    // The object's next live instance is followed.
    room_->AddInstance(0, 0, object_);
    v.m_followObject = object_;
    UpdateViews();
    EXPECT_EQ(v.m_xview, 0);
}

TEST_F(ViewsUpdate, WindowViewsAndDisplayScales) {
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 480;
    room_->m_Views[1].m_visible = true;
    room_->m_Views[1].m_xport = 0;
    room_->m_Views[1].m_wport = 320;
    room_->m_Views[1].m_hport = 240;
    room_->m_Views[1].m_followObject = -1;
    UpdateViews();
    EXPECT_TRUE(_views[1].visible);
    EXPECT_FALSE(_views[0].visible);
    EXPECT_EQ(g_DisplayScaleX, 2.0f);
    EXPECT_EQ(g_DisplayScaleY, 2.0f);
    // None visible: scales 1, not a division by the unset bounds.
    room_->m_Views[1].m_visible = false;
    UpdateViews();
    EXPECT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_EQ(g_DisplayScaleY, 1.0f);
    EXPECT_FALSE(_views[1].visible);
    // Views disabled: every window view undefined, scales kept.
    room_->m_Views[1].m_visible = true;
    UpdateViews();
    room_->m_enableViews = false;
    UpdateViews();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(_views[i].visible);
    EXPECT_EQ(g_DisplayScaleX, 2.0f);
}

TEST_F(ViewsUpdate, NewerModeRoomCopiesCloneTheirViewCameras) {
    g_isTarsel = true;
    CCamera* camera = g_CM.CreateCamera();
    room_->m_Views[4].m_cameraID = camera->GetID();
    CRoom copy;
    copy.Assign(room_, true, false);
    const int cloned = copy.m_Views[4].m_cameraID;
    ASSERT_NE(g_CM.GetCamera(cloned), nullptr);
    EXPECT_NE(cloned, camera->GetID());
    EXPECT_TRUE(g_CM.GetCamera(cloned)->IsClone());
    EXPECT_EQ(copy.m_Views[0].m_cameraID, -1); // no camera to clone
    g_isTarsel = false;
}

class CameraCache : public instfixture::InstanceTest {
protected:
    CCamera* Camera() { return g_CM.CreateCamera(); }
};

TEST_F(CameraCache, RectanglesWithinTheToleranceShareTheFirstExactly) {
    const float eps = (float)g_FRLMathEpsilon;
    CCamera* a = Camera();
    CCamera* b = Camera();
    UpdateCamera(10, 20, 300, 200, 0, a);
    UpdateCamera(10 + eps / 2, 20, 300 - eps / 2, 200, 0, b);
    EXPECT_EQ(b->GetViewX(), 10.0f);
    EXPECT_EQ(b->GetViewWidth(), 300.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(b->GetViewMat().m[i], a->GetViewMat().m[i]);
    // Further than the tolerance: its own rectangle.
    UpdateCamera(10 + 2 * eps + 0.01f, 20, 300, 200, 0, b);
    EXPECT_NE(b->GetViewX(), 10.0f);
    UpdateCamera(0, 0, 1, 1, 0, nullptr); // nothing
}

TEST_F(CameraCache, SeventeenthRectangleReplacesTheSlotUsedLongestAgo) {
    CCamera* cam = Camera();
    // Sixteen rectangles in frames 0..15 fill the cache.
    for (int i = 0; i < 16; ++i) {
        GraphicsPerf::ms_frameCount = i;
        UpdateCamera((float)i * 10, 0, 100, 100, 0, cam);
    }
    // Frame 20: rectangle 0 is hit again, so rectangle 1 is the oldest.
    GraphicsPerf::ms_frameCount = 20;
    EXPECT_NE(FindCachedCamera(0, 0, 100, 100, 0), nullptr);
    UpdateCamera(999, 0, 100, 100, 0, cam);
    EXPECT_NE(FindCachedCamera(0, 0, 100, 100, 0), nullptr);
    EXPECT_EQ(FindCachedCamera(10, 0, 100, 100, 0), nullptr);
    EXPECT_EQ(CachedCamera(1)->GetViewX(), 999.0f);
    // Equal stamps: the lowest slot goes first.
    for (int i = 0; i < 16; ++i)
        CachedCamera(i)->SetTargetInstance(5);
    UpdateCamera(777, 0, 100, 100, 0, cam);
    EXPECT_EQ(CachedCamera(0)->GetViewX(), 777.0f);
}

} // namespace
