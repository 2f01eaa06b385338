// Script objects: variables by slot and name, the Add family, freeing and
// recycling, the slot table, weak-reference lists and the value-cell pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/weak_ref.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/host/engine_services.h"

namespace {

struct AssertRecord {
    std::string text, file;
    int line;
};
std::vector<AssertRecord> g_asserts;
void RecordAssert(const char* text, const char* file, int line) {
    g_asserts.push_back({text, file, line});
}

class ObjectBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        g_asserts.clear();
        g_pAssertHook = RecordAssert;
    }
    void TearDown() override {
        for (OvObjectBase* obj : owned_)
            OvObjectBase::Free(obj, false);
        Engine_ResetForTests();
    }
    // A plain struct freed (and recycled) at the end of the test.
    OvObjectBase* Struct(int initKind = VALUE_UNDEFINED) {
        OvObjectBase* obj = OvObjectBase::Alloc(0, initKind, OBJECT_KIND_STRUCT, false);
        owned_.push_back(obj);
        return obj;
    }
    static int Slot(const char* name) { return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name); }

    std::vector<OvObjectBase*> owned_;
};

TEST_F(ObjectBaseTest, ReadOfMissingVariableLeavesOwnCellOfInitialKind) {
    OvObjectBase* obj = Struct(VALUE_UNSET);
    int slot = Slot("alpha");
    EXPECT_EQ(obj->InternalReadOvVar(slot), nullptr);
    RValue* first = obj->InternalGetOvVarRef(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, VALUE_UNSET);
    EXPECT_EQ(obj->InternalReadOvVar(slot), first);
    EXPECT_EQ(obj->InternalGetOvVarRef(slot), first);
}

TEST_F(ObjectBaseTest, ReadFindsPrototypeCellWithoutMakingOwnCell) {
    OvObjectBase* proto = Struct();
    OvObjectBase* obj = Struct();
    proto->Add("beta", 5.0, 7);
    obj->m_pPrototype = proto;
    int slot = Slot("beta");
    RValue* seen = obj->InternalGetOvVarRef(slot);
    EXPECT_EQ(seen, proto->InternalReadOvVar(slot));
    EXPECT_EQ(obj->InternalReadOvVar(slot), nullptr);
}

TEST_F(ObjectBaseTest, WriteOfPrototypeVariableCopiesIntoOwnCell) {
    OvObjectBase* proto = Struct();
    OvObjectBase* obj = Struct();
    proto->Add("num", 5.0, 7);
    proto->Add("text", "shared", 7);
    obj->m_pPrototype = proto;

    RValue* own = obj->InternalGetOvVarRefL(Slot("num"));
    RValue* protoCell = proto->InternalReadOvVar(Slot("num"));
    ASSERT_NE(own, protoCell);
    EXPECT_EQ(own->kind, VALUE_REAL);
    EXPECT_EQ(own->val, 5.0);
    own->val = 9.0;
    EXPECT_EQ(protoCell->val, 5.0);
    EXPECT_EQ(obj->InternalGetOvVarRefL(Slot("num")), own);

    // A copied string shares the record and holds its own count.
    RValue* ownText = obj->InternalGetOvVarRefL(Slot("text"));
    RValue* protoText = proto->InternalReadOvVar(Slot("text"));
    ASSERT_EQ(ownText->kind, VALUE_STRING);
    EXPECT_EQ(ownText->pRefString, protoText->pRefString);
    EXPECT_EQ(protoText->pRefString->m_refCount.load(), 2);
}

int g_getterCalls = 0;
CInstance* g_getterSelf = nullptr;
void AnswerGetter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ++g_getterCalls;
    g_getterSelf = self;
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.val = 42.0;
}

TEST_F(ObjectBaseTest, NativePropertyReadRunsGetterAndWriteGetsTheCell) {
    OvObjectBase* obj = Struct();
    obj->SetProperty("prop", false, AnswerGetter, nullptr, 0);
    int slot = Slot("prop");
    g_getterCalls = 0;
    RValue* read = obj->InternalGetOvVarRef(slot);
    EXPECT_EQ(g_getterCalls, 1);
    EXPECT_EQ(reinterpret_cast<OvObjectBase*>(g_getterSelf), obj);
    ASSERT_EQ(read->kind, VALUE_REAL);
    EXPECT_EQ(read->val, 42.0);

    RValue* cell = obj->InternalGetOvVarRefL(slot);
    EXPECT_EQ(g_getterCalls, 1);
    ASSERT_EQ(cell->kind, VALUE_OBJECT);
    EXPECT_EQ(cell->pObj->m_kind, OBJECT_KIND_PROPERTY);
    EXPECT_NE(cell, read);
}

TEST_F(ObjectBaseTest, AddFamilyStoresKindPayloadAndFlags) {
    OvObjectBase* obj = Struct();
    OvObjectBase* child = Struct();
    int marker = 0;
    RValue number{};
    number.kind = VALUE_REAL;
    number.val = 2.5;
    obj->Add("o", child, 1);
    obj->Add("b", true, 2);
    obj->Add("i", 7, 3);
    obj->Add("d", 1.5, 4);
    obj->Add("l", 1234567890123LL, 5);
    obj->Add("s", "text", 6);
    obj->Add("p", static_cast<void*>(&marker), 7);
    obj->Add("v", number, 0);
    obj->AddNull("n", 1);
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    } cases[] = {{"o", VALUE_OBJECT, 1}, {"b", VALUE_BOOL, 2},  {"i", VALUE_REAL, 3},
                 {"d", VALUE_REAL, 4},   {"l", VALUE_INT64, 5}, {"s", VALUE_STRING, 6},
                 {"p", VALUE_PTR, 7},    {"v", VALUE_REAL, 0},  {"n", VALUE_NULL, 1}};
    for (const Case& c : cases) {
        RValue* cell = obj->FindValue(c.name);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->kind, c.kind) << c.name;
        EXPECT_EQ(cell->flags, c.flags) << c.name;
    }
    EXPECT_EQ(obj->FindValue("o")->pObj, child);
    EXPECT_EQ(obj->FindValue("b")->val, 1.0);
    EXPECT_EQ(obj->FindValue("i")->val, 7.0);
    EXPECT_EQ(obj->FindValue("l")->v64, 1234567890123LL);
    EXPECT_STREQ(obj->FindValue("s")->pRefString->get(), "text");
    EXPECT_EQ(obj->FindValue("p")->ptr, &marker);
    EXPECT_EQ(obj->FindValue("v")->val, 2.5);

    // Replacing a string releases the old record: the new one is alone.
    obj->Add("s", "again", 6);
    EXPECT_STREQ(obj->FindValue("s")->pRefString->get(), "again");
    EXPECT_EQ(obj->FindValue("s")->pRefString->m_refCount.load(), 1);
}

TEST_F(ObjectBaseTest, AddOnNonExtensibleObjectStoresNothing) {
    OvObjectBase* obj = Struct();
    obj->m_flags &= ~OBJ_FLAG_EXTENSIBLE;
    obj->Add("x", 1.0, 7);
    obj->Add("y", "text", 7);
    obj->AddNull("z", 7);
    EXPECT_FALSE(obj->HasValue("x"));
    EXPECT_FALSE(obj->HasValue("y"));
    EXPECT_FALSE(obj->HasValue("z"));
}

TEST_F(ObjectBaseTest, HasValueAndFindValue) {
    OvObjectBase* obj = Struct(VALUE_UNSET);
    Slot("known");
    EXPECT_FALSE(obj->HasValue("known")); // no map yet
    EXPECT_EQ(obj->FindValue("never-named"), nullptr);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "never-named"), -1);

    RValue* cell = obj->FindValue("known"); // makes an own cell, still unset
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(obj->InternalReadOvVar(Slot("known")), cell);
    EXPECT_FALSE(obj->HasValue("known"));
    cell->kind = VALUE_REAL;
    EXPECT_TRUE(obj->HasValue("known"));

    RValue* created = obj->FindOrAllocValue("fresh-name");
    ASSERT_NE(created, nullptr);
    EXPECT_NE(Code_Variable_Find_Slot_From_Name(nullptr, "fresh-name"), -1);
}

TEST_F(ObjectBaseTest, RecycledStructComesBackClean) {
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    OvObjectBase* proto = Struct();
    obj->Add("a", "text", 7);
    obj->m_pPrototype = proto;
    obj->m_pClassName = "Thing";
    obj->m_flags = 0x1F;
    int oldSlot = obj->m_slot;
    OvObjectBase::ms_currentCounter += 3;

    OvObjectBase::Free(obj, true);
    EXPECT_EQ(g_slotObjects.m_pObjects[oldSlot], nullptr);
    EXPECT_EQ(OvObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], obj);
    ASSERT_NE(obj->m_pVarMap, nullptr); // small emptied map kept for reuse
    EXPECT_EQ(obj->m_pVarMap->m_numUsed, 0);

    OvObjectBase* again = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    owned_.push_back(again);
    EXPECT_EQ(again, obj);
    EXPECT_EQ(OvObjectBase::ms_pFreeList[OBJECT_KIND_STRUCT], nullptr);
    EXPECT_EQ(again->m_flags, OBJ_FLAG_EXTENSIBLE);
    EXPECT_EQ(again->m_pPrototype, nullptr);
    EXPECT_EQ(again->m_pClassName, nullptr);
    EXPECT_EQ(again->m_initValueKind, (int)VALUE_UNSET);
    EXPECT_NE(again->m_slot, -1);
    EXPECT_EQ(g_slotObjects.m_pObjects[again->m_slot], again);
    EXPECT_EQ(again->m_allocStamp, OvObjectBase::ms_currentCounter);
    EXPECT_FALSE(again->HasValue("a"));
}

std::vector<OvObjectBase*> g_disposed;
void RecordDispose(RValue&, CInstance* self, CInstance*, int argc, RValue*) {
    EXPECT_EQ(argc, 0);
    g_disposed.push_back(reinterpret_cast<OvObjectBase*>(self));
}

TEST_F(ObjectBaseTest, FreeingStructCallsDisposePropertyOnceAndSkipsSlotArrayStructs) {
    g_disposed.clear();
    OvObjectBase* method = JS_SetupFunction(RecordDispose, 0, false);
    owned_.push_back(method);
    // Each object has a callable "dispose" property; only the plain struct's runs.
    auto withDispose = [&](OvObjectBase* obj) {
        JS_StandardObjectSetup(obj);
        obj->Add("dispose", method, 7);
        return obj;
    };
    OvObjectBase* plain = withDispose(OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false));
    OvObjectBase* withSlots = withDispose(OvObjectBase::Alloc(4, VALUE_REAL, OBJECT_KIND_STRUCT, true));
    ASSERT_NE(withSlots->m_pSlotValues, nullptr);
    OvObjectBase* accessor =
        withDispose(OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_ACCESSOR, false));
    // A "dispose" that is not a method is not called.
    OvObjectBase* notCallable = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    JS_StandardObjectSetup(notCallable);
    notCallable->Add("dispose", 5.0, 7);
    OvObjectBase::Free(plain, false);
    OvObjectBase::Free(withSlots, false);
    OvObjectBase::Free(accessor, false);
    OvObjectBase::Free(notCallable, false);
    ASSERT_EQ(g_disposed.size(), 1u);
    EXPECT_EQ(g_disposed[0], plain);
    EXPECT_EQ(withSlots->m_pSlotValues, nullptr);
}

TEST_F(ObjectBaseTest, NewSlotsAvoidTheRangeBeingSwept) {
    g_slotObjects.reset(8);
    OvObjectBase* objs[4];
    for (auto& o : objs)
        o = Struct();
    ASSERT_EQ(objs[1]->m_slot, 1);
    ASSERT_EQ(objs[2]->m_slot, 2);
    g_slotObjects.freeSlot(1);
    g_slotObjects.freeSlot(2);
    objs[1]->m_slot = objs[2]->m_slot = -1;

    g_GCstate = 1;
    g_GCrangestart = 1;
    g_GCrangeend = 3;
    OvObjectBase* fresh = Struct();
    EXPECT_TRUE(fresh->m_slot < 1 || fresh->m_slot >= 3) << fresh->m_slot;
    OvObjectBase* next = Struct();
    EXPECT_TRUE(next->m_slot < 1 || next->m_slot >= 3) << next->m_slot;

    // The refused indices left the stack; once the collection is over and the
    // stack is used up, the search finds them again.
    g_GCstate = 0;
    g_GCrangestart = g_GCrangeend = 0;
    std::vector<int> later;
    for (int i = 0; i < 4; ++i)
        later.push_back(Struct()->m_slot);
    EXPECT_EQ(later, (std::vector<int>{6, 7, 1, 2}));
}

TEST_F(ObjectBaseTest, FullTableGrowsByRangeAndHandsOutLowestNewIndex) {
    g_slotObjects.reset(8);
    OvObjectBase* objs[8];
    for (auto& o : objs)
        o = Struct();
    EXPECT_EQ(g_slotObjects.m_capacity, 8);
    g_slotObjects.freeSlot(0);
    g_slotObjects.freeSlot(1);
    objs[0]->m_slot = objs[1]->m_slot = -1;
    g_GCstate = 1;
    g_GCrangestart = 0;
    g_GCrangeend = 2;
    OvObjectBase* fresh = Struct();
    EXPECT_EQ(g_slotObjects.m_capacity, (8 + 2) * 3 / 2);
    EXPECT_EQ(fresh->m_slot, 8);
    EXPECT_EQ(Struct()->m_slot, 9);
}

TEST_F(ObjectBaseTest, WeakReferenceListsAndDetachOnFree) {
    OvObjectBase* target = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    CWeakRef* a = new CWeakRef();
    CWeakRef* b = new CWeakRef();
    for (CWeakRef* ref : {a, b}) {
        ref->SetReference(target);
        target->AddWeakReference(ref);
    }
    ASSERT_EQ(target->m_numWeakRefs, 2u);

    // Freeing a weak reference takes it out of its target's list.
    OvObjectBase::Free(a, false);
    ASSERT_EQ(target->m_numWeakRefs, 1u);
    EXPECT_EQ(target->m_pWeakRefs[0], b);

    // Freeing the target clears the remaining reference.
    OvObjectBase::Free(target, false);
    EXPECT_EQ(b->m_pTarget, nullptr);
    EXPECT_TRUE(g_asserts.empty());
    OvObjectBase::Free(b, false);
}

TEST_F(ObjectBaseTest, AssertionsReportAndTakeTheSafePath) {
    OvObjectBase* target = Struct();
    OvObjectBase* other = Struct();
    CWeakRef* ref = new CWeakRef();
    ref->SetReference(target);
    target->AddWeakReference(ref);
    target->AddWeakReference(ref); // duplicate
    ASSERT_EQ(g_asserts.size(), 1u);
    EXPECT_EQ(g_asserts[0].text, "false");
    EXPECT_EQ(g_asserts[0].file, "Files/Instance/Instance_Class");
    EXPECT_EQ(g_asserts[0].line, 1457);
    EXPECT_EQ(target->m_numWeakRefs, 1u);

    // A listed reference that names another object is reported and left alone.
    ref->m_pTarget = other;
    target->PreFree();
    ASSERT_EQ(g_asserts.size(), 2u);
    EXPECT_EQ(g_asserts[1].text, "_pRef == pWeakRef");
    EXPECT_EQ(g_asserts[1].line, 5005);
    EXPECT_EQ(ref->m_pTarget, other);
    ref->m_pTarget = nullptr;

    // A name that cannot have a slot stores nothing.
    target->Add(nullptr, 1.0, 7);
    ASSERT_EQ(g_asserts.size(), 3u);
    EXPECT_EQ(g_asserts[2].text, "slot != -1");
    EXPECT_EQ(g_asserts[2].line, 1411);
    EXPECT_EQ(target->FindOrAllocValue(nullptr), nullptr);
    OvObjectBase::Free(ref, false);
}

TEST_F(ObjectBaseTest, ValueCellsAreRecycledThroughTheFreeList) {
    RValue* a = AllocRValueCell();
    int64_t before = GetRValueFreeSize();
    FreeRValueCell(a);
    EXPECT_EQ(GetRValueFreeSize(), before + 16);
    EXPECT_EQ(g_pRValueFreeList, a);
    EXPECT_EQ(AllocRValueCell(), a);
    EXPECT_EQ(GetRValueFreeSize(), before);
    FreeRValueCell(a);
}

// The collector thread releases strings itself (their counts are atomic) and
// leaves arrays, whose counts are not, on the release list.
TEST_F(ObjectBaseTest, CollectorThreadFreeReleasesStringsAndDefersArraysToTheContext) {
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    obj->Add("s", "own text", 7);
    RValue shared{};
    OvSetString(&shared, "shared");
    obj->Add("t", shared, 7);
    ASSERT_EQ(shared.pRefString->m_refCount.load(), 2);
    obj->Add("n", 3.0, 7);
    RValue array{};
    array.kind = VALUE_ARRAY;
    array.pRefArray = ARRAY_RefAlloc();
    obj->Add("a", array, 7);
    RValue* arrayCell = obj->FindValue("a");
    GCContext ctx{};
    g_slotObjects.freeSlot(obj->m_slot);
    obj->m_slot = -1;
    obj->PreFree();
    OvObjectBase::ThreadFree(obj, false, &ctx);

    ASSERT_EQ(ctx.m_releaseCount, 1);
    EXPECT_EQ(ctx.m_ppRelease[0], arrayCell);
    EXPECT_EQ(ctx.m_pReturnFlags[0], 1);
    EXPECT_EQ(arrayCell->kind, VALUE_ARRAY); // untouched for the main thread
    EXPECT_EQ(array.pRefArray->m_refCount, 2);
    EXPECT_EQ(shared.pRefString->m_refCount.load(), 1) << "the thread dropped its count";
    EXPECT_EQ(ctx.m_cellCount, 3); // both texts' cells and the number's came back
    EXPECT_EQ(g_pObjectGCFreeList[OBJECT_KIND_STRUCT], obj);
    EXPECT_EQ(g_pObjectGCFreeListTail[OBJECT_KIND_STRUCT], obj);

    // What the main thread does with the results.
    FREE_RValue(arrayCell);
    FreeRValueCell(arrayCell);
    for (RValue* cell = ctx.m_pCellHead; cell != nullptr;) {
        RValue* next = *reinterpret_cast<RValue**>(cell);
        FreeRValueCell(cell);
        cell = next;
    }
    g_pObjectGCFreeList[OBJECT_KIND_STRUCT] = g_pObjectGCFreeListTail[OBJECT_KIND_STRUCT] = nullptr;
    delete obj;
    OvObjectBase::Free(array.pRefArray, false);
    FREE_RValue(&shared);
    MemoryManager::Free(ctx.m_ppRelease);
    MemoryManager::Free(ctx.m_pReturnFlags);
}

} // namespace
