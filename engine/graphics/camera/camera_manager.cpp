// The camera manager: slots, lookups, room cameras, room start and end, and
// the runner's camera hooks.
#include "engine/graphics/camera/camera_manager.h"

#include <cstring>

#include "engine/graphics/camera/camera.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_records.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/memory/memory_manager.h"

int32_t g_DefaultCameraID = -1;
CCameraManager g_CM;

CCameraManager::CCameraManager() {
    Grow(1);
}

CCameraManager::~CCameraManager() {
    for (int i = 0; i < m_capacity; ++i)
        FreeCamera(m_ppCameras[i], false);
    MemoryManager::Free(m_ppCameras);
    m_ppCameras = nullptr;
    m_capacity = 0;
}

void CCameraManager::Grow(int capacity) {
    if (capacity <= m_capacity) return;
    m_ppCameras = static_cast<CCamera**>(
        MemoryManager::ReAlloc(m_ppCameras, sizeof(CCamera*) * (size_t)capacity, __FILE__, __LINE__, true));
    // ReAlloc zeroes only what lies past the old contents; say so explicitly.
    for (int i = m_capacity; i < capacity; ++i)
        m_ppCameras[i] = nullptr;
    m_capacity = capacity;
}

void CCameraManager::FreeCamera(CCamera* camera, bool detachProxy) {
    if (camera == nullptr) return;
    if (detachProxy) camera->DetachScriptProxy();
    delete camera;
}

int CCameraManager::FreeSlot() {
    for (int i = m_scriptSlotStart > 0 ? m_scriptSlotStart : 0; i < m_capacity; ++i)
        if (m_ppCameras[i] == nullptr) return i;
    const int slot = m_capacity;
    Grow(m_capacity > 0 ? m_capacity * 2 : 1);
    return slot;
}

CCamera* CCameraManager::CreateCamera() {
    auto* camera = new CCamera();
    const int slot = FreeSlot();
    camera->SetID(slot);
    m_ppCameras[slot] = camera;
    m_lastLookup = slot;
    return camera;
}

int CCameraManager::FindCameraInList(int id) {
    if (id == -1) return -1;
    if (m_lastLookup >= 0 && m_lastLookup < m_capacity && m_ppCameras[m_lastLookup] != nullptr &&
        m_ppCameras[m_lastLookup]->GetID() == id)
        return m_lastLookup;
    for (int i = 0; i < m_capacity; ++i)
        if (m_ppCameras[i] != nullptr && m_ppCameras[i]->GetID() == id) {
            m_lastLookup = i;
            return i;
        }
    return -1;
}

CCamera* CCameraManager::LookupNoRoomSlots(int id) {
    const int slot = FindCameraInList(id);
    return slot >= 0 ? m_ppCameras[slot] : nullptr;
}

CCamera* CCameraManager::GetCamera(int id) {
    if (m_lastLookup >= 0 && m_lastLookup < m_capacity && m_ppCameras[m_lastLookup] != nullptr &&
        m_ppCameras[m_lastLookup]->GetID() == id)
        return m_ppCameras[m_lastLookup];
    for (CCamera* camera : m_roomCameras)
        if (camera != nullptr && camera->GetID() == id) return camera;
    return LookupNoRoomSlots(id);
}

CCamera* CCameraManager::GetRoomCamera(int i) const {
    return i >= 0 && i < kRoomCameraSlots ? m_roomCameras[i] : nullptr;
}

void CCameraManager::DestroyCamera(int id) {
    const int slot = FindCameraInList(id);
    if (slot < 0) return;
    CCamera* camera = m_ppCameras[slot];
    if (m_pActiveCamera == camera) m_pActiveCamera = nullptr;
    // The room slots are only rebuilt while a room runs; a destroyed camera
    // must not stay behind in them for the lookups to read.
    for (CCamera*& room : m_roomCameras)
        if (room == camera) room = nullptr;
    FreeCamera(camera, true);
    m_ppCameras[slot] = nullptr;
    if (m_lastLookup == slot) m_lastLookup = -1;
    BuildRoomCameraList();
}

CCamera* CCameraManager::SetActiveCamera(int id) {
    m_pActiveCamera = GetCamera(id);
    return m_pActiveCamera;
}

void CCameraManager::AddCameraToList(CCamera* camera, int id) {
    if (camera == nullptr) return;
    if (id < 0) {
        id = FreeSlot();
    } else if (id >= m_capacity) {
        Grow(id < m_capacity * 2 ? m_capacity * 2 : id + 16);
    }
    if (m_ppCameras[id] != nullptr) DestroyCamera(m_ppCameras[id]->GetID());
    // An occupant stored under another id than its slot would survive the
    // destruction by id; its slot is this one all the same.
    if (m_ppCameras[id] != nullptr) {
        FreeCamera(m_ppCameras[id], true);
        m_ppCameras[id] = nullptr;
    }
    camera->SetID(id);
    m_ppCameras[id] = camera;
}

CCamera* CCameraManager::CreateCameraFromView(const OvRoomView* view) {
    if (view == nullptr) return nullptr;
    CCamera* camera = CreateCamera();
    camera->SetViewX((float)view->xview);
    camera->SetViewY((float)view->yview);
    camera->SetViewWidth((float)view->wview);
    camera->SetViewHeight((float)view->hview);
    camera->SetViewSpeedX((float)view->hspeed);
    camera->SetViewSpeedY((float)view->vspeed);
    camera->SetViewBorderX((float)view->hborder);
    camera->SetViewBorderY((float)view->vborder);
    camera->SetViewAngle(0.0f);
    camera->SetTargetInstance(view->object);
    camera->Build2DView(camera->GetViewX() + camera->GetViewWidth() / 2.0f,
                        camera->GetViewY() + camera->GetViewHeight() / 2.0f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int id) {
    CCamera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    CCamera* camera = CreateCamera();
    camera->SetViewX(source->GetViewX());
    camera->SetViewY(source->GetViewY());
    camera->SetViewWidth(source->GetViewWidth());
    camera->SetViewHeight(source->GetViewHeight());
    camera->SetViewSpeedX(source->GetViewSpeedX());
    camera->SetViewSpeedY(source->GetViewSpeedY());
    camera->SetViewBorderX(source->GetViewBorderX());
    camera->SetViewBorderY(source->GetViewBorderY());
    camera->SetViewAngle(source->GetViewAngle());
    camera->SetTargetInstance(source->GetTargetInstance());
    camera->SetBeginScript(source->GetBeginScript());
    camera->SetEndScript(source->GetEndScript());
    camera->SetUpdateScript(source->GetUpdateScript());
    camera->SetViewMat(source->GetViewMat());
    camera->SetProjMat(source->GetProjMat());
    camera->SetClone(true);
    camera->SetKeep(source->IsKept());
    return camera;
}

void CCameraManager::BuildRoomCameraList() {
    if (Run_Room == nullptr) return;
    m_roomCameras[0] = LookupNoRoomSlots(g_DefaultCameraID);
    for (int i = 0; i < ROOM_NUM_VIEWS; ++i)
        m_roomCameras[1 + i] = LookupNoRoomSlots(Run_Room->m_Views[i].m_cameraID);
}

void CCameraManager::StartRoom() {
    if (m_pScriptInstance == nullptr)
        m_pScriptInstance = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
    BuildRoomCameraList();
}

void CCameraManager::EndRoom() {
    // With the collector on, the instance is a collected object: forgetting it
    // ends its life as a root.
    if (!g_fGarbageCollection) delete m_pScriptInstance;
    m_pScriptInstance = nullptr;
    for (int i = m_scriptSlotStart > 0 ? m_scriptSlotStart : 0; i < m_capacity; ++i) {
        CCamera* camera = m_ppCameras[i];
        if (camera != nullptr && camera->IsClone() && !camera->IsKept()) DestroyCamera(camera->GetID());
    }
    for (CCamera*& room : m_roomCameras)
        room = nullptr;
}

void CCameraManager::Clean() {
    for (int i = 0; i < m_capacity; ++i) {
        FreeCamera(m_ppCameras[i], true);
        m_ppCameras[i] = nullptr;
    }
    for (CCamera*& room : m_roomCameras)
        room = nullptr;
    m_pActiveCamera = nullptr;
    m_pScriptInstance = nullptr;
    m_lastLookup = -1;
}

void CCameraManager::Reset() {
    Clean();
    MemoryManager::Free(m_ppCameras);
    m_ppCameras = nullptr;
    m_capacity = 0;
    Grow(1);
    m_scriptSlotStart = 0;
}

// ---------------------------------------------------------------------------
// The runner's hooks

void Camera_RoomStart() {
    g_CM.StartRoom();
}

void Camera_RoomEnd(CRoom* room) {
    if (room != nullptr)
        for (const CViewFr& view : room->m_Views)
            if (CCamera* camera = g_CM.GetCamera(view.m_cameraID)) camera->SetKeep(room->m_persistent);
    if (g_isTarsel) g_CM.EndRoom();
}

bool Camera_ViewCorners(int cameraID, float cornerX[4], float cornerY[4]) {
    CCamera* camera = g_CM.GetCamera(cameraID);
    if (camera == nullptr) return false;
    if (camera->IsViewDirty()) {
        camera->CameraUpdate();
        camera = g_CM.GetCamera(cameraID); // its update script may have destroyed it
        if (camera == nullptr) return false;
    }
    const ovMatrix m = camera->GetInvViewProjMat();
    static const float kCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        const float x = kCorners[i][0], y = kCorners[i][1];
        cornerX[i] = x * m.m[0] + y * m.m[4] + m.m[12];
        cornerY[i] = x * m.m[1] + y * m.m[5] + m.m[13];
    }
    return true;
}

void CameraManager_Reset() {
    g_CM.Reset();
    g_DefaultCameraID = -1;
}
