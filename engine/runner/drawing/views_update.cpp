// The view update, the default camera and the camera cache.
#include "engine/runner/drawing/views_update.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/camera_setup.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/views.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/value_compare.h"

namespace {

// The cache; a slot's stamp (the frame of its last store or hit) lives in
// its target-instance field, which CopyFrom leaves alone: -1 marks it empty.
CCamera CachedDefaultCameras[kCachedCameraCount];

constexpr uint32_t kInactiveFlags = 0x1 | 0x2 | 0x100000;

bool Near(float a, float b) {
    return std::fabs((double)a - (double)b) <= g_FRLMathEpsilon;
}

// The live instance a view follows, or null.
CInstance* FollowTarget(int target) {
    if (target > 99999) {
        CInstance* inst = Instance_Find(target);
        return inst != nullptr && (inst->m_Instflags & kInactiveFlags) == 0 ? inst : nullptr;
    }
    CObjectFr* object = target >= 0 ? Object_Data(target) : nullptr;
    if (object == nullptr) return nullptr;
    for (SLinkedListNode* node = object->m_Instances_Recursive.m_pFirst; node != nullptr;
         node = node->m_pNext)
        if (node->m_pObj != nullptr && (node->m_pObj->m_Instflags & kInactiveFlags) == 0) return node->m_pObj;
    return nullptr;
}

// One axis of following: the new position of a view at `pos` of size `size`
// in a room of size `roomSize` keeping `target` within `border`, at most
// `speed` away from where it was (no limit for a negative speed).
float FollowAxis(float pos, float size, int border, int speed, int target, int roomSize) {
    float next;
    if (2.0f * (float)border >= size)
        next = (float)target - size * 0.5f;
    else if (pos > (float)(target - border))
        next = (float)(target - border);
    else if ((float)(target + border) > pos + size)
        next = (float)(target + border) - size;
    else
        next = pos;
    next = std::max(0.0f, next);
    if (next + size > (float)roomSize) next = (float)roomSize - size;
    if (speed >= 0) {
        if (pos > next && pos - next > (float)speed) next = pos - (float)speed;
        if (next > pos && next - pos > (float)speed) next = pos + (float)speed;
    }
    return next;
}

void FollowView(CViewFr& view) {
    CInstance* target = FollowTarget(view.m_followObject);
    if (target == nullptr) return;
    if ((target->m_Instflags & 0x8) != 0) target->Compute_BoundingBox(true);
    const int ix = (int)std::floor(target->i_x), iy = (int)std::floor(target->i_y);
    const float x =
        FollowAxis(view.m_xview, view.m_wview, view.m_hborder, view.m_followHSpeed, ix, Run_Room->m_width);
    const float y =
        FollowAxis(view.m_yview, view.m_hview, view.m_vborder, view.m_followVSpeed, iy, Run_Room->m_height);
    view.m_xview = x;
    view.m_yview = y;
}

} // namespace

void CreateDefaultCamera() {
    g_DefaultCameraID = g_CM.CreateCamera()->GetID();
}

CCamera* FindCachedCamera(float x, float y, float w, float h, float angle) {
    for (CCamera& slot : CachedDefaultCameras) {
        if (slot.GetTargetInstance() == -1) continue;
        if (Near(h, slot.GetViewHeight()) && Near(w, slot.GetViewWidth()) && Near(x, slot.GetViewX()) &&
            Near(y, slot.GetViewY()) && Near(angle, slot.GetViewAngle())) {
            slot.SetTargetInstance(GraphicsPerf::ms_frameCount);
            return &slot;
        }
    }
    return nullptr;
}

void CacheCamera(CCamera* camera) {
    CCamera* target = nullptr;
    for (CCamera& slot : CachedDefaultCameras)
        if (slot.GetTargetInstance() == -1) {
            target = &slot;
            break;
        }
    if (target == nullptr) {
        target = &CachedDefaultCameras[0];
        for (CCamera& slot : CachedDefaultCameras)
            if (slot.GetTargetInstance() < target->GetTargetInstance()) target = &slot;
    }
    target->SetTargetInstance(GraphicsPerf::ms_frameCount);
    target->CopyFrom(camera);
}

CCamera* CachedCamera(int slot) {
    return slot >= 0 && slot < kCachedCameraCount ? &CachedDefaultCameras[slot] : nullptr;
}

void UpdateCamera(float x, float y, float w, float h, float angle, CCamera* camera) {
    if (camera == nullptr) return;
    if (camera->Is2D()) {
        if (CCamera* cached = FindCachedCamera(x, y, w, h, angle)) {
            camera->CopyFrom(cached);
            camera->ApplyMatrices();
            return;
        }
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(w);
        camera->SetViewHeight(h);
        camera->SetViewAngle(angle);
        camera->Build2DView(x + w * 0.5f, y + h * 0.5f);
        camera->ApplyMatrices();
        CacheCamera(camera);
        return;
    }
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    const float radians = -angle * 3.14159265358979f / 180.0f;
    ovMatrix view, projection;
    ovMatrix::LookAtLH(view, {cx, cy, -w}, {cx, cy, 0.0f}, {std::sin(radians), std::cos(radians), 0.0f});
    camera->SetViewMat(view);
    ovMatrix::PerspectiveLH(projection, w / w, -h / w, 1.0f, 32000.0f);
    camera->SetProjMat(projection);
    camera->ApplyMatrices();
    StoreViewArea(x, y, w, h, angle);
    SetViewExtents(x, y, w, h, angle);
}

void UpdateDefaultCamera(float x, float y, float w, float h, float angle) {
    UpdateCamera(x, y, w, h, angle, g_CM.GetCamera(g_DefaultCameraID));
    g_CM.SetActiveCamera(g_DefaultCameraID);
}

void UpdateViews() {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    if (!room->m_enableViews) {
        for (int i = 0; i < ROOM_NUM_VIEWS; ++i)
            GR_Window_View_UnDefine(i);
        return;
    }
    for (int i = 0; i < ROOM_NUM_VIEWS; ++i) {
        CViewFr& view = room->m_Views[i];
        if (!view.m_visible) continue;
        if (g_isTarsel) {
            Current_View = i;
            if (view.m_cameraID != -1)
                if (CCamera* camera = g_CM.GetCamera(view.m_cameraID)) camera->CameraUpdate();
            Current_View = 0;
        } else {
            FollowView(view);
        }
    }
    // Ports come from data files and saved games: the far edges add in 64 bits.
    int64_t left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int j = 0; j < ROOM_NUM_VIEWS; ++j) {
        GR_Window_View_UnDefine(j);
        const CViewFr& v = room->m_Views[j];
        if (!v.m_visible) continue;
        GR_Window_View_Define(j, (float)v.m_xport, (float)v.m_yport, (float)v.m_wport, (float)v.m_hport,
                              v.m_xview, v.m_yview, v.m_wview, v.m_hview, v.m_angle, v.m_surfaceID,
                              v.m_cameraID);
        left = std::min<int64_t>(left, v.m_xport);
        right = std::max(right, (int64_t)v.m_xport + v.m_wport);
        top = std::min<int64_t>(top, v.m_yport);
        bottom = std::max(bottom, (int64_t)v.m_yport + v.m_hport);
    }
    // No visible port, or ports of no extent, leave the scales at 1 rather
    // than dividing by a negative or zero extent.
    g_DisplayScaleX = right > left ? (float)g_ApplicationWidth / (float)(right - left) : 1.0f;
    g_DisplayScaleY = bottom > top ? (float)g_ApplicationHeight / (float)(bottom - top) : 1.0f;
}

void ViewsUpdate_Reset() {
    for (CCamera& slot : CachedDefaultCameras)
        slot.SetTargetInstance(-1);
}
