// Cameras: the 2D and 3D view builders, the view area that applying derives,
// degenerate matrices, following a target, and the update script's say over
// following.
#include "engine/graphics/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/runner/lifecycle_fixture.h"
#include "tests/script/value_builders.h"

namespace {

// (x, y, z, 1) x m, divided by w.
ovVector3 Project(const ovMatrix& m, float x, float y, float z) {
    const float w = x * m.m[3] + y * m.m[7] + z * m.m[11] + m.m[15];
    return {(x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12]) / w,
            (x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13]) / w,
            (x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]) / w};
}

void ExpectPoint(const ovVector3& p, float x, float y, float tolerance = 1e-4f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

void SetRect(CCamera& c, float x, float y, float w, float h, float angle = 0.0f) {
    c.SetViewX(x);
    c.SetViewY(y);
    c.SetViewWidth(w);
    c.SetViewHeight(h);
    c.SetViewAngle(angle);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override {
        Run_Room = nullptr;
        Engine_ResetForTests();
    }
};

TEST_F(CameraTest, OrthographicViewCentresTheRectangleAndApplyingDerivesTheViewArea) {
    CCamera c;
    SetRect(c, 100, 50, 640, 360);
    c.SetViewDirty();
    c.BuildView();
    EXPECT_FALSE(c.IsViewDirty());
    EXPECT_TRUE(c.IsOrthoProj());
    EXPECT_TRUE(c.Is2D());
    // The camera's own projection is not flipped: the rectangle's top-left is
    // clip (-1, -1); the back end gets it flipped while drawing to the window.
    ExpectPoint(Project(c.GetViewProjMat(), 100, 50, 0), -1, -1);
    ExpectPoint(Project(c.GetViewProjMat(), 740, 410, 0), 1, 1);
    ExpectPoint(Project(c.GetInvViewProjMat(), -1, -1, 0), 100, 50, 1e-2f);
    const ovVector3 eye = c.GetCamPos();
    EXPECT_NEAR(eye.z, -16000.0f, 1e-2f);
    ExpectPoint(eye, 420, 230, 1e-2f);
    g_RenderTargetActive = 1;
    ovMatrix toWindow;
    ovMatrix::Multiply(toWindow, c.GetViewMat(), c.GetTargetProjMat());
    ExpectPoint(Project(toWindow, 100, 50, 0), -1, 1);
    g_RenderTargetActive = -1;
    EXPECT_EQ(c.GetTargetProjMat().m[5], c.GetProjMat().m[5]);
    g_RenderTargetActive = 1;

    // Applying reads the rectangle and the angle back from the matrices.
    struct Case {
        float angle, expected;
    };
    for (const Case& k : {Case{0, 0}, Case{30, 330}, Case{270, 90}}) {
        SCOPED_TRACE(k.angle);
        c.SetViewAngle(k.angle);
        c.SetViewDirty();
        c.ApplyMatrices();
        EXPECT_TRUE(c.Is2D()) << "turned about z only";
        EXPECT_NEAR(g_ViewAreaX, 100, 1e-2f);
        EXPECT_NEAR(g_ViewAreaY, 50, 1e-2f);
        EXPECT_NEAR(g_ViewAreaW, 640, 1e-2f);
        EXPECT_NEAR(g_ViewAreaH, 360, 1e-2f);
        EXPECT_NEAR(g_ViewAreaA, k.expected, 1e-2f);
    }
    EXPECT_NEAR(g_roomExtents.right - g_roomExtents.left, 360, 0.1f) << "the room extents of the turned area";
}

TEST_F(CameraTest, PerspectiveViewShowsTheRectangleAtZeroAndAppliesTheRoomArea) {
    CCamera c;
    SetRect(c, 0, 0, 640, 360);
    ovMatrix perspective;
    ovMatrix::PerspectiveLH(perspective, 1, 1, 1, 100);
    c.SetProjMat(perspective);
    EXPECT_FALSE(c.IsOrthoProj());
    EXPECT_FALSE(c.Is2D());
    c.BuildView();
    ExpectPoint(Project(c.GetViewProjMat(), 0, 0, 0), -1, 1);
    ExpectPoint(Project(c.GetViewProjMat(), 640, 360, 0), 1, -1);

    c.ApplyMatrices();
    EXPECT_EQ(g_ViewAreaW, 1.0f) << "no room";
    EXPECT_EQ(g_ViewAreaH, 1.0f);
    CRoom room;
    room.m_width = 800;
    room.m_height = 600;
    Run_Room = &room;
    c.ApplyMatrices();
    EXPECT_EQ(g_ViewAreaX, 0.0f);
    EXPECT_EQ(g_ViewAreaW, 800.0f);
    EXPECT_EQ(g_ViewAreaH, 600.0f);
    EXPECT_EQ(g_ViewAreaA, 0.0f);
    Run_Room = nullptr;
}

TEST_F(CameraTest, DegenerateMatricesGiveFiniteViewAreas) {
    // A zero size builds the identity projection.
    CCamera zero;
    SetRect(zero, 10, 20, 0, 0);
    zero.BuildView();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.GetProjMat().m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    zero.ApplyMatrices();
    EXPECT_TRUE(std::isfinite(g_ViewAreaW) && std::isfinite(g_ViewAreaA));

    // A singular projection is its own inverse; nothing is left to measure
    // the up direction with, so the angle is 0.
    CCamera flat;
    SetRect(flat, 0, 0, 64, 48);
    flat.BuildView();
    ovMatrix nothing{};
    flat.SetProjMat(nothing);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(flat.GetInvProjMat().m[i], 0.0f);
    flat.ApplyMatrices();
    EXPECT_EQ(g_ViewAreaW, 0.0f);
    EXPECT_EQ(g_ViewAreaH, 0.0f);
    EXPECT_EQ(g_ViewAreaA, 0.0f);
}

TEST_F(CameraTest, CopyFromTakesMatricesRectangleAndAngleOnly) {
    CCamera source;
    SetRect(source, 5, 6, 70, 80, 45);
    source.SetViewSpeedX(3);
    source.SetTargetInstance(100001);
    source.BuildView();
    CCamera copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetViewWidth(), 70.0f);
    EXPECT_EQ(copy.GetViewAngle(), 45.0f);
    EXPECT_EQ(copy.GetInvViewProjMat().m[0], source.GetInvViewProjMat().m[0]);
    EXPECT_EQ(copy.GetViewSpeedX(), 0.0f);
    EXPECT_EQ(copy.GetTargetInstance(), -1);
    // Turned by 45 degrees: right and up are unit vectors at right angles.
    const ovVector3 r = copy.GetCamRight(), u = copy.GetCamUp(), d = copy.GetCamDir();
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1.0f, 1e-5f);
    EXPECT_NEAR(r.x * u.x + r.y * u.y + r.z * u.z, 0.0f, 1e-5f);
    EXPECT_NEAR(d.z, 1.0f, 1e-5f);
}

// The back end gets the view and the projection flipped for the window only.
class CameraDeviceTest : public gltest::DeviceTest {};

TEST_F(CameraDeviceTest, ApplyingSetsTheBackEndMatrices) {
    CCamera c;
    SetRect(c, 0, 0, 640, 480);
    c.BuildView();
    for (int target : {1, -1}) {
        SCOPED_TRACE(target);
        g_RenderTargetActive = target;
        c.ApplyMatrices();
        ExpectPoint(Project(Graphics::m_CurrentMatrix[eMatrixWorldViewProjection], 0, 0, 0), -1,
                    float(target));
    }
    g_RenderTargetActive = 1;
}

// Following: a room, objects and instances with the collector off.
class FollowTest : public lifecycle_test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        room_ = new CRoom();
        room_->m_width = 800;
        room_->m_height = 600;
        Run_Room = room_;
        object_ = Object({});
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        LifecycleTest::TearDown();
    }
    CInstance* Add(float x, float y) { return room_->AddInstance(x, y, object_); }

    CRoom* room_ = nullptr;
    int object_ = -1;
};

TEST_F(FollowTest, FollowingKeepsTheBorderInTheRoomAtTheSpeed) {
    struct Case {
        const char* name;
        float x, width, border, speed, target, expected;
    };
    const Case cases[] = {
        {"right edge, clamped to the room", 0, 640, 0, -1, 1000.7f, 160},
        {"inside the borders: still", 100, 640, 32, -1, 400, 100},
        {"left border", 300, 400, 32, -1, 310, 278},
        {"border of half the view: centred", 0, 100, 50, -1, 400.5f, 350},
        {"clamped to 0", 200, 640, 32, -1, 10, 0},
        {"wider than the room: negative", 0, 1000, 0, -1, 100, -200},
        {"speed 0: never moves", 0, 640, 0, 0, 700, 0},
        {"speed 25", 0, 640, 0, 25, 700, 25},
        {"speed 25 to the left", 100, 640, 0, 25, 10, 75},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CInstance* inst = Add(k.target, 590);
        CCamera* c = g_CM.CreateCamera();
        SetRect(*c, k.x, 0, k.width, 480);
        c->SetViewBorderX(k.border);
        c->SetViewBorderY(0);
        c->SetViewSpeedX(k.speed);
        c->SetViewSpeedY(-1);
        c->SetTargetInstance(inst->i_id);
        c->CameraUpdate();
        EXPECT_EQ(c->GetViewX(), k.expected);
        EXPECT_EQ(c->GetViewY(), 110) << "the bottom edge";
        // The matrices follow the new rectangle.
        EXPECT_NEAR(c->GetCamPos().x, k.expected + k.width / 2, 1e-2f);
        inst->m_Instflags |= INSTFLAG_DESTROYED;
        g_CM.DestroyCamera(c->GetID());
    }
}

TEST_F(FollowTest, AnObjectTargetFollowsItsFirstUsableInstance) {
    CInstance* parked = Add(700, 0);
    CInstance* followed = Add(500, 0);
    parked->Deactivate();
    CCamera* c = g_CM.CreateCamera();
    SetRect(*c, 0, 0, 100, 100);
    c->SetViewSpeedX(-1);
    c->SetTargetInstance(object_);
    c->CameraUpdate();
    EXPECT_EQ(c->GetViewX(), 400.0f);

    // Without a usable instance nothing moves, and a clean view is not rebuilt.
    followed->m_Instflags |= INSTFLAG_DESTROYED;
    c->SetViewX(0);
    const float eyeX = c->GetCamPos().x;
    c->CameraUpdate();
    EXPECT_EQ(c->GetViewX(), 0.0f);
    EXPECT_EQ(c->GetCamPos().x, eyeX);
    c->SetViewDirty();
    c->CameraUpdate();
    EXPECT_FALSE(c->IsViewDirty());
    EXPECT_NEAR(c->GetCamPos().x, 50.0f, 1e-3f);
}

TEST_F(FollowTest, AScriptIndexAsUpdateScriptSuppressesFollowing) {
    CInstance* inst = Add(700, 0);
    CCamera* c = g_CM.CreateCamera();
    SetRect(*c, 0, 0, 100, 100);
    c->SetViewSpeedX(-1);
    c->SetTargetInstance(inst->i_id);
    ASSERT_EQ(g_CM.GetScriptInstance(), nullptr);
    c->SetUpdateScript(testvalues::Num(3));
    c->CameraUpdate();
    EXPECT_EQ(c->GetViewX(), 0.0f) << "counted as run without a script instance";
    c->SetUpdateScript(testvalues::Num(-1));
    c->CameraUpdate();
    EXPECT_EQ(c->GetViewX(), 600.0f);
}

} // namespace
