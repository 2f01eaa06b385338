// CCamera: a rectangle of the room (the view) turned into a view and a
// projection matrix, applied to the drawing back end; the camera's scripts
// and its following of a target instance. Camera_GCProxy: the collected
// companion that keeps a camera's method-valued scripts alive.
//
// Callers: the camera manager (camera_manager.h), the room drawing and the
// update phase (apply, begin / end scripts, per-frame update), surfaces
// (rectangle and matrices), window-to-room conversion (inverse matrices) and
// the camera builtins. Main thread only, except Camera_GCProxy::ThreadFree,
// which the collector thread runs on a proxy already detached from its camera.
//
// Matrices are ovMatrix: row-major, row vectors (p' = p x M), left-handed.
// Element _rc (1-based row r, column c) is m[(r - 1) * 4 + (c - 1)].
//
// Invariants:
//   - view-projection = view x projection; the three inverses are recomputed
//     whenever the view or the projection is set (an inverse of a singular
//     matrix is the matrix itself: ovMatrix::Invert leaves it unchanged).
//   - 2D flag: projection _12 _13 _21 _23 _31 _32 _34 and view _13 _23 all 0.
//   - IsOrthoProj: projection _34 == 0; it picks the 2D (orthographic) or the
//     3D (perspective) view builder everywhere.
//
// Target: -1 none; 0..99999 an object index (its first usable instance);
// 100000 and above an instance id. A usable instance has none of the flags
// destroyed (0x1), deactivated (0x2) and provisionally dead (0x100000).
//
// Scripts: each of begin, end and update holds the number -1 (none), a script
// index (number, int32, int64 or bool) or a method. The first method gives the
// camera its Camera_GCProxy (a global root while the camera lives).
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/containers/matrix.h"

class CCamera;
class IBuffer;
struct GCContext;

// Collected companion of a camera (object kind 7): a global root from
// construction until Detach. While attached, marking it queues the camera's
// three script values.
class Camera_GCProxy : public OvObjectBase {
public:
    // No variable slots, kind 7, a collector slot (and with collection on the
    // new-object generation and stamp), then a global root.
    explicit Camera_GCProxy(CCamera* camera);
    ~Camera_GCProxy() override = default;

    // Forgets the camera and leaves the global roots; the collector frees it.
    void Detach();

    // The base marking; when that marked the proxy now and it is attached,
    // queues the camera's begin, end and update script values.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars, then deletes the proxy (main thread).
    void Free(bool reuse) override;
    // FreeVars with the collector context, then deletes the proxy (collector thread).
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CCamera* m_pCamera; // null once detached; never read then
};

class CCamera {
public:
    // Identity matrices, zero rectangle, speeds, borders and angle, target -1,
    // id -1, scripts the number -1, 2D flag set, not dirty, not a clone, not kept.
    CCamera();
    // Releases the three script values. The proxy is left to the manager,
    // which detaches it first while the collector's world exists.
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // --- matrices -------------------------------------------------------------------
    // Orthographic matrices for a view centred on (cx, cy): eye (cx, cy, -16000)
    // looking at (cx, cy, 0) with the up vector turned by the angle, projection
    // of the view size with near 0 and far 32000. Clears the dirty flag.
    void Build2DView(float cx, float cy);
    // Perspective matrices: eye (cx, cy, -width), projection PerspectiveLH(1,
    // -(height / width), 1, 32000), so that the plane z = 0 shows the view
    // rectangle with y down. Clears the dirty flag.
    void Build3DView(float cx, float cy);
    // The builder IsOrthoProj picks, at the centre of the view rectangle.
    void BuildView();
    // Store the matrix; recompute its inverse, the view-projection, its inverse
    // and the 2D flag.
    void SetViewMat(const ovMatrix& m);
    void SetProjMat(const ovMatrix& m);
    ovMatrix GetViewMat() const { return m_viewMat; }
    ovMatrix GetProjMat() const { return m_projMat; }
    ovMatrix GetViewProjMat() const { return m_viewProjMat; }
    ovMatrix GetInvViewMat() const { return m_invViewMat; }
    ovMatrix GetInvProjMat() const { return m_invProjMat; }
    ovMatrix GetInvViewProjMat() const { return m_invViewProjMat; }
    // The projection as the back end gets it: flipped in y by diag(1, -1, 1, 1)
    // unless a surface is the render target (g_RenderTargetActive == -1).
    ovMatrix GetTargetProjMat() const;
    bool IsOrthoProj() const { return m_projMat.m[11] == 0.0f; }

    // Makes the camera current for drawing: rebuilds a dirty view, derives the
    // global view area (g_ViewArea*, the room extents) from the matrices and
    // sets the view and projection of the back end.
    void ApplyMatrices();
    // Per-frame update: the update script, or else following the target within
    // the borders, the room and the speeds; a view still dirty is rebuilt.
    void CameraUpdate();

    // --- scripts ----------------------------------------------------------------------
    // Run the begin or end script; true when something ran.
    bool Begin();
    bool End();
    // Runs one script value with the manager's script instance as self and
    // other, Current_Object being the camera's id for the call. Undefined or -1:
    // nothing ran (false). A script index without a script instance counts as
    // run. Script errors propagate (OvFRLException) with Current_Object restored.
    bool ExecuteScript(const RValue& value);
    // Validate (ValidateValidScriptValue under the builtin's name) and store a
    // copy; a method first gives the camera its proxy. An invalid value raises
    // the error and leaves the stored script as it was.
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    void SetUpdateScript(const RValue& value);
    const RValue& GetBeginScript() const { return m_beginScript; }
    const RValue& GetEndScript() const { return m_endScript; }
    const RValue& GetUpdateScript() const { return m_updateScript; }

    // --- plain fields (setters do not mark the view dirty) ---------------------------------
    void SetViewX(float v) { m_viewX = v; }
    void SetViewY(float v) { m_viewY = v; }
    void SetViewWidth(float v) { m_viewWidth = v; }
    void SetViewHeight(float v) { m_viewHeight = v; }
    void SetViewSpeedX(float v) { m_speedX = v; }
    void SetViewSpeedY(float v) { m_speedY = v; }
    void SetViewBorderX(float v) { m_borderX = v; }
    void SetViewBorderY(float v) { m_borderY = v; }
    void SetViewAngle(float v) { m_viewAngle = v; }
    void SetTargetInstance(int32_t v) { m_targetInstance = v; }
    void SetID(int32_t v) { m_id = v; }
    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetViewSpeedX() const { return m_speedX; }
    float GetViewSpeedY() const { return m_speedY; }
    float GetViewBorderX() const { return m_borderX; }
    float GetViewBorderY() const { return m_borderY; }
    float GetViewAngle() const { return m_viewAngle; }
    int32_t GetTargetInstance() const { return m_targetInstance; }
    int32_t GetID() const { return m_id; }

    void SetViewDirty(bool dirty = true) { m_viewDirty = dirty; }
    bool IsViewDirty() const { return m_viewDirty; }
    bool Is2D() const { return m_is2D; }
    // Recomputes the 2D flag from the matrices and returns it.
    bool Update2D();
    // Copies made by CCameraManager::CloneCamera; kept clones survive room end.
    void SetClone(bool clone) { m_isClone = clone; }
    bool IsClone() const { return m_isClone; }
    void SetKeep(bool keep) { m_keep = keep; }
    bool IsKept() const { return m_keep; }
    Camera_GCProxy* GetScriptProxy() const { return m_pScriptProxy; }
    // Detaches the proxy when the collector's world exists, and forgets it.
    void DetachScriptProxy();

    // Copies the six matrices, the view rectangle and the angle (not speeds,
    // borders, target, scripts or flags).
    void CopyFrom(const CCamera* other);
    // Eye position: the inverse view's _41, _42, _43.
    ovVector3 GetCamPos() const;
    // The view matrix's third, second and first column, each normalised.
    ovVector3 GetCamDir() const;
    ovVector3 GetCamUp() const;
    ovVector3 GetCamRight() const;

    // --- saved game state (camera_serialise.cpp) --------------------------------------------
    // The camera record: s32 id, six matrices of 16 f32, eight f32 (rectangle,
    // speeds, borders), f32 angle, s32 target, three s32 scripts (-1 for a
    // method), s32 2D flag, s32 dirty flag; 448 bytes at alignment 1.
    void Serialize(IBuffer* buffer) const;
    // Reads a record into this camera; false (the camera partly filled) when
    // the buffer ends before the record does.
    bool DeSerialize(IBuffer* buffer);

private:
    void StoreScript(RValue* slot, const RValue& value, const char* name);
    void RecomputeDerived();
    bool FollowTarget();

    Camera_GCProxy* m_pScriptProxy = nullptr;
    ovMatrix m_projMat;
    ovMatrix m_viewMat;
    ovMatrix m_viewProjMat;
    ovMatrix m_invProjMat;
    ovMatrix m_invViewMat;
    ovMatrix m_invViewProjMat;
    float m_viewX = 0.0f;
    float m_viewY = 0.0f;
    float m_viewWidth = 0.0f;
    float m_viewHeight = 0.0f;
    float m_speedX = 0.0f;
    float m_speedY = 0.0f;
    float m_borderX = 0.0f;
    float m_borderY = 0.0f;
    float m_viewAngle = 0.0f;
    int32_t m_targetInstance = -1;
    int32_t m_id = -1;
    RValue m_beginScript;
    RValue m_endScript;
    RValue m_updateScript;
    bool m_is2D = true;
    bool m_viewDirty = false;
    bool m_isClone = false;
    bool m_keep = false;

    friend class Camera_GCProxy;
};
