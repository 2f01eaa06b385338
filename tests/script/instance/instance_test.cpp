// Instance state: defaults, object settings, ids, activation, property
// setters and the stale-box rule, bounding boxes, copying, physics bodies.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/object/weak_ref.h"
#include "engine/sequence/sequence.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/world/physics.h"
#include "tests/script/instance_fixture.h"

using instfixture::InstanceTest;

TEST_F(InstanceTest, NewInstanceWithoutObjectHasDefaults) {
    CInstance* inst = Make(3.5f, -2.0f, -1);
    EXPECT_EQ(inst->m_kind, OBJECT_KIND_INSTANCE);
    EXPECT_GE(inst->m_slot, 0);
    ASSERT_NE(inst->m_pPrototype, nullptr);
    EXPECT_STREQ(inst->m_pPrototype->m_pClassName, "[[Instance]]");
    EXPECT_EQ(inst->m_pObject, nullptr);
    EXPECT_EQ(inst->i_objectindex, 0);
    EXPECT_EQ(inst->m_Instflags, 0x1000000u);
    EXPECT_EQ(inst->i_gravitydir, 270.0f);
    EXPECT_EQ(inst->i_imageblend, 0xFFFFFFu);
    EXPECT_EQ(inst->i_lastImageNumber, -1.0f);
    EXPECT_EQ(inst->i_spriteindex, -1);
    EXPECT_EQ(inst->i_maskindex, -1);
    EXPECT_EQ(inst->m_nMouseOver, 2);
    EXPECT_EQ(inst->pPath, nullptr);
    for (int i = 0; i < INSTANCE_NUM_TIMERS; ++i)
        EXPECT_EQ(inst->i_timer[i], -1);
    EXPECT_EQ(inst->i_xstart, 3.5f);
    EXPECT_EQ(inst->i_yprevious, -2.0f);
    EXPECT_FALSE(inst->m_Links[INSTANCE_LINK_WITH].IsLinked());
    EXPECT_EQ(inst->m_Links[INSTANCE_LINK_WITH].m_pNext, &inst->m_Links[INSTANCE_LINK_WITH]);
    // Every instance shares one prototype.
    EXPECT_EQ(Make()->m_pPrototype, inst->m_pPrototype);
}

TEST_F(InstanceTest, ObjectSettingsAreApplied) {
    int sprite = Sprite(0, 0, 7, 7, 0, 0, 4);
    int solid = Object(OBJ_FLAG_SOLID | OBJ_FLAG_PERSISTENT | OBJ_FLAG_MANAGED, sprite, -5);
    Object_Data(solid)->m_MaskIndex = 3;
    int ghost = Object(OBJ_FLAG_VISIBLE);

    CInstance* a = Make(0, 0, solid);
    EXPECT_EQ(a->m_pObject, Object_Data(solid));
    EXPECT_EQ(a->i_objectindex, solid);
    EXPECT_EQ(a->i_spriteindex, sprite);
    EXPECT_EQ(a->i_maskindex, 3);
    EXPECT_EQ(a->i_depth, -5.0f);
    EXPECT_EQ(OvObjectBase::GetInstanceDepth(a), -5.0f);
    EXPECT_EQ(a->m_Instflags & (INSTFLAG_SOLID | INSTFLAG_PERSISTENT | INSTFLAG_MANAGED | INSTFLAG_VISIBLE),
              INSTFLAG_SOLID | INSTFLAG_PERSISTENT | INSTFLAG_MANAGED);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_BBOX_DIRTY);
    EXPECT_EQ(Object_Data(solid)->m_Instances.m_Count, 1);

    // A non-solid object without collision events leaves the collision tree.
    CollisionHooks_Reset();
    CInstance* b = Make(0, 0, ghost);
    EXPECT_EQ(g_CollisionHookStats.remove, 1);
    EXPECT_TRUE(b->m_Instflags & INSTFLAG_VISIBLE);
    EXPECT_FALSE(b->m_Instflags & INSTFLAG_SOLID);

    // ... unless every instance stays in the tree.
    g_fast_collision_add_all_objects = true;
    CollisionHooks_Reset();
    Make(0, 0, ghost);
    EXPECT_EQ(g_CollisionHookStats.remove, 0);
}

TEST_F(InstanceTest, TimersOutsideRangeAreIgnored) {
    CInstance* inst = Make();
    inst->SetTimer(11, 7);
    inst->SetTimer(12, 5);
    inst->SetTimer(-1, 5);
    EXPECT_EQ(inst->GetTimer(11), 7);
    EXPECT_EQ(inst->GetTimer(12), -1);
    EXPECT_EQ(inst->GetTimer(-1), -1);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(inst->GetTimer(i), -1);
}

TEST_F(InstanceTest, SetIDMovesTheTableEntry) {
    CInstance* inst = Make();
    int old = inst->i_id;
    inst->SetID(old + 50, false);
    EXPECT_EQ(Instance_Find(old), inst) << "without the table flag only the field changes";
    inst->SetID(old, false);
    inst->SetID(123456, true);
    EXPECT_EQ(inst->i_id, 123456);
    EXPECT_EQ(Instance_Find(old), nullptr);
    EXPECT_EQ(Instance_Find(123456), inst);
    EXPECT_EQ(Instance_IDTable()->m_Count, 1);
}

TEST_F(InstanceTest, FreeingFindsAnEntryFiledUnderAnotherId) {
    CInstance* inst = Make();
    const int filed = inst->i_id;
    inst->SetID(filed + 50, false);
    delete inst;
    EXPECT_EQ(Instance_Find(filed), nullptr);
    EXPECT_EQ(Instance_IDTable()->m_Count, 0);
}

TEST_F(InstanceTest, BatchRemovalFromObjectListsMatchesOneByOne) {
    const int objects[] = {Object(), Object(), Object(), Object()};
    CObjectFr* base = Object_Data(objects[0]);
    CObjectFr* mid = Object_Data(objects[1]);
    CObjectFr* leaf = Object_Data(objects[2]);
    mid->m_pParent = base;
    leaf->m_pParent = mid;
    std::vector<CInstance*> instances;
    for (int i = 0; i < 30; ++i)
        instances.push_back(CInstance::Alloc(0, 0, 1 + i, -1, false));
    // Every list of every object, front to back.
    auto lists = [&] {
        std::vector<std::vector<CInstance*>> out;
        for (int obj : objects)
            for (SLinkedList* l :
                 {&Object_Data(obj)->m_Instances, &Object_Data(obj)->m_Instances_Recursive}) {
                out.emplace_back();
                for (SLinkedListNode* n = l->m_pFirst; n != nullptr; n = n->m_pNext)
                    out.back().push_back(n->m_pObj);
            }
        return out;
    };
    // With and without a parent cycle (the chain walk is cut, lists repeat).
    for (bool cycle : {false, true}) {
        base->m_pParent = cycle ? leaf : nullptr;
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 rng(seed);
            // Instances listed under random objects, some twice, then given an
            // object (maybe not one they are listed under, maybe none).
            std::vector<std::pair<int, CInstance*>> adds;
            for (int i = 0; i < 60; ++i)
                adds.emplace_back(objects[rng() % 4], instances[rng() % instances.size()]);
            for (CInstance* inst : instances)
                inst->m_pObject = rng() % 5 == 0 ? nullptr : Object_Data(objects[rng() % 4]);
            std::vector<CInstance*> leaving;
            for (CInstance* inst : instances)
                if (rng() % 3 != 0) leaving.push_back(inst);
            std::shuffle(leaving.begin(), leaving.end(), rng);

            auto replay = [&] {
                Object_ClearAllInstanceInfo();
                for (auto& [obj, inst] : adds)
                    Object_Data(obj)->AddInstance(inst);
            };
            replay();
            for (CInstance* inst : leaving)
                if (inst->m_pObject != nullptr) inst->m_pObject->RemoveInstance(inst);
            const auto oneByOne = lists();
            replay();
            CObjectFr::RemoveInstances(leaving.data(), leaving.size());
            EXPECT_EQ(lists(), oneByOne) << "seed " << seed << (cycle ? ", parent cycle" : "");
        }
    }
    base->m_pParent = nullptr;
    Object_ClearAllInstanceInfo();
    for (CInstance* inst : instances) {
        inst->m_pObject = nullptr;
        delete inst;
    }
}

TEST_F(InstanceTest, FinalizeDestroysEveryListedInstance) {
    int obj = Object();
    for (int i = 0; i < 5; ++i)
        Make(0, 0, obj);
    int slots = g_slotObjects.m_count;
    FINALIZE_Instance_Class();
    EXPECT_EQ(Instance_IDTable()->m_Count, 0);
    EXPECT_EQ(g_slotObjects.m_count, slots - 5);
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 0);
}

TEST_F(InstanceTest, FreedInstanceLeavesIdTableAndWeakReferences) {
    int obj = Object();
    CInstance* inst = Make(0, 0, obj);
    int id = inst->i_id;
    auto* ref = new CWeakRef();
    ref->SetReference(inst);
    inst->AddWeakReference(ref);

    inst->PreFree();
    EXPECT_EQ(ref->m_pTarget, nullptr);
    EXPECT_EQ(inst->m_numWeakRefs, 0u);
    EXPECT_EQ(Instance_Find(id), nullptr) << "no dangling entry for a freed instance";
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 0);
    inst->Free(false);
    OvObjectBase::Free(ref, false); // gives its collector slot back, unlike a bare delete
}

TEST_F(InstanceTest, ActivationListsAndDirtyFlags) {
    CInstance* inst = Make();
    inst->Deactivate();
    EXPECT_TRUE(inst->m_Instflags & INSTFLAG_DEACTIVATED);
    EXPECT_TRUE(g_InstanceActivateDeactive.Contains(inst));
    EXPECT_TRUE(g_ActiveListDirty && g_DeactiveListDirty);

    // Deactivating again changes nothing: no duplicate, no dirty flags.
    g_ActiveListDirty = g_DeactiveListDirty = false;
    inst->Deactivate();
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 1);
    EXPECT_FALSE(g_ActiveListDirty || g_DeactiveListDirty);

    // Once in the inactive list, activation queues it and marks the tree.
    g_InstanceActivateDeactive.Clear();
    inst->m_Instflags |= INSTFLAG_IN_INACTIVE_LIST;
    CollisionHooks_Reset();
    inst->Activate();
    EXPECT_FALSE(inst->m_Instflags & INSTFLAG_DEACTIVATED);
    EXPECT_TRUE(g_InstanceActivateDeactive.Contains(inst));
    EXPECT_EQ(g_CollisionHookStats.markDirty, 1);
    EXPECT_TRUE(g_ActiveListDirty && g_DeactiveListDirty);

    // SetDeactivated leaves the change list alone.
    g_InstanceActivateDeactive.Clear();
    inst->SetDeactivated(true);
    inst->SetDeactivated(false);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 0);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 2);
}

TEST_F(InstanceTest, TransformSettersKeepUntransformedFlagAndMarkOnlyOnChange) {
    CInstance* inst = Make();
    CollisionHooks_Reset();
    inst->SetImageScaleX(2.0f);
    EXPECT_FALSE(inst->m_Instflags & INSTFLAG_UNTRANSFORMED);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 1);
    inst->SetImageScaleX(1.0f);
    EXPECT_TRUE(inst->m_Instflags & INSTFLAG_UNTRANSFORMED);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 2);
    inst->SetImageScaleX(1.0f);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 2) << "the same value marks nothing";

    inst->i_imagealpha = 0.5f;
    inst->SetImageAngle(10.0f);
    inst->SetImageAngle(0.0f);
    EXPECT_FALSE(inst->m_Instflags & INSTFLAG_UNTRANSFORMED) << "alpha still transforms it";

    inst->Set_MaskIndex(-1);
    inst->SetPosition(inst->i_x, inst->i_y);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 4);
    inst->SetPosition(1.0f, 0.0f);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 5);
}

TEST_F(InstanceTest, SpriteChangeResetsFrameOnlyWhenOutOfRange) {
    int three = Sprite(0, 0, 3, 3, 0, 0, 3);
    int ten = Sprite(0, 0, 3, 3, 0, 0, 10);
    CInstance* inst = Make();
    inst->SetSpriteIndex(ten);
    inst->i_imageindex = 2.9f;
    inst->SetSpriteIndex(three);
    EXPECT_EQ(inst->i_imageindex, 2.9f);
    inst->SetSpriteIndex(ten);
    inst->i_imageindex = 3.0f;
    inst->SetSpriteIndex(three);
    EXPECT_EQ(inst->i_imageindex, 0.0f);

    // The same sprite again does nothing at all.
    inst->i_imageindex = 7.0f;
    inst->i_lastImageNumber = 3.0f;
    CollisionHooks_Reset();
    inst->SetSpriteIndex(three);
    EXPECT_EQ(inst->i_imageindex, 7.0f);
    EXPECT_EQ(inst->i_lastImageNumber, 3.0f);
    EXPECT_EQ(g_CollisionHookStats.markDirty, 0);

    // A non-finite frame is no frame of any sprite.
    inst->i_imageindex = NAN;
    inst->SetSpriteIndex(ten);
    EXPECT_EQ(inst->i_imageindex, 0.0f);
    EXPECT_EQ(inst->GetImageNumber(), 10.0f);
}

TEST_F(InstanceTest, SequenceFramedSpritePositionsFollowKeyframes) {
    CSequenceBaseTrack track;
    track.m_type = SEQUENCE_TRACK_SPRITE_FRAMES;
    track.m_keyframes = {{0.0f, 2.0f}, {2.0f, 3.0f}, {5.0f, 1.0f}};
    auto* seq = new CSequence(); // the sprite's from here on
    seq->m_pTracks = &track;
    int sprite = Sprite(0, 0, 3, 3, 0, 0, 3);
    Sprite_Data(sprite)->i_pSequence = seq;

    CInstance* inst = Make();
    inst->i_imageindex = 5.0f;
    inst->i_sequencePos = 9.0f;
    inst->SetSpriteIndex(sprite);
    EXPECT_EQ(inst->i_imageindex, 0.0f);
    EXPECT_EQ(inst->i_sequencePos, 0.0f);

    struct {
        float index, pos;
    } cases[] = {{1.5f, 3.5f}, {-1.0f, 5.0f}, {4.25f, 2.75f}, {2.0f, 5.0f}};
    for (auto& c : cases) {
        inst->SetImageIndexExt(c.index);
        EXPECT_EQ(inst->i_sequencePos, c.pos) << "index " << c.index;
        EXPECT_EQ(inst->i_imageindex, c.index);
    }
    inst->SetImageIndexExt(NAN);
    EXPECT_EQ(inst->i_sequencePos, 5.0f) << "a NaN frame leaves the sequence where it was";
}

TEST_F(InstanceTest, BoundingBoxCases) {
    struct Case {
        const char* name;
        float x, y, sx, sy, angle;
        bool compat;
        OvBBox box;
    } cases[] = {
        {"plain", 10.4f, 20.6f, 1, 1, 0, false, {10.4f, 20.6f, 26.4f, 36.6f}},
        {"plain compat", 10.4f, 20.6f, 1, 1, 0, true, {10, 21, 25, 36}},
        {"mirrored swaps edges", 10, 20, -1, 2, 0, false, {-6, 20, 10, 52}},
        {"rotated 90 compat", 100, 100, 1, 1, 90, true, {100, 84, 115, 99}},
        {"rotated 180 compat", 100, 100, 1, 1, 180, true, {84, 84, 99, 99}},
    };
    int sprite = Sprite(0, 0, 15, 15);
    CInstance* inst = Make();
    inst->SetSpriteIndex(sprite);
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        inst->i_x = c.x;
        inst->i_y = c.y;
        inst->i_imagescalex = c.sx;
        inst->i_imagescaley = c.sy;
        inst->i_imageangle = c.angle;
        inst->Compute_BoundingBox(false);
        EXPECT_EQ(inst->i_bbox.left, c.box.left) << c.name;
        EXPECT_EQ(inst->i_bbox.top, c.box.top) << c.name;
        EXPECT_EQ(inst->i_bbox.right, c.box.right) << c.name;
        EXPECT_EQ(inst->i_bbox.bottom, c.box.bottom) << c.name;
    }

    // Outside compat mode a rotation gives the rotated extent.
    g_Collision_Compatibility_Mode = false;
    inst->i_x = inst->i_y = 100;
    inst->i_imageangle = 90;
    inst->Compute_BoundingBox(false);
    EXPECT_NEAR(inst->i_bbox.left, 100, 1e-4);
    EXPECT_NEAR(inst->i_bbox.top, 84, 1e-4);
    EXPECT_NEAR(inst->i_bbox.right, 116, 1e-4);
    EXPECT_NEAR(inst->i_bbox.bottom, 100, 1e-4);
}

TEST_F(InstanceTest, BoundingBoxUsesMaskAndTreeRules) {
    int small = Sprite(0, 0, 3, 3);
    int big = Sprite(2, 2, 9, 9, 5, 5);
    Sprite_Data(big)->i_precise = true;
    CInstance* inst = Make(50, 60);

    // No sprite and no mask: a point, flags cleared, the tree left alone.
    inst->m_Instflags |= INSTFLAG_BBOX_DIRTY | INSTFLAG_PRECISE;
    CollisionHooks_Reset();
    inst->Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 50.0f);
    EXPECT_EQ(inst->i_bbox.right, 50.0f);
    EXPECT_EQ(inst->i_bbox.top, 60.0f);
    EXPECT_EQ(inst->i_bbox.bottom, 60.0f);
    EXPECT_FALSE(inst->m_Instflags & (INSTFLAG_BBOX_DIRTY | INSTFLAG_PRECISE));
    EXPECT_EQ(g_CollisionHookStats.update, 0);

    // The mask wins over the sprite, and gives its precise flag.
    inst->SetSpriteIndex(small);
    inst->Set_MaskIndex(big);
    inst->Compute_BoundingBox(true);
    EXPECT_EQ(inst->i_bbox.left, 47.0f);
    EXPECT_EQ(inst->i_bbox.top, 57.0f);
    EXPECT_EQ(inst->i_bbox.right, 55.0f);
    EXPECT_EQ(inst->i_bbox.bottom, 65.0f);
    EXPECT_TRUE(inst->m_Instflags & INSTFLAG_PRECISE);
    EXPECT_FALSE(inst->m_Instflags & INSTFLAG_BBOX_DIRTY);
    EXPECT_EQ(g_CollisionHookStats.update, 1);
}

TEST_F(InstanceTest, ObjectChangeWaitsForRelinkAndSortsByDepth) {
    int a = Object(OBJ_FLAG_VISIBLE, -1, 10);
    int b = Object(OBJ_FLAG_SOLID, -1, 5);
    CRoom room;
    Run_Room = &room;
    CInstance* first = Make(0, 0, a);
    CInstance* second = Make(0, 0, a);
    CInstance* mover = Make(0, 0, a);
    // What the runner does when it adds instances to the room.
    for (CInstance* i : {first, second, mover})
        Room_InsertActiveSorted(&room, i);
    // Equal depths keep their insertion order.
    EXPECT_EQ(room.m_pFirstActive, first);
    EXPECT_EQ(first->m_pNextInRoom, second);
    EXPECT_EQ(room.m_pLastActive, mover);

    mover->ChangeObjectIndex(b);
    EXPECT_TRUE(g_InstanceChangeArray.Contains(mover));
    EXPECT_TRUE(g_InstanceChangeDepth.Contains(mover));
    EXPECT_TRUE(mover->m_Instflags & INSTFLAG_OBJECT_CHANGED);
    EXPECT_TRUE(mover->m_Instflags & INSTFLAG_SOLID);
    EXPECT_EQ(mover->i_depth, 5.0f);
    EXPECT_EQ(mover->m_pOldObject, Object_Data(a));
    EXPECT_EQ(Object_Data(a)->m_Instances.m_Count, 3) << "still listed under the old object";
    EXPECT_EQ(Object_Data(b)->m_Instances.m_Count, 0);

    mover->RelinkObjectTypes();
    EXPECT_EQ(mover->m_pOldObject, nullptr);
    EXPECT_EQ(Object_Data(a)->m_Instances.m_Count, 2);
    EXPECT_EQ(Object_Data(b)->m_Instances.m_Count, 1);
    EXPECT_EQ(room.m_pFirstActive, mover) << "the lower depth goes first";
    EXPECT_EQ(mover->m_pNextInRoom, first);
    EXPECT_EQ(mover->i_currentdepth, 5.0f);
    EXPECT_EQ(room.m_ActiveCount, 3);

    // Only an instance the active list holds is re-sorted: one activated during
    // the step still waits in the deactivated list until the step's end moves
    // it, and one in no list of the room stays out.
    CInstance* asleep = Make(0, 0, a);
    CInstance* waking = Make(0, 0, a);
    for (CInstance* i : {asleep, waking}) {
        i->Deactivate();
        Room_AppendDeactive(&room, i);
    }
    waking->Activate();
    CInstance* loose = Make(0, 0, a);
    for (CInstance* i : {waking, loose}) {
        i->ChangeObjectIndex(b);
        i->RelinkObjectTypes();
    }
    EXPECT_EQ(Object_Data(b)->m_Instances.m_Count, 3) << "the object lists follow the change";
    EXPECT_EQ(room.m_ActiveCount, 3);
    EXPECT_EQ(room.m_pLastActive, second);
    EXPECT_EQ(room.m_pFirstInactive, asleep);
    EXPECT_EQ(asleep->m_pNextInRoom, waking);
    EXPECT_EQ(room.m_pLastInactive, waking);
    EXPECT_EQ(room.m_InactiveCount, 2);
    EXPECT_EQ(loose->m_pPrevInRoom, nullptr);
    EXPECT_EQ(loose->m_pNextInRoom, nullptr);

    // In the layer-based format the depth stays and no depth change is queued.
    g_isTarsel = true;
    g_InstanceChangeDepth.Clear();
    first->ChangeObjectIndex(b);
    EXPECT_EQ(first->i_depth, 10.0f);
    EXPECT_FALSE(g_InstanceChangeDepth.Contains(first));
}

TEST_F(InstanceTest, AssignCopiesStateVariablesAndPath) {
    int obj = Object();
    CInstance* src = Make(5, 6, obj);
    src->i_hspeed = 3;
    src->SetTimer(4, 9);
    src->m_nLayerID = 12;
    src->GetPathRecord()->i_pathposition = 1.5f; // out of range on purpose
    src->GetPathRecord()->i_pathindex = 2;
    RValue* var = src->InternalGetOvVarRefL(100001);
    var->kind = VALUE_REAL;
    var->val = 42.0;

    CInstance* dst = Make(0, 0, -1);
    dst->Assign(src, true);
    EXPECT_EQ(dst->i_id, src->i_id);
    EXPECT_EQ(dst->i_x, 5.0f);
    EXPECT_EQ(dst->i_hspeed, 3.0f);
    EXPECT_EQ(dst->GetTimer(4), 9);
    EXPECT_EQ(dst->m_nLayerID, 12);
    EXPECT_EQ(dst->m_Instflags, src->m_Instflags);
    EXPECT_EQ(dst->m_pObject, Object_Data(obj));
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 2);
    ASSERT_NE(dst->pPath, nullptr);
    EXPECT_NE(dst->pPath, src->pPath);
    EXPECT_EQ(dst->pPath->i_pathindex, 2);
    EXPECT_EQ(dst->pPath->i_pathposition, 1.0f);
    RValue* copied = dst->InternalReadOvVar(100001);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, var);
    EXPECT_EQ(copied->val, 42.0);
}

namespace {
std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.emplace_back(text);
}
} // namespace

TEST_F(InstanceTest, PhysicsBodyFromObjectShape) {
    // The room owns its physics world and deletes it with itself.
    g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
    CRoom room;
    room.m_pPhysicsWorld = new CPhysicsWorld(0.5f, 60);
    CPhysicsWorld& world = *room.m_pPhysicsWorld;
    int sprite = Sprite(0, 0, 7, 7);
    int poly = Object(OBJ_FLAG_VISIBLE, sprite);
    CObjectFr* def = Object_Data(poly);
    float vertices[] = {0, 0, 8, 0, 8, 4};
    def->m_UsesPhysics = true;
    def->m_PhysicsShape = 2;
    def->m_PhysicsVertexCount = 3;
    def->m_pPhysicsVertices =
        static_cast<float*>(MemoryManager::Alloc(sizeof vertices, __FILE__, __LINE__, false));
    memcpy(def->m_pPhysicsVertices, vertices, sizeof vertices);
    def->m_PhysicsDensity = 0.75f;
    def->m_Kinematic = true;

    CInstance* inst = Make(0, 0, poly);
    inst->i_imagescalex = -1.0f; // mirrored: the winding is kept by reversing
    inst->CreatePhysicsBody(&room);
    ASSERT_NE(inst->m_pPhysicsObject, nullptr);
    const b2Body* body = inst->m_pPhysicsObject->Body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_dynamicBody) << "density above 0";
    const b2Fixture* f = body->GetFixtureList();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
    const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
    ASSERT_EQ(shape->m_count, 3);
    // Scaled by 0.5 m per pixel and mirrored in x: (0,0) (-4,0) (-4,2) in some order.
    float minX = 0, maxY = 0;
    for (int i = 0; i < 3; ++i) {
        minX = std::min(minX, shape->m_vertices[i].x);
        maxY = std::max(maxY, shape->m_vertices[i].y);
    }
    EXPECT_FLOAT_EQ(minX, -4.0f);
    EXPECT_FLOAT_EQ(maxY, 2.0f);
    EXPECT_EQ(f->GetDensity(), 0.75f);
    EXPECT_EQ(CPhysicsFixtureFactory::LiveCount(), 0) << "the definition is temporary";

    // Rebuilding replaces the body in the world.
    inst->RebuildPhysicsBody(&room);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 1);
    Run_Room = &room;
    FINALIZE_Instance_Class();
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 0);
}

TEST_F(InstanceTest, PhysicsCircleErrorsAndMissingVertices) {
    g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
    CRoom room;
    room.m_pPhysicsWorld = new CPhysicsWorld(0.1f, 60);
    int sprite = Sprite(0, 0, 7, 7);
    int circle = Object(OBJ_FLAG_VISIBLE, sprite);
    CObjectFr* def = Object_Data(circle);
    def->SetName("oBall");
    def->m_UsesPhysics = true;
    def->m_PhysicsShape = 0;
    CInstance* inst = Make(0, 0, circle);

    g_lines.clear();
    g_pConsoleListener = Capture;
    inst->CreatePhysicsBody(&room);
    g_pConsoleListener = nullptr;
    EXPECT_EQ(inst->m_pPhysicsObject, nullptr);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "Physics data with no vertices found, ignoring\n");

    float vertices[] = {4, 4, 4, 0};
    def->m_PhysicsVertexCount = 2;
    def->m_pPhysicsVertices =
        static_cast<float*>(MemoryManager::Alloc(sizeof vertices, __FILE__, __LINE__, false));
    memcpy(def->m_pPhysicsVertices, vertices, sizeof vertices);
    inst->i_imagescalex = 2.0f;
    g_fErrorsThrow = true;
    EXPECT_THROW(inst->CreatePhysicsBody(&room), OvFRLException);
    def->m_PhysicsVertexCount = 1;
    inst->i_imagescalex = 1.0f;
    EXPECT_THROW(inst->CreatePhysicsBody(&room), OvFRLException);
    g_fErrorsThrow = false;
    EXPECT_EQ(inst->m_pPhysicsObject, nullptr);
    EXPECT_EQ(CPhysicsFixtureFactory::LiveCount(), 0) << "a failed shape leaves no fixture behind";

    def->m_PhysicsVertexCount = 2;
    inst->i_imagescalex = inst->i_imagescaley = 2.0f;
    inst->CreatePhysicsBody(&room);
    ASSERT_NE(inst->m_pPhysicsObject, nullptr);
    EXPECT_EQ(inst->m_pPhysicsObject->Body()->GetFixtureList()->GetShape()->m_radius, 0.1f * 4.0f * 2.0f);
    EXPECT_EQ(inst->m_pPhysicsObject->m_visualOffsetX, -8.0f);
    EXPECT_EQ(inst->m_pPhysicsObject->m_visualOffsetY, -8.0f);
}
