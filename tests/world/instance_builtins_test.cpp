// Instance builtins: destroy once and its variants, the skip set in the
// queries, references and their "none" forms, copy, change and the direct
// entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/runner/frame/step.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/managed_objects.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/support/console.h"
#include "engine/world/instance_builtins.h"
#include "tests/world/world_instance_fixture.h"

namespace {

using namespace cmdfixture;
using stepfixture::g_log;

class InstanceBuiltinsTest : public worldfixture::WorldInstanceTest {};

TEST_F(InstanceBuiltinsTest, DestroyRunsEventsOnceAndTheInstanceCountsAsGoneAtOnce) {
    CInstance* a = Add(kMover, 0, 0);
    CInstance* b = Add(kMover, 50, 0);
    Call("instance_destroy", a);
    Call("instance_destroy", a); // the second destroy in the step does nothing
    Call("instance_destroy", a, {NumArg(a->i_id)});
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, a), Ev(12, 0, a)}));
    EXPECT_EQ(CInstance::ms_markedCount, 1);
    EXPECT_EQ(room_->m_ActiveCount, 2) << "removed only in the draw phase";

    EXPECT_EQ(Number("instance_exists", nullptr, {NumArg(a->i_id)}), 0.0);
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(kMover)}), 1.0);
    EXPECT_EQ(Number("instance_number", a, {NumArg(-1)}), 0.0);
    EXPECT_EQ(RefId(Call("instance_find", nullptr, {NumArg(kMover), NumArg(0)})), b->i_id);
    EXPECT_EQ(Number("instance_find", nullptr, {NumArg(kMover), NumArg(1)}), -4.0);
}

TEST_F(InstanceBuiltinsTest, DestroyWithoutTheEventRunsOnlyTheCleanUp) {
    CInstance* a = Add(kMover, 0, 0);
    Call("instance_destroy", nullptr, {NumArg(a->i_id), NumArg(0)});
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(12, 0, a)}));
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_DESTROYED);
    Call("instance_destroy", nullptr, {NumArg(a->i_id)});
    EXPECT_EQ(g_log.size(), 1u) << "already marked";
}

TEST_F(InstanceBuiltinsTest, DestroyByObjectReachesDescendantsAndSkipsDeactivated) {
    CInstance* wall = Add(kWall, 0, 0);
    CInstance* child = Add(kChild, 0, 0);
    CInstance* off = Add(kWall, 0, 0);
    CInstance* other = Add(kOther, 0, 0);
    off->Deactivate();
    Call("instance_destroy", nullptr, {NumArg(kWall)});
    EXPECT_TRUE(wall->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_TRUE(child->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_FALSE(off->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_FALSE(other->m_Instflags & INSTFLAG_DESTROYED);
}

TEST_F(InstanceBuiltinsTest, RollbackManagedDestroyIsProvisional) {
    CInstance* a = Add(kMover, 0, 0);
    a->m_Instflags |= INSTFLAG_MANAGED;
    SetInRollbackMultiplayer(true);
    SetCurrentRollbackFrame(42);
    Call("instance_destroy", nullptr, {NumArg(a->i_id), NumArg(0)});
    Call("instance_destroy", nullptr, {NumArg(a->i_id)});
    EXPECT_TRUE(g_log.empty()) << "no event runs before confirmation";
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_PROVISIONALLY_DEAD);
    EXPECT_FALSE(a->m_Instflags & INSTFLAG_DESTROYED);
    EXPECT_FALSE(a->m_Instflags & INSTFLAG_DESTROY_COMMAND) << "the first call's choice: no destroy event";
    EXPECT_EQ(CInstance::ms_provisionallyDeadCount, 1);
    EXPECT_EQ(a->m_DestroyedAtFrame, 42);
    EXPECT_EQ(Number("instance_exists", nullptr, {NumArg(a->i_id)}), 0.0);

    // The rollback session's own removal is forced: the events run now.
    CInstance* b = Add(kMover, 0, 0);
    b->m_Instflags |= INSTFLAG_MANAGED;
    DoInstanceDestroy(nullptr, nullptr, b->i_id, true, true);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, b), Ev(12, 0, b)}));
    SetInRollbackMultiplayer(false);
    CInstance::ms_provisionallyDeadCount = 0;
}

TEST_F(InstanceBuiltinsTest, ManagedObjectsAreGuarded) {
    CInstance* a = Add(kMover, 0, 0);
    Object_Data(kMover)->m_Flags |= OBJ_FLAG_MANAGED;
    g_nManagedObjectGuard = 1;
    snprintf(g_managedObjectGuardError, sizeof g_managedObjectGuardError, "in draw");
    Call("instance_destroy", a);
    EXPECT_STREQ(
        Error_LastMessage(),
        "Unable to destroy managed object during draw or destroy event and before the rollback start "
        "event.");
    Call("instance_change", a, {NumArg(kOther), NumArg(1)});
    EXPECT_STREQ(Error_LastMessage(), "Unable to change managed object: in draw");
    EXPECT_EQ(a->i_objectindex, kMover);
    EXPECT_TRUE(g_log.empty());
    g_nManagedObjectGuard = 0;
    Object_Data(kMover)->m_Flags &= ~OBJ_FLAG_MANAGED;
}

TEST_F(InstanceBuiltinsTest, ExistsAndNumberOfTheSpecialTargets) {
    CInstance* a = Add(kMover, 0, 0);
    struct Case {
        const char* what;
        OvRValue target;
        CInstance* self;
        double exists;
    };
    std::vector<Case> cases = {
        {"noone", NumArg(-4), a, 0},
        {"undefined", Undefined(), a, 0},
        {"self absent", NumArg(-1), nullptr, 0},
        {"self", NumArg(-1), a, 1},
        {"all", NumArg(-3), nullptr, 1},
        {"object", NumArg(kMover), nullptr, 1},
        {"no object", NumArg(77), nullptr, 0},
        {"id", NumArg(a->i_id), nullptr, 1},
    };
    for (Case& c : cases)
        EXPECT_EQ(Number("instance_exists", c.self, {c.target}), c.exists) << c.what;
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(-3)}), 1.0);
    EXPECT_EQ(Number("instance_number", a, {NumArg(-2)}), 0.0);
    EXPECT_TRUE(OvFRL_instance_exists(a, nullptr, -1));
    EXPECT_EQ(OvFRL_instance_number(nullptr, nullptr, kMover), 1);
}

TEST_F(InstanceBuiltinsTest, FindSkipsDeactivatedAndRefusesNegativeN) {
    CInstance* first = Add(kMover, 0, 0);
    CInstance* second = Add(kMover, 0, 0);
    first->Deactivate();
    EXPECT_EQ(RefId(Call("instance_find", nullptr, {NumArg(kMover), NumArg(0)})), second->i_id);
    EXPECT_EQ(Number("instance_find", nullptr, {NumArg(kMover), NumArg(-1)}), -4.0);
    EXPECT_EQ(Number("instance_find", nullptr, {NumArg(kOther), NumArg(0)}), -4.0);
}

TEST_F(InstanceBuiltinsTest, CreateAnswersReferencesAndTheirNoneForms) {
    const int32_t made =
        RefId(Call("instance_create_depth", nullptr, {NumArg(3), NumArg(4), NumArg(-2), NumArg(kMover)}));
    CInstance* inst = Instance_Find(made);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->i_depth, -2.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(14, 0, inst), Ev(0, 0, inst)}));

    static std::vector<std::string> lines;
    lines.clear();
    g_pConsoleListener = [](bool, const char* text) { lines.emplace_back(text); };
    EXPECT_EQ(
        RefId(Call("instance_create_layer", nullptr, {NumArg(0), NumArg(0), NumArg(987654), NumArg(kMover)})),
        -4);
    g_pConsoleListener = nullptr;
    EXPECT_EQ(lines, (std::vector<std::string>{"Specified layer does not exist\n"}));

    CInstance* self = Add(kMover, 0, 0);
    OvRValue notStruct = NumArg(1);
    Call("instance_create_depth", self, {NumArg(0), NumArg(0), NumArg(0), NumArg(kMover), notStruct});
    EXPECT_STREQ(Error_LastMessage(), "argument 5 needs to be a struct");

    Run_Room = nullptr;
    EXPECT_EQ(
        RefId(Call("instance_create_depth", nullptr, {NumArg(0), NumArg(0), NumArg(0), NumArg(kMover)})), -1);
    EXPECT_EQ(Number("instance_copy", self, {NumArg(1)}), -1.0);
    EXPECT_EQ(Number("instance_id_get", nullptr, {NumArg(0)}), -4.0);
    EXPECT_EQ(OvFRL_instance_create(0, 0, kMover), -1);
    Run_Room = room_;
    const int id = OvFRL_instance_create(1, 2, kOther);
    ASSERT_NE(Instance_Find(id), nullptr);
    EXPECT_TRUE(Instance_Find(id)->m_Instflags & INSTFLAG_CREATED);
}

TEST_F(InstanceBuiltinsTest, CopyRunsItsEventsOnlyOnTheCopyAndOnlyWhenAsked) {
    CInstance* self = Add(kMover, 7, 8);
    self->i_hspeed = 3;
    const int before = Room_Get_maxid();
    const int32_t quiet = RefId(Call("instance_copy", self, {NumArg(0)}));
    EXPECT_EQ(quiet, before + 1);
    CInstance* q = Instance_Find(quiet);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, self);
    EXPECT_EQ(q->i_x, 7.0f);
    EXPECT_EQ(q->i_hspeed, 3.0f);
    EXPECT_FALSE(q->m_Instflags & INSTFLAG_CREATED);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(self->i_id, before) << "the caller keeps its id";

    const int32_t loud = RefId(Call("instance_copy", self, {NumArg(1)}));
    CInstance* l = Instance_Find(loud);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(14, 0, l), Ev(0, 0, l)}));
    EXPECT_TRUE(l->m_Instflags & INSTFLAG_CREATED);
    EXPECT_EQ(Number("instance_number", nullptr, {NumArg(kMover)}), 3.0);
}

TEST_F(InstanceBuiltinsTest, ACopyMadeInTheDestroyEventIsLiveAndCanBeDestroyed) {
    CInstance* self = Add(kMover, 0, 0);
    int32_t copyId = -1;
    stepfixture::g_onEvent = [&](CInstance* inst) {
        if (inst == self && Current_Event_Type == 1) copyId = RefId(Call("instance_copy", self, {NumArg(0)}));
    };
    Call("instance_destroy", self);
    stepfixture::g_onEvent = nullptr;
    CInstance* copy = Instance_Find(copyId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Number("instance_exists", nullptr, {NumArg(copyId)}), 1.0);
    g_log.clear();
    Call("instance_destroy", copy);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, copy), Ev(12, 0, copy)}));
    EXPECT_EQ(CInstance::ms_markedCount, 2);
}

TEST_F(InstanceBuiltinsTest, ChangeIntoTheOwnObjectDoesNothing) {
    CInstance* a = Add(kMover, 0, 0);
    Call("instance_change", a, {NumArg(kMover), NumArg(1)});
    EXPECT_TRUE(g_log.empty());
    Call("instance_change", a, {NumArg(kOther), NumArg(1)});
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(1, 0, a), Ev(12, 0, a), Ev(14, 0, a), Ev(0, 0, a)}));
    Call("instance_change", a, {NumArg(99), NumArg(0)});
    EXPECT_STREQ(Error_LastMessage(), "Asking to change into non-existing object: 99");
}

TEST_F(InstanceBuiltinsTest, IdGetWalksTheRoomListWhateverTheState) {
    CInstance* a = Add(kMover, 0, 0);
    CInstance* b = Add(kMover, 0, 0);
    b->Deactivate();
    EXPECT_EQ(Number("instance_id_get", nullptr, {NumArg(0)}), a->i_id);
    EXPECT_EQ(Number("instance_id_get", nullptr, {NumArg(1)}), b->i_id);
    EXPECT_EQ(Number("instance_id_get", nullptr, {NumArg(2)}), -4.0);
    EXPECT_EQ(Number("instance_id_get", nullptr, {NumArg(-1)}), -4.0);
}

TEST_F(InstanceBuiltinsTest, WaitingForActivationSeesPendingActivationsOfTheObjectOrItsParents) {
    CInstance* child = Add(kChild, 0, 0);
    g_InstanceActivateDeactive.Clear();
    EXPECT_FALSE(OvFRL_instance_waiting_for_activation(kWall));
    child->Deactivate();
    EXPECT_FALSE(OvFRL_instance_waiting_for_activation(kWall)) << "deactivated: in the skip set";
    child->Activate();
    child->m_Instflags |= INSTFLAG_IN_INACTIVE_LIST; // as if moved out at the last refresh
    g_InstanceActivateDeactive.AddUnique(child);
    EXPECT_TRUE(OvFRL_instance_waiting_for_activation(kWall));
    EXPECT_FALSE(OvFRL_instance_waiting_for_activation(kOther));
    child->m_Instflags &= ~INSTFLAG_IN_INACTIVE_LIST;
}

} // namespace
