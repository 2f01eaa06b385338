// Instance commands: creation and its events, the variables struct, destroy
// once, change, at-point commands on masks, counts with pending changes,
// nearest and furthest.
#include <gtest/gtest.h>

#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/collision/instance_commands.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/script_ref.h"
#include "tests/graphics/sprite/mask_fixture.h"
#include "tests/runner/collision/command_fixture.h"

namespace {

using cmdfixture::kChild;
using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;
using stepfixture::g_log;
using stepfixture::g_onEvent;

class InstanceCommandsTest : public cmdfixture::CommandTest {};

OvRValue& frl_Test_Method(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}

TEST_F(InstanceCommandsTest, CreationRunsPreCreateThenCreate) {
    CInstance* a = Command_Create(kMover, 10, 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(14, 0, a), Ev(0, 0, a)}));
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_CREATED);
    EXPECT_EQ(a->i_x, 10.0f);
    EXPECT_EQ(room_->m_pFirstActive, a);

    CInstance* b = Command_Create_Depth(kMover, 0, 0, -5, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->i_depth, -5.0f);
    EXPECT_EQ(b->m_Instflags & 0x830000u, 0u) << "no sequence owner";

    CLayer* layer = CLayerManager::AddLayer(room_, 7, "Things");
    CInstance* c = Command_Create_Layer(kMover, 0, 0, "things", nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nLayerID, layer->m_id);
    CInstance* d = Command_Create_Layer(kMover, 0, 0, layer->m_id, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_nLayerID, layer->m_id);

    // A sequence instance becomes the owner.
    OvObjectBase* seq = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    CInstance* e = Command_Create_Depth(kMover, 0, 0, 0, seq, nullptr);
    EXPECT_EQ(e->m_Instflags & 0x830000u, 0x830000u);
    EXPECT_EQ(e->m_pSequenceInstance, seq);
    e->m_pSequenceInstance = nullptr;
    OvObjectBase::Free(seq, false);
}

TEST_F(InstanceCommandsTest, CreationFailures) {
    const int before = room_->m_ActiveCount;
    EXPECT_EQ(Command_Create(99, 0, 0), nullptr);
    EXPECT_STREQ(Error_LastMessage(), "Creating instance for non-existing object: 99");
    EXPECT_EQ(Command_Create_Layer(kMover, 0, 0, 12345, nullptr, nullptr), nullptr);
    EXPECT_STREQ(Error_LastMessage(), "Creating instance for non-existing object: 99")
        << "no error, a log line";
    EXPECT_EQ(Command_Create_Layer(kMover, 0, 0, "Nowhere", nullptr, nullptr), nullptr);
    EXPECT_STREQ(Error_LastMessage(), "instance_create_layer :: specified layer \"Nowhere\" does not exist");
    EXPECT_EQ(room_->m_ActiveCount, before);
    EXPECT_TRUE(g_log.empty());
    Run_Room = nullptr;
    EXPECT_EQ(Command_Create(kMover, 0, 0), nullptr);
    EXPECT_EQ(Command_Create_Depth(kMover, 0, 0, 0, nullptr, nullptr), nullptr);
    Run_Room = room_;
}

TEST_F(InstanceCommandsTest, VariablesArriveBetweenPreCreateAndCreateWithRebasedMethods) {
    const int hp = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "hp");
    const int act = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "act");
    OvObjectBase* vars = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    vars->Add("hp", 5.0, 0);
    RValue method;
    OvSetScriptRef(&method, frl_Test_Method, vars);
    vars->Add("act", method, 0);

    std::vector<bool> seen; // hp present at pre-create, at create
    g_onEvent = [&](CInstance* self) { seen.push_back(self->InternalReadOvVar(hp) != nullptr); };
    CInstance* inst = Command_Create_Depth(kMover, 0, 0, 0, nullptr, vars);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(inst->InternalReadOvVar(hp)->asReal(), 5.0);

    const CScriptRef* copied = MethodOfValue(*inst->InternalReadOvVar(act));
    const CScriptRef* original = MethodOfValue(*vars->InternalReadOvVar(act));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(original, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->m_boundSelf.pObj, inst);
    EXPECT_EQ(copied->m_pCompiledFunction, original->m_pCompiledFunction);
    EXPECT_EQ(original->m_boundSelf.pObj, vars) << "the struct's own method stays bound to it";
}

TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnce) {
    CInstance* a = Add(kMover, 0, 0);
    g_onEvent = [&](CInstance* self) {
        Command_Destroy(self); // from inside its own destroy and clean-up events
    };
    Command_Destroy(a);
    Command_Destroy(a);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, a), Ev(12, 0, a)}));
    EXPECT_EQ(CInstance::ms_markedCount, 1);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_TRUE(g_ActiveListDirty);

    CInstance* b = Add(kMover, 0, 0);
    b->SetDeactivated(true);
    g_DeactiveListDirty = false;
    Command_Destroy(b);
    EXPECT_TRUE(g_DeactiveListDirty);
    EXPECT_EQ(CInstance::ms_markedCount, 2);

    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    Command_Destroy(s);
    EXPECT_STREQ(Error_LastMessage(), "not an instance");
    OvObjectBase::Free(s, false);
}

TEST_F(InstanceCommandsTest, Change) {
    CInstance* a = Add(kMover, 0, 0);
    Command_Change(a, kMover, true);
    EXPECT_TRUE(g_log.empty()) << "into its own object: nothing, even with events";
    EXPECT_FALSE(g_InstanceChangeArray.Contains(a));

    Command_Change(a, kOther, false);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(a->i_objectindex, kOther);
    EXPECT_TRUE(g_InstanceChangeArray.Contains(a));

    Command_Change(a, kWall, true);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, a), Ev(12, 0, a), Ev(14, 0, a), Ev(0, 0, a)}));
    EXPECT_EQ(a->i_objectindex, kWall);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_SOLID);

    g_log.clear();
    a->m_Instflags |= INSTFLAG_DESTROY_PERFORMED;
    Command_Change(a, kMover, true);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(14, 0, a), Ev(0, 0, a)}));

    Command_Change(a, 99, true);
    EXPECT_STREQ(Error_LastMessage(), "Asking to change into non-existing object: 99");
    EXPECT_EQ(a->i_objectindex, kMover);
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    Command_Change(s, kWall, false);
    EXPECT_STREQ(Error_LastMessage(), "not an instance");
    OvObjectBase::Free(s, false);
}

TEST_F(InstanceCommandsTest, AtPointCommandsUseThePreciseMask) {
    // Only the top-left 4 x 4 pixels of the 16 x 16 frame are set.
    Sprite_Data(box_)->i_precise = true;
    std::initializer_list<std::pair<int, int>> corner = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1},
                                                         {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2},
                                                         {0, 3}, {1, 3}, {2, 3}, {3, 3}};
    maskfixture::SetMaskPixels(Sprite_Data(box_), corner);
    CInstance* a = Add(kMover, 0, 0);
    CInstance* b = Add(kMover, 100, 0);
    CInstance* c = Add(kOther, 100, 0);

    EXPECT_TRUE(Command_ObjectAt(1, 1, kMover));
    EXPECT_FALSE(Command_ObjectAt(10, 10, kMover)) << "inside the box, outside the mask";
    Command_DestroyAt(10, 10);
    EXPECT_TRUE(g_log.empty());
    Command_DestroyAt(1, 1);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_FALSE(b->m_Instflags & INSTFLAG_DESTROYED);

    Command_ChangeAt(110, 10, kWall, false);
    EXPECT_EQ(b->i_objectindex, kMover);
    Command_ChangeAt(101, 2, kWall, false);
    EXPECT_EQ(b->i_objectindex, kWall);
    EXPECT_EQ(c->i_objectindex, kWall);
    Command_ChangeAt(1, 1, 99, false);
    EXPECT_STREQ(Error_LastMessage(), "Asking to change into non-existing object: 99");
}

TEST_F(InstanceCommandsTest, SetSprite) {
    CInstance* a = Add(kMover, 0, 0);
    const int other = Sprite(0, 0, 7, 7);
    Command_SetSprite(a, other);
    EXPECT_EQ(a->i_spriteindex, other);
    Command_SetSprite(a, 77);
    EXPECT_STREQ(Error_LastMessage(), "Setting instance to non-existing sprite: 77");
    EXPECT_EQ(a->i_spriteindex, other);
}

TEST_F(InstanceCommandsTest, CountsFollowPendingChanges) {
    CInstance* w = Add(kWall, 0, 0);
    CInstance* c = Add(kChild, 0, 0);
    CInstance* m1 = Add(kMover, 0, 0);
    CInstance* m2 = Add(kMover, 0, 0);
    Add(kOther, 0, 0);
    EXPECT_EQ(Command_InstanceNumber(kCollisionTargetAll), 5);
    EXPECT_EQ(Command_InstanceNumber(kWall), 2);
    EXPECT_EQ(Command_InstanceNumber(kChild), 1);
    EXPECT_EQ(Command_InstanceNumber(m1->i_id), 1);
    EXPECT_EQ(Command_InstanceNumber(99), 0);

    // m1 becomes a child this step: it counts for kChild and kWall, not kMover.
    Command_Change(m1, kChild, false);
    EXPECT_EQ(Command_InstanceNumber(kMover), 1);
    EXPECT_EQ(Command_InstanceNumber(kChild), 2);
    EXPECT_EQ(Command_InstanceNumber(kWall), 3);
    // c becomes a wall: still counted once for kWall.
    Command_Change(c, kWall, false);
    EXPECT_EQ(Command_InstanceNumber(kWall), 3);
    EXPECT_EQ(Command_InstanceNumber(kChild), 1);

    Command_Destroy(w);
    m2->SetDeactivated(true);
    EXPECT_EQ(Command_InstanceNumber(kWall), 2);
    EXPECT_EQ(Command_InstanceNumber(kMover), 0);
    EXPECT_EQ(Command_InstanceNumber(m2->i_id), 0);
    EXPECT_EQ(Command_InstanceNumber(kCollisionTargetAll), 3);

    // Deactivated and settled, then activated again this step.
    g_InstanceActivateDeactive.Clear();
    room_->UpdateActive();
    EXPECT_EQ(Command_InstanceNumber(kMover), 0);
    m2->Activate();
    EXPECT_EQ(Command_InstanceNumber(kMover), 1);
}

TEST_F(InstanceCommandsTest, NearestAndFurthest) {
    CInstance* a = Add(kMover, 10, 0);
    CInstance* b = Add(kMover, -10, 0); // as near as a
    CInstance* c = Add(kChild, 0, 30);
    CInstance* d = Add(kWall, 0, -30); // as far as c
    EXPECT_EQ(Command_InstanceNearest(0, 0, kCollisionTargetAll), a) << "the first of equals";
    EXPECT_EQ(Command_InstanceNearest(0, 0, kMover), a);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, kCollisionTargetAll), c);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, kWall), c) << "its recursive list: child first";
    EXPECT_EQ(Command_InstanceNearest(0, 0, a->i_id), nullptr);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, 99), nullptr);
    a->SetDeactivated(true);
    EXPECT_EQ(Command_InstanceNearest(0, 0, kMover), b);
    b->SetDeactivated(true);
    EXPECT_EQ(Command_InstanceNearest(0, 0, kMover), nullptr);
    (void)d;
}

} // namespace
