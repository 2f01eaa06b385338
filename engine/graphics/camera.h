// Cameras as the views' coordinate conversion reads them: a camera's view
// and projection with the view-projection and its inverse, and the camera
// manager g_CM that finds a camera by id. Main thread only.
#pragma once

#include "engine/support/containers/matrix.h"

class CCamera {
public:
    CCamera();

    // Store the matrix and recompute the view-projection (view x projection)
    // and its inverse.
    void SetViewMat(const ovMatrix& m);
    void SetProjMat(const ovMatrix& m);
    ovMatrix GetViewProjMat() const { return m_viewProj; }
    ovMatrix GetInvViewProjMat() const { return m_invViewProj; }

    // The matrices must be rebuilt from the view rectangle before use.
    bool IsViewDirty() const { return m_viewDirty; }
    void SetViewDirty() { m_viewDirty = true; }
    // Rebuilds the matrices from the view rectangle and clears the mark.
    void BuildView();

    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }

private:
    void Derive();

    ovMatrix m_proj, m_view, m_viewProj, m_invViewProj;
    int m_id = -1;
    bool m_viewDirty = false;
};

class CCameraManager {
public:
    CCameraManager() = default;
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // The camera with that id, or null.
    CCamera* GetCamera(int id);
    // Takes the camera (null is ignored) under the id, destroying a camera
    // already stored there.
    void AddCameraToList(CCamera* camera, int id);
    // Destroys every camera.
    void Clean();
};

extern CCameraManager g_CM;
