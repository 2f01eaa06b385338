// Stand-ins for the cameras and the camera manager (camera.h) until they are
// built: a camera keeps its matrices; the manager keeps the cameras it is
// given in a list by id; rebuilding a view only clears its mark and reports
// the call (stub_log.h).
#include "engine/graphics/camera.h"

#include <vector>

#include "engine/support/stub_log.h"

namespace {

// Defined before g_CM so that it outlives the manager's destructor.
std::vector<CCamera*> s_cameras;

std::vector<CCamera*>& Cameras() {
    return s_cameras;
}

ovMatrix Identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

} // namespace

CCameraManager g_CM;

CCamera::CCamera()
    : m_proj(Identity()), m_view(Identity()), m_viewProj(Identity()), m_invViewProj(Identity()) {}

void CCamera::SetViewMat(const ovMatrix& m) {
    m_view = m;
    Derive();
}

void CCamera::SetProjMat(const ovMatrix& m) {
    m_proj = m;
    Derive();
}

void CCamera::Derive() {
    ovMatrix::Multiply(m_viewProj, m_view, m_proj);
    m_invViewProj = m_viewProj;
    m_invViewProj.Invert();
}

void CCamera::BuildView() {
    StubCall("CCamera::BuildView");
    m_viewDirty = false;
}

CCameraManager::~CCameraManager() {
    Clean();
}

CCamera* CCameraManager::GetCamera(int id) {
    if (id == -1) return nullptr;
    for (CCamera* camera : Cameras())
        if (camera->GetID() == id) return camera;
    return nullptr;
}

void CCameraManager::AddCameraToList(CCamera* camera, int id) {
    if (camera == nullptr) return;
    std::vector<CCamera*>& cameras = Cameras();
    for (CCamera*& stored : cameras) {
        if (stored->GetID() != id) continue;
        delete stored;
        camera->SetID(id);
        stored = camera;
        return;
    }
    camera->SetID(id);
    cameras.push_back(camera);
}

void CCameraManager::Clean() {
    for (CCamera* camera : Cameras())
        delete camera;
    Cameras().clear();
}
