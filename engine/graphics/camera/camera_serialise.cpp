// The camera section of a saved game state: the manager's slots and each
// camera's record, written with the byte buffer's typed writes (s32 and f32,
// placed by the buffer's alignment, little-endian).
//
// Manager: s32 slot count N, then N entries of s32 present flag (1 / 0),
// each present one followed by its camera record:
//   s32 id; 6 x 16 f32 matrices (projection, view, view-projection, inverse
//   projection, inverse view, inverse view-projection; memory order);
//   f32 view x, y, width, height; f32 speed x, y; f32 border x, y; f32 angle;
//   s32 target; s32 begin, end, update script (-1 for a method);
//   s32 2D flag; s32 view-dirty flag.
// 448 bytes per record at alignment 1. Not written: the proxy, the clone and
// keep flags, the active camera, the script instance, the room slots and the
// script-slot start.
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr const char* kDamaged = "Save game is damaged (cameras)";

void WriteS32(IBuffer* buffer, int32_t n) {
    RValue v;
    InitInt32(v, n);
    buffer->Write(eBuffer_S32, &v);
}

void WriteF32(IBuffer* buffer, float f) {
    RValue v;
    InitReal(v, f);
    buffer->Write(eBuffer_F32, &v);
}

// Typed reads that stop at the first one the buffer cannot give: every later
// read then fails too, and ok() says whether all succeeded.
class SectionReader {
public:
    explicit SectionReader(IBuffer* buffer) : m_buffer(buffer) { InitUndefined(m_value); }
    ~SectionReader() { FREE_RValue(&m_value); }
    SectionReader(const SectionReader&) = delete;
    SectionReader& operator=(const SectionReader&) = delete;

    int32_t S32() { return Read(eBuffer_S32) ? INT32_RValue(&m_value) : 0; }
    float F32() { return Read(eBuffer_F32) ? (float)m_value.val : 0.0f; }
    bool ok() const { return m_ok; }
    int64_t BytesLeft() const { return (int64_t)m_buffer->GetSize() - m_buffer->GetCursor(); }

private:
    bool Read(eBuffer_Type type) {
        m_ok = m_ok && m_buffer->Read(type, &m_value) == 0;
        return m_ok;
    }

    IBuffer* m_buffer;
    RValue m_value;
    bool m_ok = true;
};

void SerializeMatrix(IBuffer* buffer, const ovMatrix& m) {
    for (float f : m.m)
        WriteF32(buffer, f);
}

ovMatrix DeSerializeMatrix(SectionReader& in) {
    ovMatrix m;
    for (float& f : m.m)
        f = in.F32();
    return m;
}

int32_t SavedScript(const RValue& script) {
    const uint32_t kind = KindOf(script);
    const bool index = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    return index ? INT32_RValue(&script) : -1;
}

} // namespace

void CCamera::Serialize(IBuffer* buffer) const {
    WriteS32(buffer, m_id);
    for (const ovMatrix* m :
         {&m_projMat, &m_viewMat, &m_viewProjMat, &m_invProjMat, &m_invViewMat, &m_invViewProjMat})
        SerializeMatrix(buffer, *m);
    for (float f :
         {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_speedX, m_speedY, m_borderX, m_borderY, m_viewAngle})
        WriteF32(buffer, f);
    WriteS32(buffer, m_targetInstance);
    WriteS32(buffer, SavedScript(m_beginScript));
    WriteS32(buffer, SavedScript(m_endScript));
    WriteS32(buffer, SavedScript(m_updateScript));
    WriteS32(buffer, m_is2D ? 1 : 0);
    WriteS32(buffer, m_viewDirty ? 1 : 0);
}

bool CCamera::DeSerialize(IBuffer* buffer) {
    SectionReader in(buffer);
    m_id = in.S32();
    for (ovMatrix* m :
         {&m_projMat, &m_viewMat, &m_viewProjMat, &m_invProjMat, &m_invViewMat, &m_invViewProjMat})
        *m = DeSerializeMatrix(in);
    for (float* f : {&m_viewX, &m_viewY, &m_viewWidth, &m_viewHeight, &m_speedX, &m_speedY, &m_borderX,
                     &m_borderY, &m_viewAngle})
        *f = in.F32();
    m_targetInstance = in.S32();
    // Methods cannot be saved: scripts come back as plain numbers (-1 for one).
    for (RValue* script : {&m_beginScript, &m_endScript, &m_updateScript})
        SetReal(*script, (double)in.S32());
    m_is2D = in.S32() != 0;
    m_viewDirty = in.S32() != 0;
    return in.ok();
}

void CCameraManager::Serialize(IBuffer* buffer) {
    WriteS32(buffer, m_capacity);
    for (int i = 0; i < m_capacity; ++i) {
        WriteS32(buffer, m_ppCameras[i] != nullptr ? 1 : 0);
        if (m_ppCameras[i] != nullptr) m_ppCameras[i]->Serialize(buffer);
    }
}

namespace {

// Reads and checks the whole section into new cameras (the caller's);
// raises the error (or, given error, puts its text there) and answers false,
// keeping none, when it is damaged.
// Every entry takes at least its 4-byte flag, which bounds the slot count by
// the buffer; a saved camera's id is its slot, which bounds the ids by the
// slot count.
bool ReadCameraSection(IBuffer* buffer, std::vector<CCamera*>& loaded, const char** error,
                       int32_t* slots = nullptr) {
    SectionReader in(buffer);
    const int32_t count = in.S32();
    if (slots != nullptr) *slots = count;
    bool ok = in.ok() && count >= 0 && (int64_t)count * 4 <= in.BytesLeft();
    for (int32_t i = 0; ok && i < count; ++i) {
        const bool present = in.S32() != 0;
        ok = in.ok();
        if (!ok || !present) continue;
        auto* camera = new CCamera();
        loaded.push_back(camera);
        ok = camera->DeSerialize(buffer) && camera->GetID() >= 0 && camera->GetID() < count;
    }
    if (!ok) {
        for (CCamera* camera : loaded)
            delete camera;
        loaded.clear();
        if (error != nullptr)
            *error = kDamaged;
        else
            OvErrorC(kDamaged);
        return false;
    }
    return true;
}

} // namespace

bool CCameraManager::Check(IBuffer* buffer, const char** error) {
    std::vector<CCamera*> loaded;
    if (!ReadCameraSection(buffer, loaded, error)) return false;
    for (CCamera* camera : loaded)
        delete camera;
    return true;
}

bool CCameraManager::DeSerialize(IBuffer* buffer) {
    // The whole section is read and checked before any camera is touched, so
    // a damaged save leaves the cameras as they were.
    std::vector<CCamera*> loaded;
    int32_t slots = 0;
    if (!ReadCameraSection(buffer, loaded, nullptr, &slots)) return false;

    for (int i = 0; i < m_capacity; ++i)
        if (m_ppCameras[i] != nullptr) DestroyCamera(m_ppCameras[i]->GetID());
    // The slot table takes the saved size, so the loaded game saves as it was
    // saved (the ids lie below it).
    if (slots > 0 && slots != m_capacity) {
        MemoryManager::Free(m_ppCameras);
        m_ppCameras = nullptr;
        m_capacity = 0;
        Grow(slots);
        m_lastLookup = -1;
    }
    for (CCamera* camera : loaded)
        AddCameraToList(camera, camera->GetID());
    BuildRoomCameraList();
    return true;
}
