// Variable access by target: target resolution, built-in dispatch, user
// variables, managed objects and the read failure texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/runner/rooms/managed_objects.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "tests/script/instance_fixture.h"

namespace {

RValue Real(double d) {
    RValue v{};
    v.kind = VALUE_REAL;
    v.val = d;
    return v;
}

class VariableAccessTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Code_Variable_Init(8, 8, 0); // errors throw from here on
        INITIALIZE_Variable_BuiltIn();
        slot_ = Code_Variable_Find("hp");
        Run_Room = &room_;
    }
    void TearDown() override {
        room_.Clear(); // the room lets go of its instances before the class is reset
        InstanceTest::TearDown();
    }

    // A live instance of object in the room, with hp = value.
    CInstance* Placed(int object, double hp) {
        CInstance* inst = Make(0, 0, object);
        Room_InsertActiveSorted(&room_, inst);
        RValue v = Real(hp);
        EXPECT_TRUE(OvFRL_Variable_SetValue(inst->i_id, slot_, ARRAY_INDEX_NO_INDEX, &v));
        return inst;
    }

    // The message of the error the call raises ("" when it raises none).
    template <typename Fn> static std::string ErrorOf(Fn&& fn) {
        try {
            fn();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "";
    }

    CRoom room_;
    int slot_ = -1;
};

TEST_F(VariableAccessTest, CompiledReadsResolveEveryTargetKind) {
    int obj = Object();
    CInstance* a = Placed(obj, 1);
    Placed(obj, 2);
    CInstance* c = Placed(obj, 3);
    RValue r = Real(42);

    // Every instance holding it, in room order: the last value stays.
    ASSERT_TRUE(OvFRL_Variable_GetValue(-3, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 3);
    ASSERT_TRUE(OvFRL_Variable_GetValue(obj, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 1);
    ASSERT_TRUE(OvFRL_Variable_GetValue(c->i_id, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 3);
    ASSERT_TRUE(OvFRL_Variable_GetValue(-4, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);

    // A struct or instance value reads directly.
    RValue target{};
    target.kind = VALUE_OBJECT;
    target.pObj = a;
    ASSERT_TRUE(OvFRL_Variable_GetValue(target, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 1);
}

TEST_F(VariableAccessTest, ObjectWithoutInstancesIsSilentForCompiledReadButReportedWhenChecked) {
    int obj = Object();
    RValue r = Real(7);
    EXPECT_TRUE(OvFRL_Variable_GetValue(obj, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 7) << "result left as it was";
    std::string want = "Unable to find any instance for object index '" + std::to_string(obj) + "' name '" +
                       Object_Name(obj) + "'";
    EXPECT_EQ(ErrorOf([&] { OvFRL_ErrCheck_Variable_GetValue(obj, slot_, ARRAY_INDEX_NO_INDEX, &r); }), want);
}

TEST_F(VariableAccessTest, FailureTextsFollowTheirOrder) {
    int obj = Object();
    CInstance* inst = Placed(obj, 1);
    int list = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "list");
    RValue two = Real(0);
    OvFRL_Variable_SetValue(inst->i_id, list, 1, &two); // a two-element array
    RValue r = Real(0);

    // 1: index out of range wins over everything else.
    std::string err = ErrorOf([&] { OvFRL_Variable_GetValue(inst->i_id, list, 5, &r, false, false); });
    char want[128];
    snprintf(want, sizeof want, "Variable Index [5] out of range [2] - %d.%d(%d,%d)", inst->i_id, list, list,
             5);
    EXPECT_EQ(err, want);

    // 2: not found, left by an earlier interpreted read.
    g_fIndexOutOfRange = false;
    EXPECT_FALSE(Variable_GetValue(-9, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_TRUE(g_fInstanceNotFound);
    err = ErrorOf([&] { OvFRL_ErrCheck_Variable_GetValue(-9, slot_, ARRAY_INDEX_NO_INDEX, &r); });
    EXPECT_EQ(err, "Unable to find any instance for object index '-9' name '<undefined>'");

    // 3: generic, for a plain negative code with both flags clear.
    g_fInstanceNotFound = false;
    err = ErrorOf([&] { OvFRL_Variable_GetValue(-9, slot_, 3, &r, false, false); });
    snprintf(want, sizeof want, "Variable Get -9 (%d, 3)", slot_);
    EXPECT_EQ(err, want);
}

TEST_F(VariableAccessTest, NegativeCodesAsPlainNumbersNeverReachAnObject) {
    RValue target = Real(-9);
    RValue v = Real(5);
    RValue r = Real(0);
    EXPECT_FALSE(OvFRL_Variable_SetValue(target, slot_, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_FALSE(Variable_SetValue(target, slot_, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_FALSE(Variable_GetValue(-9, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(std::string(ErrorOf([&] { OvFRL_FindInstance(-9); })),
              "Unable to find any instance for object index '-9' name '(null)'");
    RValue unset{};
    unset.kind = VALUE_UNSET;
    EXPECT_FALSE(Variable_SetValue(unset, slot_, ARRAY_INDEX_NO_INDEX, &v));
}

TEST_F(VariableAccessTest, DeactivatedInstanceIsReachedOnlyThroughItsId) {
    int obj = Object();
    CInstance* inst = Placed(obj, 4);
    inst->m_Instflags |= INSTFLAG_DEACTIVATED;
    RValue r = Real(0);
    EXPECT_TRUE(Variable_GetValue(inst->i_id, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 4);
    EXPECT_FALSE(Variable_GetValue(obj, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_FALSE(Variable_GetValue(-3, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));

    RValue v = Real(9);
    EXPECT_TRUE(Variable_SetValue(inst->i_id, slot_, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_TRUE(Variable_GetValue(inst->i_id, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 9);
}

TEST_F(VariableAccessTest, ObjectChangeListFindsAnInstanceThatBecameADescendant) {
    int parent = Object();
    int child = Object();
    Object_Data(child)->m_pParent = Object_Data(parent);
    Object_Data(child)->m_ParentIndex = parent;
    CInstance* inst = Placed(Object(), 6); // of an unrelated object
    inst->ChangeObjectIndex(child);        // still in the old object's lists
    RValue r = Real(0);
    ASSERT_TRUE(Variable_GetValue(parent, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 6);
}

TEST_F(VariableAccessTest, BuiltInsDispatchOnlyForInstances) {
    int xSlot = Variable_BuiltIn_Find("x");
    CInstance* inst = Placed(Object(), 0);
    RValue v = Real(12.5);
    ASSERT_TRUE(Variable_SetValue_Direct(inst, xSlot, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_EQ(inst->i_x, 12.5f);

    // A struct keeps a plain variable under the same slot number.
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue r = Real(0);
    EXPECT_FALSE(Variable_GetValue_Direct(s, xSlot, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.kind, VALUE_UNSET);
    RValue three = Real(3);
    ASSERT_TRUE(Variable_SetValue_Direct(s, xSlot, ARRAY_INDEX_NO_INDEX, &three));
    ASSERT_TRUE(Variable_GetValue_Direct(s, xSlot, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 3);

    // A read-only row refuses the write.
    int bbox = Variable_BuiltIn_Find("bbox_left");
    EXPECT_EQ(ErrorOf([&] { Variable_SetValue_Direct(inst, bbox, ARRAY_INDEX_NO_INDEX, &v); }),
              "unable to set built in variable bbox_left\n");

    // Global rows go through the built-in calls only.
    EXPECT_FALSE(Variable_GetBuiltIn_Direct(inst, 10000, ARRAY_INDEX_NO_INDEX, &r));
    EXPECT_FALSE(Variable_SetBuiltIn_Direct(inst, Variable_BuiltIn_Find("fps"), ARRAY_INDEX_NO_INDEX, &v));
}

TEST_F(VariableAccessTest, PrototypeIsReadButWritesGoToTheObject) {
    OvObjectBase* proto = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    s->m_pPrototype = proto;
    RValue one = Real(1);
    Variable_SetValue_Direct(proto, slot_, ARRAY_INDEX_NO_INDEX, &one);
    RValue r = Real(0);
    ASSERT_TRUE(Variable_GetValue_Direct(s, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 1);
    RValue two = Real(2);
    Variable_SetValue_Direct(s, slot_, ARRAY_INDEX_NO_INDEX, &two);
    ASSERT_TRUE(Variable_GetValue_Direct(proto, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 1) << "the prototype keeps its value";
    ASSERT_TRUE(Variable_GetValue_Direct(s, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 2);
}

TEST_F(VariableAccessTest, ManagedInstancesRefuseGuardedWritesAndUnmanagedReferences) {
    int managed = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_MANAGED);
    CInstance* m = Placed(managed, 1);
    CInstance* plain = Placed(Object(), 0);
    g_enableManagedObjects = true;

    RValue ref{};
    ref.kind = VALUE_REF;
    ref.v64 = (int64_t)0x7ff8000000000000ULL | (uint32_t)plain->i_id;
    std::string err = ErrorOf([&] { Variable_SetValue_Direct(m, slot_, ARRAY_INDEX_NO_INDEX, &ref); });
    EXPECT_NE(err.find("Writing reference to unmanaged object"), std::string::npos) << err;

    g_nManagedObjectGuard = 1;
    RValue v = Real(5);
    err = ErrorOf([&] { Variable_SetValue_Direct(m, slot_, ARRAY_INDEX_NO_INDEX, &v); });
    EXPECT_EQ(err, "Writing to variable 'hp' in managed object '" + std::string(Object_Name(managed)) +
                       "' which is read-only. No error");
    g_nManagedObjectGuard = 0;
    RValue r = Real(0);
    ASSERT_TRUE(Variable_GetValue_Direct(m, slot_, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 1) << "refused writes change nothing";
}

TEST_F(VariableAccessTest, ObjectNamesForMessages) {
    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    struct Case {
        const char* className;
        const char* want;
    } cases[] = {
        {"frl_Script____struct___12", "struct"},
        {"Point", "Point"},
        {"frl_Script_Point", "Point"},
    };
    for (const Case& c : cases) {
        s->m_pClassName = c.className;
        EXPECT_STREQ(Variable_GetObjectName(reinterpret_cast<CInstance*>(s), nullptr, -1, 0), c.want)
            << c.className;
    }
    g_fInstanceNotFound = false;
    EXPECT_STREQ(Variable_GetObjectName(nullptr, nullptr, -1, 0), "<unknown_object>");
    EXPECT_TRUE(g_fInstanceNotFound);
}

} // namespace
