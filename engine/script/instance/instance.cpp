// CInstance state: construction and freeing, ids, object definitions,
// activation, property setters, the bounding box, copying and physics bodies.
#include "engine/script/instance/instance.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/skeleton.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/code/code.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/sequence/sequence.h"
#include "engine/world/physics.h"

CInstanceIDTable* CInstance::ms_ID2Instance = nullptr;
int64_t CInstance::ms_CurrentCreateCounter = 0;
int32_t CInstance::ms_provisionallyDeadCount = 0;
int32_t CInstance::ms_markedCount = 0;
OvObjectBase* CInstance::ms_pInstancePrototype = nullptr;

namespace {

constexpr float kPi = 3.1415927f;

// Nearest integer, ties to even (the default rounding mode).
float RoundF(float v) {
    return std::nearbyint(v);
}

const CSprite* MaskSprite(const CInstance* inst) {
    return Sprite_Data(inst->i_maskindex >= 0 ? inst->i_maskindex : inst->i_spriteindex);
}

} // namespace

CInstanceIDTable* Instance_IDTable() {
    if (CInstance::ms_ID2Instance == nullptr) CInstance::ms_ID2Instance = new CInstanceIDTable();
    return CInstance::ms_ID2Instance;
}

CInstance* Instance_Find(int id) {
    return CInstance::ms_ID2Instance ? CInstance::ms_ID2Instance->Find(id) : nullptr;
}

// ---------------------------------------------------------------------------
// The id table

CInstanceIDTable::~CInstanceIDTable() {
    DestroyInstances();
}

CInstanceIDTable::Node* CInstanceIDTable::Insert(int id, CInstance* inst) {
    if (inst == nullptr) return nullptr;
    Remove(inst);
    inst->m_pIDNode = Hash<CInstance>::Insert(id, inst);
    return inst->m_pIDNode;
}

void CInstanceIDTable::Remove(CInstance* inst) {
    if (inst == nullptr || inst->m_pIDNode == nullptr) return;
    DeleteNode(inst->m_pIDNode, eDelete_None);
    inst->m_pIDNode = nullptr;
}

void CInstanceIDTable::Clear() {
    for (int b = 0; b <= m_HashingMask; ++b)
        for (Node* node = m_pHashingTable[b].m_pFirst; node != nullptr; node = node->m_pNext)
            node->m_pObj->m_pIDNode = nullptr;
    Hash<CInstance>::Clear(eDelete_None);
}

void CInstanceIDTable::DestroyInstances() {
    for (int b = 0; b <= m_HashingMask; ++b) {
        while (Node* node = m_pHashingTable[b].m_pFirst) {
            CInstance* inst = node->m_pObj;
            Remove(inst);
            delete inst;
        }
    }
    Clear();
}

// ---------------------------------------------------------------------------
// Construction and freeing

CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObject)
    : OvObjectBase(0, (int)VALUE_UNSET), m_CreateCounter(ms_CurrentCreateCounter),
      m_Instflags(INSTFLAG_SEQUENCE_DRAWN), i_objectindex(objectIndex), m_pNextInRoom(nullptr),
      pPath(nullptr), m_pSkeletonAnimation(nullptr), i_x(x), i_y(y), i_xprevious(x), i_yprevious(y),
      i_hspeed(0.0f), i_vspeed(0.0f), i_speed(0.0f), i_friction(0.0f), i_gravity(0.0f), i_spriteindex(-1),
      i_imageindex(0.0f), i_imagespeed(1.0f), m_pObject(nullptr), m_pPhysicsObject(nullptr),
      m_pSequenceInstance(nullptr), i_id(id), i_sequencePos(0.0f), i_lastSequencePos(0.0f),
      i_sequenceDir(1.0f), i_imagescalex(1.0f), i_imagescaley(1.0f), i_imageangle(0.0f), i_imagealpha(1.0f),
      i_imageblend(0xFFFFFF), i_xstart(x), i_ystart(y), i_direction(0.0f),
      i_gravitydir(270.0f), i_bbox{0.0f, 0.0f, 0.0f, 0.0f}, m_DestroyedAtFrame(-1), m_pCreationCode(nullptr),
      m_pPreCreationCode(nullptr), m_pOldObject(nullptr), m_nLayerID(-1), i_maskindex(-1), m_nMouseOver(2),
      m_pPrevInRoom(nullptr), i_depth(0.0f), i_currentdepth(0.0f), i_lastImageNumber(-1.0f),
      m_CollisionPass(-1), m_detached(false) {
    m_kind = OBJECT_KIND_INSTANCE;
    for (int i = 0; i < INSTANCE_NUM_TIMERS; ++i)
        i_timer[i] = -1;
    for (CInstanceLink& link : m_Links)
        link.InitUnlinked();
    TakeCollectorSlot();
    if (ms_pInstancePrototype == nullptr) {
        ms_pInstancePrototype = Code_CreateStatic();
        ms_pInstancePrototype->m_pClassName = "[[Instance]]";
    }
    m_pPrototype = ms_pInstancePrototype;

    SetObjectIndex(objectIndex, addToObject);
    // The object's settings must not move the instance or its motion.
    i_x = i_xstart = i_xprevious = x;
    i_y = i_ystart = i_yprevious = y;
    i_id = id;
    i_direction = i_speed = i_friction = i_gravity = i_hspeed = i_vspeed = 0.0f;
    i_gravitydir = 270.0f;
}

CInstance* CInstance::Alloc(float x, float y, int id, int objectIndex, bool addToObject) {
    return new CInstance(x, y, id, objectIndex, addToObject);
}

CInstance::~CInstance() {
    // After PreFree (the collector's path) the instance is out of every engine
    // structure already, and this may run on the collector thread, which must
    // not touch the runner's lists: only the instance's own memory goes here.
    if (!m_detached) {
        RemoveFromActiveLists(this);
        DestroyPhysicsBody();
        CollisionRemove(this);
        RemoveFromObject();
    }
    MemoryManager::Free(pPath);
    pPath = nullptr;
    delete m_pSkeletonAnimation;
    m_pSkeletonAnimation = nullptr;
    m_pSequenceInstance = nullptr;
    if (m_slot >= 0) {
        g_slotObjects.freeSlot(m_slot);
        m_slot = -1;
    }
    if (!m_detached) {
        CollisionRemove(this);
        RemoveFromIDTable();
    }
}

bool CInstance::Mark4GC(uint32_t* bitmap, int bitCount) {
    bool marked = OvObjectBase::Mark4GC(bitmap, bitCount);
    if (marked && m_pSequenceInstance != nullptr) AddGCRefObj(m_pSequenceInstance, false, this, false);
    return marked;
}

void CInstance::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void CInstance::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

void CInstance::PreFree() {
    RemoveFromActiveLists(this);
    DestroyPhysicsBody();
    CollisionRemove(this);
    RemoveFromObject();
    delete m_pSkeletonAnimation;
    m_pSkeletonAnimation = nullptr;
    CollisionRemove(this);
    RemoveFromIDTable();
    m_detached = true;
    // Clears every weak reference to this instance (asserting each points back here).
    OvObjectBase::PreFree();
}

// A freed instance still listed by id would leave a dangling entry that id
// lookups hand out.
void CInstance::RemoveFromIDTable() {
    if (ms_ID2Instance != nullptr) ms_ID2Instance->Remove(this);
}

void CInstance::RemoveFromObject() {
    if (m_pObject != nullptr) m_pObject->RemoveInstance(this);
    m_pObject = nullptr;
}

void CInstance::DestroyPhysicsBody() {
    // The object removes its joints and body from the world that made them.
    CPhysicsObject* object = m_pPhysicsObject;
    m_pPhysicsObject = nullptr;
    delete object;
}

void FINALIZE_Instance_Class() {
    if (CInstance::ms_ID2Instance != nullptr) CInstance::ms_ID2Instance->DestroyInstances();
}

void Instance_ResetClass() {
    FINALIZE_Instance_Class();
    CInstance::ms_CurrentCreateCounter = 0;
    CInstance::ms_provisionallyDeadCount = 0;
    CInstance::ms_pInstancePrototype = nullptr;
}

// ---------------------------------------------------------------------------
// Ids

void CInstance::SetID(int id, bool useTable) {
    if (!useTable) {
        i_id = id;
        return;
    }
    // Entering the instance again moves its entry.
    i_id = id;
    Instance_IDTable()->Insert(id, this);
}

// ---------------------------------------------------------------------------
// Object definitions

void CInstance::MarkBBoxStale() {
    m_Instflags |= INSTFLAG_BBOX_DIRTY;
    CollisionMarkDirty(this);
}

// Solid, visible and persistent flags from the object (steps shared by
// SetObjectIndex and ChangeObjectIndex).
static void ApplyObjectFlags(CInstance* inst, const CObjectFr* obj) {
    if (obj->m_Flags & OBJ_FLAG_SOLID) {
        inst->m_Instflags |= INSTFLAG_SOLID | INSTFLAG_BBOX_DIRTY;
        CollisionMarkDirty(inst);
    } else {
        inst->m_Instflags &= ~INSTFLAG_SOLID;
        if (!g_fast_collision_add_all_objects &&
            !(obj->m_Flags & (OBJ_FLAG_COLLISION_EVENTS | OBJ_FLAG_IN_COLLISION)))
            CollisionRemove(inst);
    }
    if (obj->m_Flags & OBJ_FLAG_VISIBLE)
        inst->m_Instflags |= INSTFLAG_VISIBLE;
    else
        inst->m_Instflags &= ~INSTFLAG_VISIBLE;
    if (obj->m_Flags & OBJ_FLAG_PERSISTENT)
        inst->m_Instflags |= INSTFLAG_PERSISTENT;
    else
        inst->m_Instflags &= ~INSTFLAG_PERSISTENT;
}

void CInstance::SetObjectIndex(int index, bool addToObject) {
    i_objectindex = index;
    RemoveFromObject();
    if (index == -1) i_objectindex = 0;
    CObjectFr* obj = Object_Data(index);
    if (obj == nullptr) return;
    m_pObject = obj;
    if (addToObject) obj->AddInstance(this);
    i_maskindex = obj->m_MaskIndex;
    i_depth = (float)obj->m_Depth;
    ApplyObjectFlags(this, obj);
    SetSpriteIndex(obj->m_SpriteIndex);
    if (obj->m_Flags & OBJ_FLAG_MANAGED)
        m_Instflags |= INSTFLAG_MANAGED;
    else
        m_Instflags &= ~INSTFLAG_MANAGED;
    MarkBBoxStale();
}

void CInstance::ChangeObjectIndex(int index) {
    g_InstanceChangeArray.AddUnique(this);
    i_objectindex = index;
    m_Instflags |= INSTFLAG_OBJECT_CHANGED;
    if (m_pOldObject == nullptr) m_pOldObject = m_pObject;
    CObjectFr* obj = Object_Data(index);
    m_pObject = obj;
    if (obj == nullptr) return;
    i_maskindex = obj->m_MaskIndex;
    if (!g_isTarsel) i_depth = (float)obj->m_Depth;
    ApplyObjectFlags(this, obj);
    SetSpriteIndex(obj->m_SpriteIndex);
    if (!g_isTarsel) g_InstanceChangeDepth.AddUnique(this);
    if (m_pPhysicsObject != nullptr) DestroyPhysicsBody();
    if (obj->m_UsesPhysics) CreatePhysicsBody(Run_Room);
    MarkBBoxStale();
}

void CInstance::RelinkObjectTypes() {
    if (m_pOldObject != nullptr) m_pOldObject->RemoveInstance(this);
    m_pOldObject = nullptr;
    if (m_pObject != nullptr) m_pObject->AddInstance(this);
    if ((m_Instflags & INSTFLAG_DEACTIVATED) || Run_Room == nullptr) return;
    // Only an instance the active list holds is re-sorted: one still in the
    // deactivated list, or in no list, must not be linked into it.
    if (Room_UnlinkActive(Run_Room, this)) Room_InsertActiveSorted(Run_Room, this);
}

void CInstance::DisconnectFromLists() {
    RemoveFromActiveLists(this);
    CollisionRemove(this);
    RemoveFromObject();
}

// ---------------------------------------------------------------------------
// Activation

static void SetListsDirtyIfChanged(uint32_t before, uint32_t after) {
    if (before == after) return;
    g_DeactiveListDirty = true;
    g_ActiveListDirty = true;
}

void CInstance::Activate() {
    if (m_Instflags & INSTFLAG_IN_INACTIVE_LIST) g_InstanceActivateDeactive.AddUnique(this);
    if (m_Instflags & INSTFLAG_DEACTIVATED) CollisionMarkDirty(this);
    uint32_t before = m_Instflags;
    m_Instflags &= ~INSTFLAG_DEACTIVATED;
    SetListsDirtyIfChanged(before, m_Instflags);
}

void CInstance::Deactivate() {
    if (!(m_Instflags & INSTFLAG_IN_INACTIVE_LIST)) g_InstanceActivateDeactive.AddUnique(this);
    uint32_t before = m_Instflags;
    m_Instflags |= INSTFLAG_DEACTIVATED;
    SetListsDirtyIfChanged(before, m_Instflags);
}

void CInstance::SetDeactivated(bool deactivated) {
    uint32_t before = m_Instflags;
    if (deactivated) {
        m_Instflags |= INSTFLAG_DEACTIVATED;
    } else {
        if (m_Instflags & INSTFLAG_DEACTIVATED) CollisionMarkDirty(this);
        m_Instflags &= ~INSTFLAG_DEACTIVATED;
    }
    SetListsDirtyIfChanged(before, m_Instflags);
}

// ---------------------------------------------------------------------------
// Copying

void CInstance::Assign(CInstance* other, bool addToObject) {
    RemoveFromObject();
    i_lastImageNumber = -1.0f;
    i_id = other->i_id;
    i_spriteindex = other->i_spriteindex;
    i_sequencePos = other->i_sequencePos;
    i_lastSequencePos = other->i_lastSequencePos;
    i_sequenceDir = other->i_sequenceDir;
    i_imageindex = other->i_imageindex;
    i_imagespeed = other->i_imagespeed;
    i_imagescalex = other->i_imagescalex;
    i_imagescaley = other->i_imagescaley;
    i_imageangle = other->i_imageangle;
    i_imagealpha = other->i_imagealpha;
    i_imageblend = other->i_imageblend;
    i_maskindex = other->i_maskindex;
    i_depth = other->i_depth;
    i_x = other->i_x;
    i_y = other->i_y;
    i_xstart = other->i_xstart;
    i_ystart = other->i_ystart;
    i_xprevious = other->i_xprevious;
    i_yprevious = other->i_yprevious;
    i_direction = other->i_direction;
    i_speed = other->i_speed;
    i_friction = other->i_friction;
    i_gravitydir = other->i_gravitydir;
    i_gravity = other->i_gravity;
    i_hspeed = other->i_hspeed;
    i_vspeed = other->i_vspeed;
    if (other->m_Instflags & INSTFLAG_BBOX_DIRTY) {
        m_Instflags |= INSTFLAG_BBOX_DIRTY;
        CollisionMarkDirty(this);
    } else {
        m_Instflags &= ~INSTFLAG_BBOX_DIRTY;
    }
    i_bbox = other->i_bbox;
    i_objectindex = other->i_objectindex;
    m_pObject = other->m_pObject;
    if (addToObject && m_pObject != nullptr) m_pObject->AddInstance(this);
    for (int i = 0; i < INSTANCE_NUM_TIMERS; ++i)
        i_timer[i] = other->i_timer[i];
    if (other->m_pVarMap != nullptr) AssignVars(other);
    m_Instflags = other->m_Instflags;
    if (other->pPath != nullptr) {
        CPathAndTimeline* rec = GetPathRecord();
        *rec = *other->pPath;
        rec->i_pathposition = std::clamp(rec->i_pathposition, 0.0f, 1.0f);
    }
    m_pCreationCode = other->m_pCreationCode;
    m_pPreCreationCode = other->m_pPreCreationCode;
    if (other->m_pSkeletonAnimation != nullptr) {
        delete m_pSkeletonAnimation;
        m_pSkeletonAnimation = new CSkeletonInstance(other->m_pSkeletonAnimation);
    }
    m_nLayerID = other->m_nLayerID;
}

// ---------------------------------------------------------------------------
// Properties

CPathAndTimeline* CInstance::GetPathRecord() {
    if (pPath == nullptr) {
        pPath = static_cast<CPathAndTimeline*>(
            MemoryManager::Alloc(sizeof(CPathAndTimeline), __FILE__, __LINE__, true));
        pPath->i_pathindex = -1;
        pPath->i_timelineindex = -1;
        pPath->i_timelinespeed = 1.0f;
    }
    return pPath;
}

void CInstance::SetSpriteIndex(int sprite) {
    if (sprite == i_spriteindex) return;
    i_lastImageNumber = -1.0f;
    i_spriteindex = sprite;
    int frames = 0;
    CSprite* spr = Sprite_Data(sprite);
    if (spr != nullptr) {
        frames = spr->i_numFrames;
        delete m_pSkeletonAnimation;
        m_pSkeletonAnimation = nullptr;
        SkeletonAnimation();
    }
    // Truncation of NaN or huge values is undefined in C++; such an index is
    // no valid frame either.
    bool valid = std::isfinite(i_imageindex) && std::trunc(i_imageindex) < (float)frames;
    if (!valid) {
        if (CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(spr ? spr->i_pSequence : nullptr))
            i_sequencePos = track->m_keyframes[0].m_key;
        i_imageindex = 0.0f;
    }
    MarkBBoxStale();
}

CSkeletonInstance* CInstance::SkeletonAnimation() {
    CSprite* spr = Sprite_Data(i_spriteindex);
    if (spr != nullptr && spr->i_kind == SPRITE_KIND_SKELETON && m_pSkeletonAnimation == nullptr) {
        OV_ASSERT(spr->i_pSkeleton != nullptr);
        if (spr->i_pSkeleton != nullptr) m_pSkeletonAnimation = new CSkeletonInstance(spr->i_pSkeleton);
    }
    return m_pSkeletonAnimation;
}

void CInstance::SetImageIndexExt(float index) {
    CSprite* spr = Sprite_Data(i_spriteindex);
    if (CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(spr ? spr->i_pSequence : nullptr)) {
        float n = (float)track->getKeyframeCount();
        float w = std::fmod(std::fmod(index, n) + n, n);
        // A non-finite index has no keyframe: the sequence stays where it is.
        if (std::isfinite(w)) {
            float whole = std::floor(w);
            int k = std::min((int)whole, track->getKeyframeCount() - 1);
            const CSequenceKeyframe& key = track->m_keyframes[(size_t)k];
            i_sequencePos = key.m_key + (w - whole) * key.m_length;
        }
    }
    i_imageindex = index;
}

float CInstance::GetImageIndex() {
    if (m_kind != OBJECT_KIND_INSTANCE) return 0.0f;
    CSprite* spr = Sprite_Data(i_spriteindex);
    if (m_pSkeletonAnimation != nullptr && spr != nullptr) {
        float n = spr->i_kind == SPRITE_KIND_SKELETON ? m_pSkeletonAnimation->FrameCount(spr, 0)
                                                      : (float)spr->i_numFrames;
        if (n > 0.0f) {
            if (i_lastImageNumber <= 0.0f) {
                i_lastImageNumber = n;
            } else if (i_lastImageNumber != n) {
                float ratio = n / i_lastImageNumber;
                i_imageindex *= ratio;
                m_pSkeletonAnimation->m_framePosition *= ratio;
                i_lastImageNumber = n;
            }
        }
    }
    return i_imageindex;
}

float CInstance::GetImageNumber() {
    CSprite* spr = Sprite_Data(i_spriteindex);
    if (spr == nullptr) return 0.0f;
    if (spr->i_kind == SPRITE_KIND_SKELETON) {
        CSkeletonInstance* skel = SkeletonAnimation();
        return skel ? skel->FrameCount(spr, 0) : 0.0f;
    }
    return (float)spr->i_numFrames;
}

void CInstance::Set_MaskIndex(int mask) {
    if (mask == i_maskindex) return;
    i_maskindex = mask;
    MarkBBoxStale();
}

// Flag 0x4000 follows whether the instance is drawn untransformed.
static void UpdateUntransformed(CInstance* inst) {
    if (inst->i_imagescalex == 1.0f && inst->i_imagescaley == 1.0f && inst->i_imageangle == 0.0f &&
        inst->i_imageblend == 0xFFFFFF && inst->i_imagealpha == 1.0f)
        inst->m_Instflags |= INSTFLAG_UNTRANSFORMED;
    else
        inst->m_Instflags &= ~INSTFLAG_UNTRANSFORMED;
    inst->MarkBBoxStale();
}

void CInstance::SetImageScaleX(float scale) {
    if (scale == i_imagescalex) return;
    i_imagescalex = scale;
    UpdateUntransformed(this);
}

void CInstance::SetImageScaleY(float scale) {
    if (scale == i_imagescaley) return;
    i_imagescaley = scale;
    UpdateUntransformed(this);
}

void CInstance::SetImageAngle(float angle) {
    if (angle == i_imageangle) return;
    i_imageangle = angle;
    UpdateUntransformed(this);
}

void CInstance::SetPosition(float x, float y) {
    // A skeleton is re-posed at every move, even to the same place.
    if (m_pSkeletonAnimation == nullptr && x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    MarkBBoxStale();
}

int CInstance::GetTimer(int n) const {
    return n >= 0 && n < INSTANCE_NUM_TIMERS ? i_timer[n] : -1;
}

void CInstance::SetTimer(int n, int value) {
    if (n >= 0 && n < INSTANCE_NUM_TIMERS) i_timer[n] = value;
}

// ---------------------------------------------------------------------------
// Bounding box

void CInstance::Compute_BoundingBox(bool updateTree) {
    OvBBox old = i_bbox;
    const CSprite* spr = MaskSprite(this);
    if (spr == nullptr) {
        i_bbox = {i_x, i_y, i_x, i_y};
        m_Instflags &= ~(INSTFLAG_BBOX_DIRTY | INSTFLAG_PRECISE);
        return;
    }
    const bool compat = g_Collision_Compatibility_Mode;
    const float x = i_x, y = i_y, sx = i_imagescalex, sy = i_imagescaley;
    const float L = spr->i_bbox.left, T = spr->i_bbox.top, R = spr->i_bbox.right, B = spr->i_bbox.bottom;
    const float ox = (float)spr->i_xOrigin, oy = (float)spr->i_yOrigin;
    const bool nineSlice = spr->i_pNineSlice != nullptr && spr->i_pNineSlice->enabled;

    if (i_imageangle == 0.0f && nineSlice) {
        tagOvRECT box = spr->GetScaledBoundingBox(sx, sy);
        i_bbox = {x + box.left, y + box.top, x + box.right, y + box.bottom};
    } else if (i_imageangle == 0.0f) {
        float left = (L - ox) * sx + x;
        float right = left + (R - L + 1.0f) * sx;
        if (compat) {
            left = RoundF(left);
            right = RoundF(right);
        }
        if (left > right) std::swap(left, right);
        float top = (T - oy) * sy + y;
        float bottom = top + (B - T + 1.0f) * sy;
        if (compat) {
            top = RoundF(top);
            bottom = RoundF(bottom);
        }
        if (top > bottom) std::swap(top, bottom);
        if (compat) {
            right -= 1.0f;
            bottom -= 1.0f;
        }
        i_bbox = {left, top, right, bottom};
    } else {
        float l, t, r, b;
        if (nineSlice) {
            tagOvRECT box = spr->GetScaledBoundingBox(sx, sy);
            l = box.left;
            t = box.top;
            r = box.right;
            b = box.bottom;
            if (compat) {
                r += 1.0f;
                b += 1.0f;
            }
        } else {
            l = (std::min(L, R) - ox) * sx;
            r = (std::max(L, R) - ox + 1.0f) * sx;
            t = (std::min(T, B) - oy) * sy;
            b = (std::max(T, B) - oy + 1.0f) * sy;
        }
        const float rad = i_imageangle * kPi / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        float left = x + std::min(l * c, r * c) + std::min(t * s, b * s);
        float right = x + std::max(l * c, r * c) + std::max(t * s, b * s);
        float top = y + std::min(t * c, b * c) - std::max(l * s, r * s);
        float bottom = y + std::max(t * c, b * c) - std::min(l * s, r * s);
        if (compat) {
            left = RoundF(left);
            top = RoundF(top);
            right = RoundF(right) - 1.0f;
            bottom = RoundF(bottom) - 1.0f;
        }
        i_bbox = {left, top, right, bottom};
    }
    m_Instflags &= ~INSTFLAG_BBOX_DIRTY;
    if (spr->i_precise)
        m_Instflags |= INSTFLAG_PRECISE;
    else
        m_Instflags &= ~INSTFLAG_PRECISE;
    if (updateTree) CollisionUpdate(this, old);
}

// ---------------------------------------------------------------------------
// Physics

void CInstance::CreatePhysicsBody(CRoom* room) {
    if (m_pObject == nullptr || !m_pObject->m_UsesPhysics || !Sprite_Exists(i_spriteindex) ||
        room == nullptr || room->m_pPhysicsWorld == nullptr)
        return;
    const CObjectFr* obj = m_pObject;
    const int count = obj->m_pPhysicsVertices != nullptr ? obj->m_PhysicsVertexCount : 0;
    if (count <= 0) {
        dbg_csol.Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    const float* v = obj->m_pPhysicsVertices;
    const float sx = i_imagescalex, sy = i_imagescaley;
    // The circle's checks come before the fixture is made, so that an error
    // thrown by OvError leaves no fixture behind.
    if (obj->m_PhysicsShape == 0) {
        const char* name = obj->m_pName ? obj->m_pName : "<undefined>";
        if (count < 2) {
            OvError("Corrupt shape data for %s\n", name);
            return;
        }
        if (std::fabs(sx - sy) >= 0.0001f) {
            OvError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                    name);
            return;
        }
    }
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    const float k = world->GetPixelToMetreScale();
    // A temporary definition outside the fixture table: it takes no script
    // id and goes away even when an error unwinds the binding.
    CPhysicsFixture fixture(0);
    float offsetX = 0.0f, offsetY = 0.0f;
    if (obj->m_PhysicsShape == 1 || obj->m_PhysicsShape == 2) {
        fixture.SetPolygonShape();
        // A mirrored instance keeps its winding.
        const bool reverse = sx * sy < 0.0f;
        for (int i = 0; i < count; ++i) {
            int n = reverse ? count - 1 - i : i;
            fixture.AddShapePoint(v[2 * n] * k * sx, v[2 * n + 1] * k * sy);
        }
    } else if (obj->m_PhysicsShape == 0) {
        fixture.SetCircleShape(k * v[2] * sx);
        offsetX = -v[0] * sx;
        offsetY = -v[1] * sx;
    }
    fixture.SetLinearDamping(obj->m_PhysicsLinearDamping);
    fixture.SetAngularDamping(obj->m_PhysicsAngularDamping);
    fixture.SetSensor(obj->m_IsSensor);
    fixture.SetCollisionGroup(obj->m_PhysicsGroup);
    fixture.SetDensity(obj->m_PhysicsDensity);
    fixture.SetRestitution(obj->m_PhysicsRestitution);
    fixture.SetFriction(obj->m_PhysicsFriction);
    fixture.SetAwake(obj->m_Awake);
    if (obj->m_Kinematic) fixture.SetKinematic(true);
    world->CreateBody(&fixture, this, offsetX, offsetY, true);
}

void CInstance::RebuildPhysicsBody(CRoom* room) {
    DestroyPhysicsBody();
    if (m_pObject != nullptr && m_pObject->m_UsesPhysics) CreatePhysicsBody(room);
}
