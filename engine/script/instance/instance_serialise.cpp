// Instance record in byte buffers, and the instance dump.
#include "engine/script/instance/instance_serialise.h"

#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/script/instance/builtin_instance_vars.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/value/save_stream.h"
#include "engine/support/memory/memory_manager.h"

const char kInstanceRecordDamaged[] = "Save game is damaged (instance)";

namespace {

// Everything a record holds, read in full before any of it is applied.
struct InstanceRecord {
    int32_t id;
    uint32_t flags;
    int32_t objectIndex;
    int32_t spriteIndex;
    float image[6];
    uint32_t blend;
    int32_t maskIndex;
    float depth;
    float position[6];
    float motion[7];
    float box[4]; // left, right, top, bottom
    int32_t persistent;
    int32_t timers[INSTANCE_NUM_TIMERS];
    bool hasPath;
    CPathAndTimeline path;
    int32_t layerId;
    int32_t varCount;
    int32_t* slots;
    RValue* values;
};

float Clamp01(float p) {
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

// The cell a variable of this slot lives in: the slot array when the slot
// lies inside it, else the variable map (created when missing).
RValue* VariableCell(CInstance* instance, int slot) {
    if (instance->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < instance->m_numSlotValues)
        return &instance->m_pSlotValues[slot];
    return instance->InternalGetOvVar(slot);
}

// As VariableCell, but creating nothing: null when the variable is absent.
const RValue* PeekVariable(CInstance* instance, int slot) {
    if (instance->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < instance->m_numSlotValues)
        return &instance->m_pSlotValues[slot];
    return instance->InternalReadOvVar(slot);
}

void FreeRecordValues(InstanceRecord& record, int count) {
    for (int i = 0; i < count; ++i)
        FREE_RValue(&record.values[i]);
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.slots);
    record.values = nullptr;
    record.slots = nullptr;
}

bool ReadRecord(IBuffer* buffer, InstanceRecord& r) {
    SnapshotReader in(buffer);
    r.id = in.S32();
    r.flags = in.U32();
    r.objectIndex = in.S32();
    r.spriteIndex = in.S32();
    for (float& f : r.image)
        f = in.F32();
    r.blend = in.U32();
    r.maskIndex = in.S32();
    r.depth = in.F32();
    for (float& f : r.position)
        f = in.F32();
    for (float& f : r.motion)
        f = in.F32();
    for (float& f : r.box)
        f = in.F32();
    r.persistent = in.S32();
    for (int32_t& t : r.timers)
        t = in.S32();
    r.hasPath = in.S32() != 0;
    if (r.hasPath) {
        CPathAndTimeline& p = r.path;
        p.i_pathindex = in.S32();
        p.i_pathposition = Clamp01(in.F32());
        p.i_pathpositionprevious = Clamp01(in.F32());
        p.i_pathspeed = in.F32();
        p.i_pathscale = in.F32();
        p.i_pathorientation = in.F32();
        p.i_pathend = in.S32();
        p.i_pathxstart = in.F32();
        p.i_pathystart = in.F32();
        p.i_timelineindex = in.S32();
        p.i_timelineprevposition = in.F32();
        p.i_timelineposition = in.F32();
        p.i_timelinespeed = in.F32();
    }
    r.layerId = in.S32();
    r.varCount = in.S32();
    // Each variable takes at least its slot and its value's kind word: a count
    // the rest of the buffer cannot hold is damage, not an allocation request.
    if (!in.ok() || r.varCount < 0 || (int64_t)r.varCount * 8 > in.BytesLeft()) return false;
    if (r.varCount == 0) return true;
    r.slots = static_cast<int32_t*>(OV_CALLOC(sizeof(int32_t) * (size_t)r.varCount));
    r.values = static_cast<RValue*>(OV_CALLOC(sizeof(RValue) * (size_t)r.varCount));
    for (int i = 0; i < r.varCount; ++i) {
        int32_t slot = in.S32();
        // A variable slot is never negative (-1 stands for a name without one).
        if (!in.ok() || slot < 0 || !r.values[i].DeSerialise(buffer)) {
            FreeRecordValues(r, i);
            return false;
        }
        r.slots[i] = slot;
    }
    return true;
}

} // namespace

void CInstance::Serialise(IBuffer* buffer) {
    SnapshotWriter out(buffer);
    if (m_Instflags & INSTFLAG_BBOX_DIRTY) Compute_BoundingBox(true);
    out.S32(i_id);
    out.U32(m_Instflags);
    out.S32(i_objectindex);
    out.S32(i_spriteindex);
    for (float f : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        out.F32(f);
    out.U32(i_imageblend);
    out.S32(i_maskindex);
    out.F32(i_depth);
    for (float f : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious})
        out.F32(f);
    for (float f : {i_direction, i_speed, i_friction, i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        out.F32(f);
    for (float f : {i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom})
        out.F32(f);
    out.S32((m_Instflags & INSTFLAG_PERSISTENT) ? 1 : 0);
    for (int32_t t : i_timer)
        out.S32(t);
    out.S32(pPath != nullptr ? 1 : 0);
    if (pPath != nullptr) {
        const CPathAndTimeline& p = *pPath;
        out.S32(p.i_pathindex);
        for (float f :
             {p.i_pathposition, p.i_pathpositionprevious, p.i_pathspeed, p.i_pathscale, p.i_pathorientation})
            out.F32(f);
        out.S32(p.i_pathend);
        out.F32(p.i_pathxstart);
        out.F32(p.i_pathystart);
        out.S32(p.i_timelineindex);
        for (float f : {p.i_timelineprevposition, p.i_timelineposition, p.i_timelinespeed})
            out.F32(f);
    }
    out.S32(m_nLayerID);
    int n = m_pVarMap != nullptr ? m_pVarMap->m_numUsed : 0;
    out.S32(n);
    if (n == 0) return;
    RValue unset;
    unset.v64 = 0;
    unset.flags = 0;
    unset.kind = VALUE_UNSET;
    for (int i = 0; i < m_pVarMap->m_curSize; ++i) {
        const auto& entry = m_pVarMap->m_elements[i];
        if (entry.hash == 0) continue;
        out.S32(entry.k);
        const RValue* value = PeekVariable(this, entry.k);
        (value != nullptr ? value : &unset)->Serialise(buffer);
    }
}

bool CInstance::DeSerialise(IBuffer* buffer, bool addToObject) {
    InstanceRecord r;
    memset(static_cast<void*>(&r), 0, sizeof r);
    if (!ReadRecord(buffer, r)) {
        OvErrorC(kInstanceRecordDamaged);
        return false;
    }

    i_id = r.id;
    uint32_t flags = (r.flags & ~INSTFLAG_ON_LAYER) | (m_Instflags & INSTFLAG_ON_LAYER);
    m_Instflags = flags;
    SetObjectIndex(r.objectIndex, addToObject && !(flags & INSTFLAG_DEACTIVATED));
    // Taking the object's settings rewrites the solid, visible, persistent,
    // managed and stale-box bits; the record's own state wins over them.
    m_Instflags = flags;
    i_lastImageNumber = -1.0f;
    i_spriteindex = r.spriteIndex;
    i_imageindex = r.image[0];
    i_imagespeed = r.image[1];
    i_imagescalex = r.image[2];
    i_imagescaley = r.image[3];
    i_imageangle = r.image[4];
    i_imagealpha = r.image[5];
    i_imageblend = r.blend;
    i_maskindex = r.maskIndex;
    i_depth = r.depth;
    i_x = r.position[0];
    i_y = r.position[1];
    i_xstart = r.position[2];
    i_ystart = r.position[3];
    i_xprevious = r.position[4];
    i_yprevious = r.position[5];
    i_direction = r.motion[0];
    i_speed = r.motion[1];
    i_friction = r.motion[2];
    i_gravitydir = r.motion[3];
    i_gravity = r.motion[4];
    i_hspeed = r.motion[5];
    i_vspeed = r.motion[6];
    i_bbox.left = r.box[0];
    i_bbox.right = r.box[1];
    i_bbox.top = r.box[2];
    i_bbox.bottom = r.box[3];
    if (r.persistent)
        m_Instflags |= INSTFLAG_PERSISTENT;
    else
        m_Instflags &= ~INSTFLAG_PERSISTENT;
    memcpy(i_timer, r.timers, sizeof i_timer);
    if (r.hasPath) *GetPathRecord() = r.path;
    m_nLayerID = r.layerId;

    for (int i = 0; i < r.varCount; ++i) {
        RValue* cell = VariableCell(this, r.slots[i]);
        FREE_RValue(cell);
        {
            // The copy runs the write barrier with this instance as container.
            OvContextStackScope scope(this);
            COPY_RValue(cell, &r.values[i]);
        }
    }
    FreeRecordValues(r, r.varCount);
    return true;
}

void CInstance::Dump(tagIConsole* console) {
    console->Output("i_id                   = %d\n", i_id);
    console->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_Name(i_spriteindex));
    console->Output("i_imageindex           = %f\n", i_imageindex);
    console->Output("i_imagespeed           = %f\n", i_imagespeed);
    console->Output("i_imagescalex          = %f\n", i_imagescalex);
    console->Output("i_imagescaley          = %f\n", i_imagescaley);
    console->Output("i_imageangle           = %f\n", i_imageangle);
    console->Output("i_imagealpha           = %f\n", i_imagealpha);
    console->Output("i_imageblend           = %d\n", (int)i_imageblend);
    console->Output("i_maskindex            = %d\n", i_maskindex);
    console->Output("i_depth                = %f\n", i_depth);
    console->Output("i_x                    = %f\n", i_x);
    console->Output("i_y                    = %f\n", i_y);
    console->Output("i_xstart               = %f\n", i_xstart);
    console->Output("i_ystart               = %f\n", i_ystart);
    console->Output("i_xprevious            = %f\n", i_xprevious);
    console->Output("i_yprevious            = %f\n", i_yprevious);
    console->Output("i_direction            = %f\n", i_direction);
    console->Output("i_speed                = %f\n", i_speed);
    console->Output("i_friction             = %f\n", i_friction);
    console->Output("i_gravitydir           = %f\n", i_gravitydir);
    console->Output("i_gravity              = %f\n", i_gravity);
    console->Output("i_hspeed               = %f\n", i_hspeed);
    console->Output("i_vspeed               = %f\n", i_vspeed);
    console->Output("i_bbox.left            = %d\n", (int)i_bbox.left);
    console->Output("i_bbox.right           = %d\n", (int)i_bbox.right);
    console->Output("i_bbox.top             = %d\n", (int)i_bbox.top);
    console->Output("i_bbox.bottom          = %d\n", (int)i_bbox.bottom);
    console->Output("i_objindex             = %d\n", i_objectindex);
    for (int i = 0; i < INSTANCE_NUM_TIMERS; ++i)
        console->Output("i_timer[%d]           = %d\n", i, i_timer[i]);
    if (m_pVarMap == nullptr) return;
    for (int i = 0; i < m_pVarMap->m_curSize; ++i) {
        const auto& entry = m_pVarMap->m_elements[i];
        if (entry.hash == 0 || entry.v == nullptr || entry.v->kind == VALUE_UNSET) continue;
        // Map keys are whole variable slots (100000 + name number).
        console->Output("%s = ", Code_Variable_Find_Name(-1, entry.k));
        OutputValue(console, entry.v);
        console->Output("\n");
    }
}
