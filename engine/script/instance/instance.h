// CInstance: one live instance of an object definition in the running room:
// its state and defaults, the id table, activation, property setters with
// their collision-tree side effects, the bounding box, copying, physics body
// creation (instance.cpp) and motion and paths (instance_motion.cpp).
//
// Main thread only: the runner, the event dispatch, the builtins and compiled
// code touch instances. The collector frees them (PreFree on the main thread,
// Free or ThreadFree afterwards).
//
// An instance is a script object of kind 1: its instance variables live in
// the base's variable map and the collector owns its memory.
//
// Flag word m_Instflags:
//   0x1       destroyed: marked for removal from the room
//   0x2       deactivated
//   0x4       created: its create event has run
//   0x8       bounding box stale: call Compute_BoundingBox(true) before reading i_bbox
//   0x10      visible
//   0x20      solid
//   0x40      persistent (survives room changes)
//   0x80      destroy performed: its destroy has begun (a later destroy does nothing)
//   0x100     creation already run (instance carried into a room)
//   0x200     the mask is precise
//   0x400     on a layer (m_nLayerID is valid)
//   0x800     timeline running
//   0x1000    timeline loops
//   0x4000    untransformed: scales 1, angle 0, blend 0xFFFFFF, alpha 1
//   0x8000    present in the collision tree
//   0x20000   part of a sequence
//   0x40000   its object changed during this step
//   0x80000   held in the room's inactive list
//   0x100000  destroyed provisionally (rollback keeps it until confirmed)
//   0x200000  managed
//   0x400000  destroyed provisionally with its destroy event due on confirmation
//   0x800000  created by a sequence
//   0x1000000 drawn by its sequence (set at construction)
// 0x100003 (INSTFLAG_NO_EVENTS): takes no events and no part in with-statements.
// 0x100001 (INSTFLAG_NO_COLLISION): collides with nothing.
//
// Every operation that changes what the collision tree holds about an
// instance ends by "marking the box stale": flag 0x8 and CollisionMarkDirty.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/support/containers/hash_table.h"

class CObjectFr;
class CCode;
class CRoom;
class CSkeletonInstance;
class CPhysicsObject;
class IBuffer;
struct tagIConsole;

constexpr uint32_t INSTFLAG_DESTROYED = 0x1;
constexpr uint32_t INSTFLAG_DEACTIVATED = 0x2;
constexpr uint32_t INSTFLAG_CREATED = 0x4;
constexpr uint32_t INSTFLAG_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTFLAG_VISIBLE = 0x10;
constexpr uint32_t INSTFLAG_SOLID = 0x20;
constexpr uint32_t INSTFLAG_PERSISTENT = 0x40;
constexpr uint32_t INSTFLAG_DESTROY_PERFORMED = 0x80;
constexpr uint32_t INSTFLAG_CREATION_RUN = 0x100;
constexpr uint32_t INSTFLAG_PRECISE = 0x200;
constexpr uint32_t INSTFLAG_ON_LAYER = 0x400;
constexpr uint32_t INSTFLAG_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTFLAG_TIMELINE_LOOPS = 0x1000;
constexpr uint32_t INSTFLAG_UNTRANSFORMED = 0x4000;
constexpr uint32_t INSTFLAG_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTFLAG_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTFLAG_OBJECT_CHANGED = 0x40000;
constexpr uint32_t INSTFLAG_IN_INACTIVE_LIST = 0x80000;
constexpr uint32_t INSTFLAG_PROVISIONALLY_DEAD = 0x100000;
constexpr uint32_t INSTFLAG_MANAGED = 0x200000;
constexpr uint32_t INSTFLAG_DESTROY_COMMAND = 0x400000;
constexpr uint32_t INSTFLAG_SEQUENCE_CREATED = 0x800000;
constexpr uint32_t INSTFLAG_SEQUENCE_DRAWN = 0x1000000;
constexpr uint32_t INSTFLAG_NO_EVENTS = 0x100003;
constexpr uint32_t INSTFLAG_NO_COLLISION = 0x100001;

constexpr int INSTANCE_NUM_TIMERS = 12;

// Path-and-timeline record: one allocation per instance, made on first use
// (CInstance::GetPathRecord) with these defaults, fields in this order:
//   i_pathindex            s32  -1 no path
//   i_pathposition         f32  0..1 along the path            0
//   i_pathpositionprevious f32                                 0
//   i_pathspeed            f32  pixels per step                0
//   i_pathscale            f32                                 0
//   i_pathorientation      f32  degrees                        0
//   i_pathend              s32  0 stop 1 restart 2 continue 3 reverse
//   i_pathxstart/ystart    f32  room point of the path's first point
//   i_timelineindex        s32  -1 none
//   i_timelineprevposition f32                                 0
//   i_timelineposition     f32                                 0
//   i_timelinespeed        f32                                 1
struct CPathAndTimeline {
    int32_t i_pathindex;
    float i_pathposition;
    float i_pathpositionprevious;
    float i_pathspeed;
    float i_pathscale;
    float i_pathorientation;
    int32_t i_pathend;
    float i_pathxstart;
    float i_pathystart;
    int32_t i_timelineindex;
    float i_timelineprevposition;
    float i_timelineposition;
    float i_timelinespeed;
};

// Intrusive link for the engine's temporary instance lists. A link is
// created pointing at itself, with no owning list. m_pNext / m_pPrev point
// at the neighbours' links of the same kind (m_Links[k] of another instance).
struct CInstanceLink {
    CInstanceLink* m_pNext;
    CInstanceLink* m_pPrev;
    void* m_pList;

    void InitUnlinked() {
        m_pNext = this;
        m_pPrev = this;
        m_pList = nullptr;
    }
    bool IsLinked() const { return m_pList != nullptr; }
};

// Which of m_Links each engine list uses: the collision test list, the
// collision dirty list and the with-statement's target list.
constexpr int INSTANCE_LINK_COLLISION_TEST = 0;
constexpr int INSTANCE_LINK_COLLISION_DIRTY = 1;
constexpr int INSTANCE_LINK_WITH = 2;

class CInstance;

// The id table (CInstance::ms_ID2Instance): instances by id in 512 chains,
// chosen by id AND 511. Its walk order is the chains' (ascending, each in entry
// order); lookups go through the chained hash's index, which grows with the
// table. Find answers the oldest entry of an id.
// Each instance has at most one entry and knows its node, so removal takes
// constant time wherever the entry sits (an id changed without the table
// leaves it under the old id), and removing an instance without an entry,
// for example a second time, does nothing. Main thread only.
class CInstanceIDTable : private Hash<CInstance> {
public:
    static constexpr int kBuckets = 512;
    using Hash<CInstance>::Node;
    using Hash<CInstance>::m_pHashingTable;
    using Hash<CInstance>::m_HashingMask;
    using Hash<CInstance>::m_Count;
    using Hash<CInstance>::Find;
    using Hash<CInstance>::FindNode;

    CInstanceIDTable() : Hash<CInstance>(kBuckets) {}
    // Destroys the instances it still holds, as shutdown does.
    ~CInstanceIDTable();
    CInstanceIDTable(const CInstanceIDTable&) = delete;
    CInstanceIDTable& operator=(const CInstanceIDTable&) = delete;

    // Enters inst under id at the tail of the id's chain. An entry the
    // instance already has is dropped first. A null instance is not entered.
    Node* Insert(int id, CInstance* inst);
    // Find(id); when the entry found is likely's own (likely a live instance
    // or null), likely is returned without reading the entry's node, which
    // in a large table is one memory access fewer.
    CInstance* Find(int id, CInstance* likely) const;
    // Drops inst's entry, if it has one.
    void Remove(CInstance* inst);
    // Drops every entry; the instances stay.
    void Clear();
    // Shutdown: chain by chain, each entry dropped and its instance destroyed
    // (deleting destructor); then the table is cleared.
    void DestroyInstances();
};

// Bounding box in room coordinates (inclusive edges in compatibility mode).
struct OvBBox {
    float left;
    float top;
    float right;
    float bottom;
};

class CInstance : public OvObjectBase {
public:
    // Fields as documented below; base part of kind 1 with a collector slot
    // (and the new-object generation while collection is on), prototype the
    // shared instance prototype (class "[[Instance]]", made on first use).
    // Then SetObjectIndex(objectIndex, addToObject), position, id, motion.
    CInstance(float x, float y, int id, int objectIndex, bool addToObject);
    // Allocates and constructs.
    static CInstance* Alloc(float x, float y, int id, int objectIndex, bool addToObject);
    // Detaches from the runner's lists, the collision tree, its object's
    // instance lists; destroys physics body, path record and skeleton;
    // releases its object slot.
    ~CInstance() override;

    // --- collector operations -----------------------------------------------
    // Base marking; when that marked this instance, greys the sequence instance.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars, then deletes the instance.
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;
    // Detaches from every engine structure and clears weak references to it.
    void PreFree() override;

    // --- ids ------------------------------------------------------------------
    // Without useTable only i_id changes; with it the id table entry moves to the new id.
    void SetID(int id, bool useTable);
    // Drops the id table's entry for this instance, if any (constant time).
    void RemoveFromIDTable();

    // --- object definition ----------------------------------------------------
    // Ties the instance to object `index` and takes the object's sprite, mask,
    // depth and flags (see instance.cpp). Index -1 stores 0 and finds no object.
    void SetObjectIndex(int index, bool addToObject);
    // Change of object during play: keeps the old object's lists until
    // RelinkObjectTypes, queues the instance on the object-change list.
    void ChangeObjectIndex(int index);
    // Moves the instance into its new object's lists and, when active in a
    // running room, re-sorts it into the room list by depth.
    void RelinkObjectTypes();
    // Removes the instance from the runner's lists, the collision tree and its object.
    void DisconnectFromLists();

    // --- activation -----------------------------------------------------------
    void Activate();
    void Deactivate();
    // Sets or clears flag 0x2 without touching the activation-change list.
    void SetDeactivated(bool deactivated);

    // Copies another instance's state into this one (the instance variables
    // too, as copies counted by reference).
    void Assign(CInstance* other, bool addToObject);

    // --- properties -----------------------------------------------------------
    void SetSpriteIndex(int sprite);
    // Creates the skeleton animation of a skeleton sprite when missing; the animation or null.
    CSkeletonInstance* SkeletonAnimation();
    // Sets the frame (and, for sequence-framed sprites, the sequence position). Box not marked.
    void SetImageIndexExt(float index);
    // The frame, rescaled when a skeleton's frame count changed since last asked.
    float GetImageIndex();
    // Frame count of the current sprite (skeleton's for skeleton sprites), 0 without sprite.
    float GetImageNumber();
    void Set_MaskIndex(int mask);
    void SetImageScaleX(float scale);
    void SetImageScaleY(float scale);
    void SetImageAngle(float angle);
    void SetPosition(float x, float y);
    // Alarm n (0..11); -1 for any other n. SetTimer ignores other n.
    int GetTimer(int n) const;
    void SetTimer(int n, int value);

    // Recomputes i_bbox from the mask sprite, position, scales and angle;
    // with updateTree moves the collision-tree entry (not when there is no sprite).
    void Compute_BoundingBox(bool updateTree);

    // --- physics --------------------------------------------------------------
    // Creates the physics body when the object uses physics, the sprite exists
    // and the room has a world. The circle shape's errors go through OvError.
    void CreatePhysicsBody(CRoom* room);
    void RebuildPhysicsBody(CRoom* room);
    // Deletes the physics object (its joints and body leave the world that
    // made them) and clears the pointer; none: nothing.
    void DestroyPhysicsBody();

    // --- motion (instance_motion.cpp) -----------------------------------------
    void Compute_Speed1(); // direction and speed from hspeed and vspeed
    void Compute_Speed2(); // hspeed and vspeed from direction and speed
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHspeed(float hspeed);
    void SetVspeed(float vspeed);
    void AddTo_Speed(float direction, float amount);
    // One step of friction and gravity.
    void Adapt_Speed();
    // Starts following path (a negative path stops following).
    void Assign_Path(int path, float speed, float scale, float orientation, bool relative, int endAction);
    // One step along the path; true when an end was reached while moving.
    bool Adapt_Path();
    // False when a step of movement (Adapt_Speed, Adapt_Path, then the move to
    // (x + hspeed, y + vspeed) through SetPosition) would leave the instance
    // exactly as it is: no friction acting on a speed, no gravity, no path
    // index, no motion components, no skeleton (re-posed at every move) and a
    // position of numbers (NaN + 0 is not equal to NaN). NaN motion values
    // count as moving. The movement phase skips instances that cannot move.
    bool CanMove() const {
        return (i_friction != 0.0f && i_speed != 0.0f) || i_gravity != 0.0f || i_hspeed != 0.0f ||
               i_vspeed != 0.0f || (pPath != nullptr && pPath->i_pathindex >= 0) ||
               m_pSkeletonAnimation != nullptr || std::isnan(i_x) || std::isnan(i_y);
    }
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);

    // --- collision tests (instance_collision.cpp) -------------------------------
    // True when the instance touches the point, rectangle, ellipse, line or
    // other instance; prec asks for the mask's pixel (or skeleton) test.
    bool Collision_Point(float x, float y, bool prec);
    bool Collision_Rectangle(float x1, float y1, float x2, float y2, bool prec);
    bool Collision_Ellipse(float x1, float y1, float x2, float y2, bool prec);
    bool Collision_Line(float x1, float y1, float x2, float y2, bool prec);
    bool Collision_Instance(CInstance* other, bool prec);
    bool Collision_Skeleton(CInstance* other, bool prec);

    // --- buffer form and dump (instance_serialise.cpp) ----------------------------
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer, bool addToObject);
    void Dump(tagIConsole* console);

    // The path-and-timeline record, made with its defaults when missing.
    CPathAndTimeline* GetPathRecord();
    // Sets flag 0x8 and calls CollisionMarkDirty.
    void MarkBBoxStale();

    // --- fields ----------------------------------------------------------------
    // Every field of the instance, the ones the step touches for every
    // instance in every frame first and together (event passes: create stamp,
    // flags, object index; room walks: next in room; animation, the previous
    // position and movement): they share as few cache lines as possible.
    int64_t m_CreateCounter;
    uint32_t m_Instflags;
    int32_t i_objectindex;
    CInstance* m_pNextInRoom;
    CPathAndTimeline* pPath;
    CSkeletonInstance* m_pSkeletonAnimation;
    float i_x;
    float i_y;
    float i_xprevious;
    float i_yprevious;
    float i_hspeed;
    float i_vspeed;
    float i_speed;
    float i_friction;
    float i_gravity;
    int32_t i_spriteindex;
    float i_imageindex;
    float i_imagespeed;
    // The rest, in the documented order.
    CObjectFr* m_pObject;
    CPhysicsObject* m_pPhysicsObject;
    OvObjectBase* m_pSequenceInstance;
    int32_t i_id;
    float i_sequencePos;
    float i_lastSequencePos;
    float i_sequenceDir;
    float i_imagescalex;
    float i_imagescaley;
    float i_imageangle;
    float i_imagealpha;
    uint32_t i_imageblend;
    float i_xstart;
    float i_ystart;
    float i_direction;
    float i_gravitydir;
    OvBBox i_bbox;
    int32_t i_timer[INSTANCE_NUM_TIMERS];
    int64_t m_DestroyedAtFrame;
    CCode* m_pCreationCode;
    CCode* m_pPreCreationCode;
    CObjectFr* m_pOldObject;
    int32_t m_nLayerID;
    int32_t i_maskindex;
    int16_t m_nMouseOver;
    CInstance* m_pPrevInRoom;
    CInstanceLink m_Links[3];
    float i_depth;
    float i_currentdepth;
    float i_lastImageNumber;
    int32_t m_CollisionPass;

    // --- class-wide state -----------------------------------------------------
    // Instances by id (512 chains). Filled by the runner and by SetID.
    static CInstanceIDTable* ms_ID2Instance;
    // Create stamp source: an event pass reads and increments it and skips
    // instances whose stamp is above what it read.
    static int64_t ms_CurrentCreateCounter;
    static int32_t ms_provisionallyDeadCount;
    // Instances marked for removal (0x1) and not yet deleted: the destroy
    // command raises it, CRoom::RemoveMarked lowers it.
    static int32_t ms_markedCount;
    // The prototype shared by every instance (null until the first instance).
    static OvObjectBase* ms_pInstancePrototype;

private:
    friend class CInstanceIDTable;
    void RemoveFromObject();

public:
    // Which of the runner's per-step change lists hold this instance (one bit
    // per list that marks its members), so adding and removing need no search.
    uint8_t m_changeListMarks = 0;

private:
    // Set by PreFree: the instance is out of every engine structure.
    bool m_detached;
    // This instance's entry in the id table, or null (kept by the table).
    HashNode<CInstance>* m_pIDNode = nullptr;
};

// How many instances ahead a walk over an array of instances starts loading
// their step fields: enough to cover a miss to main memory.
constexpr size_t kInstanceFetchAhead = 8;

// Starts loading the fields a step reads of every instance (the first group
// of the field list, with the base's kind just before it) into the cache, so
// that a walk over instances finds them there; null is allowed.
inline void Instance_PrefetchHot(const CInstance* inst) {
    if (inst == nullptr) return;
    const char* first = reinterpret_cast<const char*>(&inst->m_kind);
    __builtin_prefetch(first);
    __builtin_prefetch(first + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->i_imagespeed));
}

// Starts loading what dispatching an event to the instance reads of it (its
// kind, creation stamp, flags and object index), and nothing more: a walk
// over many instances is bound by the memory it moves.
inline void Instance_PrefetchDispatch(const CInstance* inst) {
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->m_kind));
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->i_objectindex));
}

// Starts loading what the step's walks over the active list read of the
// instance: the fields from the flags to the object pointer (position,
// motion, path, image), through addresses less than a cache line apart.
inline void Instance_PrefetchStep(const CInstance* inst) {
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->m_Instflags));
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->i_xprevious));
    __builtin_prefetch(reinterpret_cast<const char*>(&inst->m_pObject));
}

inline CInstance* CInstanceIDTable::Find(int id, CInstance* likely) const {
    Node* n = FindNode(id);
    if (n == nullptr) return nullptr;
    return likely != nullptr && n == likely->m_pIDNode ? likely : n->m_pObj;
}

// The id table, made on first use.
CInstanceIDTable* Instance_IDTable();
// The instance with that id, or null.
CInstance* Instance_Find(int id);
// Shutdown: destroys every instance in the id table and empties it.
void FINALIZE_Instance_Class();
// Back to a clean class state (tests, restart): FINALIZE_Instance_Class, the
// counters to 0, and the prototype forgotten (the collector owns it).
void Instance_ResetClass();
