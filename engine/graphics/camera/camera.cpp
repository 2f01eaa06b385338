// Cameras: matrices, applying them to the back end, scripts, target following
// and the collector proxy.
#include "engine/graphics/camera/camera.h"

#include <cmath>

#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/value/conversions.h"
#include "engine/support/run_globals.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr uint32_t kUnusableTarget = INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | 0x100000u;

const ovMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

ovMatrix Inverse(const ovMatrix& m) {
    ovMatrix inv = m;
    inv.Invert(); // a singular matrix stays as it is
    return inv;
}

ovVector3 Normalised(float x, float y, float z) {
    const float len = sqrtf(x * x + y * y + z * z);
    if (len > 0.0f) return {x / len, y / len, z / len};
    return {x, y, z};
}

// The up vector of a view turned by angle degrees.
ovVector3 UpFor(float angle) {
    const float a = -angle * kDegToRad;
    return {sinf(a), cosf(a), 0.0f};
}

// First three components of (x, y, 0, 1) x m (no division by w).
ovVector3 ThroughMatrix(const ovMatrix& m, float x, float y) {
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13],
            x * m.m[2] + y * m.m[6] + m.m[14]};
}

float LengthOf(const ovVector3& v) {
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    return sq > 0.0f ? sqrtf(sq) : 0.0f;
}

// Keeps Current_Object for the script call and restores it on every exit,
// also when a script error passes.
class CurrentObjectScope {
public:
    explicit CurrentObjectScope(int32_t object) : m_saved(Current_Object) { Current_Object = object; }
    ~CurrentObjectScope() { Current_Object = m_saved; }
    CurrentObjectScope(const CurrentObjectScope&) = delete;
    CurrentObjectScope& operator=(const CurrentObjectScope&) = delete;

private:
    int32_t m_saved;
};

// The instance a target names, or null when none is usable.
CInstance* TargetInstance(int32_t target) {
    if (target > 99999) {
        CInstance* inst = Instance_Find(target);
        return inst != nullptr && (inst->m_Instflags & kUnusableTarget) == 0 ? inst : nullptr;
    }
    CObjectFr* object = Object_Data(target);
    if (object == nullptr) return nullptr;
    // The recursive list: an object target follows its descendants' instances
    // too, as view following does without cameras.
    for (SLinkedListNode* n = object->m_Instances_Recursive.m_pFirst; n != nullptr; n = n->m_pNext)
        if (n->m_pObj != nullptr && (n->m_pObj->m_Instflags & kUnusableTarget) == 0) return n->m_pObj;
    return nullptr;
}

// New view position on one axis so that the target t keeps the border b from
// the edges of the view [pos, pos + size).
float Follow(float t, float pos, float size, float border) {
    if (2.0f * border >= size) return t - size / 2.0f;
    if (pos > t - border) return t - border;
    if (t + border > pos + size) return t + border - size;
    return pos;
}

// Moves at most speed from old (a negative speed: no limit).
float LimitStep(float wanted, float old, float speed) {
    if (speed < 0.0f) return wanted;
    if (wanted < old && old - wanted > speed) return old - speed;
    if (wanted > old && wanted - old > speed) return old + speed;
    return wanted;
}

} // namespace

// ---------------------------------------------------------------------------
// Camera_GCProxy

Camera_GCProxy::Camera_GCProxy(CCamera* camera) : OvObjectBase(0, VALUE_UNSET), m_pCamera(camera) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
}

void Camera_GCProxy::Detach() {
    m_pCamera = nullptr;
    RemoveGlobalObject(this);
}

bool Camera_GCProxy::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_pCamera != nullptr) {
        AddGCRefRValue(&m_pCamera->m_beginScript, this);
        AddGCRefRValue(&m_pCamera->m_endScript, this);
        AddGCRefRValue(&m_pCamera->m_updateScript, this);
    }
    return true;
}

void Camera_GCProxy::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void Camera_GCProxy::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

// ---------------------------------------------------------------------------
// CCamera

CCamera::CCamera()
    : m_projMat(kIdentity), m_viewMat(kIdentity), m_viewProjMat(kIdentity), m_invProjMat(kIdentity),
      m_invViewMat(kIdentity), m_invViewProjMat(kIdentity) {
    InitReal(m_beginScript, -1.0);
    InitReal(m_endScript, -1.0);
    InitReal(m_updateScript, -1.0);
}

CCamera::~CCamera() {
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_updateScript);
    m_pScriptProxy = nullptr;
}

void CCamera::DetachScriptProxy() {
    // After shutdown the collector has freed the proxy with everything else.
    if (m_pScriptProxy != nullptr && g_pGCObjectContainer != nullptr) m_pScriptProxy->Detach();
    m_pScriptProxy = nullptr;
}

void CCamera::RecomputeDerived() {
    ovMatrix::Multiply(m_viewProjMat, m_viewMat, m_projMat);
    m_invViewProjMat = Inverse(m_viewProjMat);
    Update2D();
}

void CCamera::SetViewMat(const ovMatrix& m) {
    m_viewMat = m;
    m_invViewMat = Inverse(m);
    RecomputeDerived();
}

void CCamera::SetProjMat(const ovMatrix& m) {
    m_projMat = m;
    m_invProjMat = Inverse(m);
    RecomputeDerived();
}

bool CCamera::Update2D() {
    const float* p = m_projMat.m;
    const float* v = m_viewMat.m;
    m_is2D = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
             p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
    return m_is2D;
}

void CCamera::Build2DView(float cx, float cy) {
    ovMatrix view, projection;
    ovMatrix::LookAtLH(view, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, UpFor(m_viewAngle));
    ovMatrix::OrthoLH(projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    m_viewDirty = false;
}

void CCamera::Build3DView(float cx, float cy) {
    ovMatrix view, projection;
    ovMatrix::LookAtLH(view, {cx, cy, -m_viewWidth}, {cx, cy, 0.0f}, UpFor(m_viewAngle));
    ovMatrix::PerspectiveLH(projection, 1.0f, -(m_viewHeight / m_viewWidth), 1.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    m_viewDirty = false;
}

void CCamera::BuildView() {
    const float cx = m_viewX + m_viewWidth / 2.0f;
    const float cy = m_viewY + m_viewHeight / 2.0f;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
}

ovMatrix CCamera::GetTargetProjMat() const {
    if (g_RenderTargetActive == -1) return m_projMat;
    // Multiplying by diag(1, -1, 1, 1) on the right negates the second column.
    ovMatrix flipped = m_projMat;
    for (int r = 0; r < 4; ++r)
        flipped.m[r * 4 + 1] = -flipped.m[r * 4 + 1];
    return flipped;
}

void CCamera::ApplyMatrices() {
    if (m_viewDirty) BuildView();

    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f, angle = 0.0f;
    if (!IsOrthoProj()) {
        if (Run_Room != nullptr) {
            w = (float)Run_Room->m_width;
            h = (float)Run_Room->m_height;
        }
    } else {
        const ovMatrix& inv = m_invViewProjMat;
        const ovVector3 r = ThroughMatrix(inv, 1, 0), l = ThroughMatrix(inv, -1, 0);
        const ovVector3 t = ThroughMatrix(inv, 0, 1), b = ThroughMatrix(inv, 0, -1);
        const ovVector3 across = {r.x - l.x, r.y - l.y, r.z - l.z};
        const ovVector3 up = {t.x - b.x, t.y - b.y, t.z - b.z};
        w = LengthOf(across);
        h = LengthOf(up);
        x = m_invViewMat.m[12] - w / 2.0f;
        y = m_invViewMat.m[13] - h / 2.0f;
        // A zero height leaves no up direction to measure: the angle is 0.
        if (h > 0.0f) {
            const float uy = fminf(1.0f, fmaxf(-1.0f, up.y / h));
            float a = acosf(uy);
            if (up.x / h < 0.0f) a = 2.0f * kPi - a;
            angle = a / (2.0f * kPi) * 360.0f;
        }
    }
    StoreViewArea(x, y, w, h, angle);

    const ovMatrix projection = GetTargetProjMat();
    Graphics::SetMatrices(nullptr, m_viewMat.m, projection.m);
}

bool CCamera::FollowTarget() {
    if (m_targetInstance < 0) return false;
    CInstance* inst = TargetInstance(m_targetInstance);
    if (inst == nullptr) return false;
    if (inst->m_Instflags & INSTFLAG_BBOX_DIRTY) inst->Compute_BoundingBox(true);

    const float tx = floorf(inst->i_x), ty = floorf(inst->i_y);
    float nx = Follow(tx, m_viewX, m_viewWidth, m_borderX);
    float ny = Follow(ty, m_viewY, m_viewHeight, m_borderY);
    nx = fmaxf(0.0f, nx);
    ny = fmaxf(0.0f, ny);
    if (Run_Room != nullptr) {
        // This wins over the clamp to 0: a view larger than the room ends at a
        // negative position.
        const float rw = (float)Run_Room->m_width, rh = (float)Run_Room->m_height;
        if (nx + m_viewWidth > rw) nx = rw - m_viewWidth;
        if (ny + m_viewHeight > rh) ny = rh - m_viewHeight;
    }
    nx = LimitStep(nx, m_viewX, m_speedX);
    ny = LimitStep(ny, m_viewY, m_speedY);
    m_viewX = nx;
    m_viewY = ny;
    const float cx = nx + m_viewWidth / 2.0f, cy = ny + m_viewHeight / 2.0f;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
    return true;
}

void CCamera::CameraUpdate() {
    const int32_t id = m_id;
    if (ExecuteScript(m_updateScript)) {
        // The script may have destroyed this camera: touch it only if it is
        // still the manager's.
        if (id != -1 && g_CM.GetCamera(id) != this) return;
    } else {
        FollowTarget();
    }
    if (m_viewDirty) BuildView();
}

bool CCamera::Begin() {
    return ExecuteScript(m_beginScript);
}

bool CCamera::End() {
    return ExecuteScript(m_endScript);
}

bool CCamera::ExecuteScript(const RValue& value) {
    // The script may replace or destroy this camera's scripts (or the camera):
    // work on a copy. Script values hold numbers or methods, no counted data.
    const RValue script = value;
    const uint32_t kind = KindOf(script);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) return false;
    CInstance* self = g_CM.GetScriptInstance();
    CurrentObjectScope scope(m_id);
    if (kind == VALUE_OBJECT) {
        RValue scratch;
        InitUndefined(scratch);
        RValue callee = script;
        Call_RValue(self, &scratch, &callee, 0, nullptr);
        FREE_RValue(&scratch);
        return true;
    }
    const int32_t index = INT32_RValue(&script);
    if (index == -1) return false;
    if (self == nullptr) return true;
    RValue scratch;
    InitUndefined(scratch);
    Script_Perform(index, self, self, 0, &scratch, nullptr);
    FREE_RValue(&scratch);
    return true;
}

void CCamera::StoreScript(RValue* slot, const RValue& value, const char* name) {
    // An invalid value keeps the stored script: running it later could only
    // run whatever script its conversion to a number happened to name.
    if (!ValidateValidScriptValue(value, name)) return;
    if (KindOf(value) == VALUE_OBJECT && m_pScriptProxy == nullptr) m_pScriptProxy = new Camera_GCProxy(this);
    RValue copy;
    {
        // The write barrier sees the proxy as the container of the method.
        OvContextStackScope context(m_pScriptProxy);
        COPY_RValue(&copy, &value);
    }
    FREE_RValue(slot);
    *slot = copy;
}

void CCamera::SetBeginScript(const RValue& value) {
    StoreScript(&m_beginScript, value, "camera_set_begin_script");
}

void CCamera::SetEndScript(const RValue& value) {
    StoreScript(&m_endScript, value, "camera_set_end_script");
}

void CCamera::SetUpdateScript(const RValue& value) {
    StoreScript(&m_updateScript, value, "camera_set_update_script");
}

void CCamera::CopyFrom(const CCamera* other) {
    m_projMat = other->m_projMat;
    m_viewMat = other->m_viewMat;
    m_viewProjMat = other->m_viewProjMat;
    m_invProjMat = other->m_invProjMat;
    m_invViewMat = other->m_invViewMat;
    m_invViewProjMat = other->m_invViewProjMat;
    m_viewX = other->m_viewX;
    m_viewY = other->m_viewY;
    m_viewWidth = other->m_viewWidth;
    m_viewHeight = other->m_viewHeight;
    m_viewAngle = other->m_viewAngle;
}

ovVector3 CCamera::GetCamPos() const {
    return {m_invViewMat.m[12], m_invViewMat.m[13], m_invViewMat.m[14]};
}

ovVector3 CCamera::GetCamDir() const {
    return Normalised(m_viewMat.m[2], m_viewMat.m[6], m_viewMat.m[10]);
}

ovVector3 CCamera::GetCamUp() const {
    return Normalised(m_viewMat.m[1], m_viewMat.m[5], m_viewMat.m[9]);
}

ovVector3 CCamera::GetCamRight() const {
    return Normalised(m_viewMat.m[0], m_viewMat.m[4], m_viewMat.m[8]);
}
