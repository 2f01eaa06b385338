// Script arrays: growth, copy-on-write, the element accessors, the out-of-range
// report, property objects and the collector-thread release.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/object_base.h"

namespace {

using namespace testvalues;

struct ScriptArrayTest : ::testing::Test {
    void SetUp() override { Reset(); }
    void TearDown() override {
        for (RValue& v : values) {
            if (v.kind == VALUE_ARRAY && v.pRefArray) Collect(v.pRefArray);
            FREE_RValue(&v);
        }
        for (RefDynamicArrayOfRValue* a : arrays)
            OvObjectBase::Free(a, false);
        Reset();
    }
    static void Reset() {
        g_CurrentArrayOwner = 0;
        g_fCopyOnWriteEnabled = true;
        g_fIndexOutOfRange = false;
        g_nIndexOutOfRange1 = g_nIndexOutOfRange2 = g_nMaxIndexRange1 = g_nMaxIndexRange2 = 123;
        g_fErrorsThrow = false;
    }
    // A value slot that lives for the test; arrays it ends up holding are freed.
    RValue* Slot(RValue initial = Unset()) {
        values.reserve(16);
        values.push_back(initial);
        return &values.back();
    }
    void Collect(RefDynamicArrayOfRValue* a) {
        for (RefDynamicArrayOfRValue* x : arrays)
            if (x == a) return;
        arrays.push_back(a);
    }
    // An array of numbers under owner, held by a new slot.
    RValue* ArraySlot(std::vector<double> numbers, int64_t owner) {
        int64_t saved = g_CurrentArrayOwner;
        g_CurrentArrayOwner = owner;
        RValue* v = Slot();
        for (size_t i = 0; i < numbers.size(); ++i)
            *ARRAY_LVAL_RValue(v, static_cast<int>(i)) = Num(numbers[i]);
        g_CurrentArrayOwner = saved;
        Collect(v->pRefArray);
        return v;
    }
    void ExpectReport(int index, int index2, int max1, int max2) {
        EXPECT_TRUE(g_fIndexOutOfRange);
        EXPECT_EQ(g_nIndexOutOfRange1, index);
        EXPECT_EQ(g_nIndexOutOfRange2, index2);
        EXPECT_EQ(g_nMaxIndexRange1, max1);
        EXPECT_EQ(g_nMaxIndexRange2, max2);
    }
    std::vector<RValue> values;
    std::vector<RefDynamicArrayOfRValue*> arrays;
};

TEST_F(ScriptArrayTest, WriteBeyondEndGrowsWithZeros) {
    g_CurrentArrayOwner = 3;
    RValue* v = Slot(Num(1));
    RValue* e = ARRAY_LVAL_RValue(v, 5);
    ASSERT_NE(e, nullptr);
    Collect(v->pRefArray);
    *e = Num(9);
    ASSERT_EQ(v->kind, VALUE_ARRAY);
    EXPECT_EQ(Array_GetRef(v->pRefArray), 1);
    EXPECT_EQ(Array_GetOwner(v->pRefArray), 3);
    ASSERT_EQ(Array_GetLength(v->pRefArray), 6);
    for (int i = 0; i < 5; ++i) {
        RValue* r = ARRAY_RVAL_RValue(v, i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, VALUE_REAL);
        EXPECT_EQ(r->val, 0.0);
    }
    EXPECT_EQ(ARRAY_RVAL_RValue(v, 5)->val, 9.0);
    EXPECT_EQ(ARRAY_RVAL_RValue(v, 6), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(v, -1), nullptr);
}

TEST_F(ScriptArrayTest, NegativeWrites) {
    RValue* v = ArraySlot({1, 2}, 0);
    EXPECT_EQ(ARRAY_LVAL_RValue(v, -1), nullptr);
    EXPECT_EQ(Array_GetLength(v->pRefArray), 2);

    RValue x = Num(5);
    SET_RValue_Array(v, &x, nullptr, -1);
    ExpectReport(-1, 0, 2, -1);
    EXPECT_EQ(Array_GetLength(v->pRefArray), 2);
}

TEST_F(ScriptArrayTest, SharedArrayIsCopiedOnFirstWriteUnderAnotherOwner) {
    RValue* a = ArraySlot({1, 2}, 10);
    RefDynamicArrayOfRValue* original = a->pRefArray;
    RValue* b = Slot();
    COPY_RValue(b, a); // stored in a second owner: nothing copied yet
    EXPECT_EQ(b->pRefArray, original);
    EXPECT_EQ(Array_GetRef(original), 2);

    g_CurrentArrayOwner = 20;
    *ARRAY_LVAL_RValue(b, 0) = Num(7);
    Collect(b->pRefArray);
    ASSERT_NE(b->pRefArray, original);
    EXPECT_EQ(Array_GetOwner(b->pRefArray), 20);
    EXPECT_EQ(Array_GetRef(b->pRefArray), 1);
    EXPECT_EQ(Array_GetRef(original), 1);
    EXPECT_EQ(ARRAY_RVAL_RValue(b, 0)->val, 7.0);
    EXPECT_EQ(ARRAY_RVAL_RValue(b, 1)->val, 2.0);
    EXPECT_EQ(ARRAY_RVAL_RValue(a, 0)->val, 1.0);

    // The copy is private now: further writes land in it.
    RefDynamicArrayOfRValue* copy = b->pRefArray;
    *ARRAY_LVAL_RValue(b, 1) = Num(8);
    EXPECT_EQ(b->pRefArray, copy);
}

TEST_F(ScriptArrayTest, WhenNotToCopy) {
    // Count 1 under another owner: compiled code writes in place.
    RValue* a = ArraySlot({1}, 10);
    RefDynamicArrayOfRValue* original = a->pRefArray;
    g_CurrentArrayOwner = 20;
    *ARRAY_LVAL_RValue(a, 0) = Num(2);
    EXPECT_EQ(a->pRefArray, original);

    // Shared, but copy-on-write is off.
    RValue* b = Slot();
    COPY_RValue(b, a);
    g_fCopyOnWriteEnabled = false;
    *ARRAY_LVAL_RValue(b, 0) = Num(3);
    EXPECT_EQ(b->pRefArray, original);
    EXPECT_EQ(ARRAY_RVAL_RValue(a, 0)->val, 3.0);

    // Shared under the same owner.
    g_fCopyOnWriteEnabled = true;
    g_CurrentArrayOwner = 10;
    RValue x = Num(4);
    SET_RValue(b, &x, nullptr, 0);
    EXPECT_EQ(b->pRefArray, original);
}

TEST_F(ScriptArrayTest, SetRValueCopiesSharedArray) {
    RValue* a = ArraySlot({1, 2}, 10);
    RValue* b = Slot();
    COPY_RValue(b, a);
    g_CurrentArrayOwner = 20;
    RValue x = Num(5);
    SET_RValue(b, &x, nullptr, 3);
    Collect(b->pRefArray);
    ASSERT_NE(b->pRefArray, a->pRefArray);
    EXPECT_EQ(Array_GetLength(b->pRefArray), 4);
    EXPECT_EQ(Array_GetLength(a->pRefArray), 2);
    EXPECT_EQ(Array_GetRef(a->pRefArray), 1);
}

TEST_F(ScriptArrayTest, SetRValueMakesArraysAndWholeValues) {
    g_CurrentArrayOwner = 4;
    RValue* t = Slot();
    OvSetString(t, "was a string");
    RValue x = Num(1);
    SET_RValue(t, &x, nullptr, 2);
    Collect(t->pRefArray);
    ASSERT_EQ(t->kind, VALUE_ARRAY);
    EXPECT_EQ(Array_GetOwner(t->pRefArray), 4);
    EXPECT_EQ(Array_GetLength(t->pRefArray), 3);

    // Whole value: the target shares the source array, which gets an owner.
    RValue* src = ArraySlot({5}, 0);
    SET_RValue(t, src, nullptr, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(t->pRefArray, src->pRefArray);
    EXPECT_EQ(Array_GetRef(src->pRefArray), 2);
    EXPECT_EQ(Array_GetOwner(src->pRefArray), 4);
}

TEST_F(ScriptArrayTest, GetRValueReadsAndReportsOutOfRange) {
    RValue* v = ArraySlot({1, 2, 3}, 1);
    RValue* result = Slot();
    OvSetString(result, "old");
    EXPECT_FALSE(GET_RValue(result, v, nullptr, 3, false, false));
    EXPECT_EQ(result->kind, VALUE_REAL);
    EXPECT_EQ(result->val, 0.0);
    ExpectReport(3, 0, 3, -1);

    EXPECT_TRUE(GET_RValue(result, v, nullptr, 2, false, false));
    EXPECT_EQ(result->val, 3.0);

    EXPECT_TRUE(GET_RValue(result, v, nullptr, ARRAY_INDEX_NO_INDEX, false, false));
    EXPECT_EQ(result->pRefArray, v->pRefArray);
    EXPECT_EQ(Array_GetRef(v->pRefArray), 2);
}

TEST_F(ScriptArrayTest, GetRValuePrepareReadiesNestedElement) {
    g_CurrentArrayOwner = 2;
    RValue* v = Slot(Num(0));
    RValue* result = Slot();
    // Prepare on a non-array makes it an array; growth needs partOfSet.
    EXPECT_TRUE(GET_RValue(result, v, nullptr, 1, true, true));
    Collect(v->pRefArray);
    ASSERT_EQ(v->kind, VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(v->pRefArray), 2);
    ASSERT_EQ(result->kind, VALUE_PTR);
    RValue* element = static_cast<RValue*>(result->ptr);
    EXPECT_EQ(element, Array_GetEntry(v->pRefArray, 1));
    ASSERT_EQ(element->kind, VALUE_ARRAY);
    Collect(element->pRefArray);
    EXPECT_EQ(g_pArraySetContainer, v->pRefArray);

    EXPECT_FALSE(GET_RValue(result, v, nullptr, 5, true, false));
    ExpectReport(5, 0, 2, -1);
}

TEST_F(ScriptArrayTest, PreparedGrowthNeverLengthensAnotherOwnersArray) {
    RValue* a = ArraySlot({1}, 10);
    RValue* b = Slot();
    COPY_RValue(b, a);
    g_CurrentArrayOwner = 20;
    RValue* result = Slot();
    EXPECT_TRUE(GET_RValue(result, b, nullptr, 4, true, true));
    Collect(b->pRefArray);
    if (result->kind == VALUE_PTR) Collect(static_cast<RValue*>(result->ptr)->pRefArray);
    EXPECT_NE(b->pRefArray, a->pRefArray);
    EXPECT_EQ(Array_GetLength(b->pRefArray), 5);
    EXPECT_EQ(Array_GetLength(a->pRefArray), 1);
}

TEST_F(ScriptArrayTest, IndexingNonArrayReports) {
    RValue* v = Slot(Num(3));
    RValue* result = Slot();
    EXPECT_TRUE(GET_RValue(result, v, nullptr, 0, false, false));
    EXPECT_STREQ(Error_LastMessage(), "trying to index a variable which is not an array");
    EXPECT_EQ(result->val, 3.0);

    RValue* unset = Slot();
    EXPECT_EQ(ARRAY_RVAL_RValue(unset, 0), nullptr);
    EXPECT_STREQ(Error_LastMessage(), "ARRAY argument is unset");
}

TEST_F(ScriptArrayTest, ImmutableArrayReportsAndWriteGoesOn) {
    RValue* v = ArraySlot({1}, 0);
    v->pRefArray->m_arrayFlags |= RefDynamicArrayOfRValue::kFlagImmutable;
    g_fErrorsThrow = true;
    try {
        ARRAY_LVAL_RValue(v, 0);
        FAIL() << "expected a script error";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "Unable to write to immutable array");
    }
    g_fErrorsThrow = false;
    RValue x = Num(6);
    SET_RValue_Array(v, &x, nullptr, 0);
    EXPECT_STREQ(Error_LastMessage(), "Unable to write to immutable array");
    EXPECT_EQ(ARRAY_RVAL_RValue(v, 0)->val, 6.0);
}

// An element copied into a later index of its own array, whose block moves as
// it grows: the stored value is the element's, not freed memory.
TEST_F(ScriptArrayTest, GrowingWithOwnElementAsSource) {
    RValue* v = ArraySlot({0}, 0);
    RValue* first = Array_GetEntry(v->pRefArray, 0);
    OvSetString(first, "moving");
    for (int index : {1, 1000, 100000}) {
        SET_RValue_Array(v, Array_GetEntry(v->pRefArray, 0), nullptr, index);
        RValue* e = ARRAY_RVAL_RValue(v, index);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->kind, VALUE_STRING);
        EXPECT_STREQ(e->pRefString->get(), "moving");
    }
    EXPECT_EQ(Array_GetEntry(v->pRefArray, 0)->pRefString->m_refCount.load(), 4);
}

// --- property objects ---------------------------------------------------------

struct PropertyCall {
    CInstance* self = nullptr;
    int argc = -1;
    RValue args[2] = {};
    int calls = 0;
};
PropertyCall g_call;

void Getter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_call.self = self;
    EXPECT_EQ(self, other);
    g_call.argc = argc;
    g_call.args[0] = args[0];
    ++g_call.calls;
    result = Num(42);
}

void Setter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_call.self = self;
    g_call.argc = argc;
    g_call.args[0] = args[0];
    g_call.args[1] = args[1];
    ++g_call.calls;
    result = Num(-1);
}

TEST_F(ScriptArrayTest, PropertyRunsGetterAndSetter) {
    OvObjectBase owner(0, VALUE_UNSET);
    RValue* prop = Slot();
    RValue* setterSlot = RValue_AssignProperty(prop, &owner, Getter, Setter);
    ASSERT_EQ(prop->kind, VALUE_OBJECT);
    OvObjectBase* obj = prop->pObj;
    EXPECT_EQ(obj->m_kind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(obj->m_pClassName, "Property");
    EXPECT_EQ(setterSlot, &obj->m_pSlotValues[2]);

    g_call = {};
    RValue* result = Slot();
    GET_RValue_Property(result, prop, nullptr, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(result->val, 42.0);
    EXPECT_EQ(g_call.self, reinterpret_cast<CInstance*>(&owner));
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.args[0].kind, VALUE_INT64);
    EXPECT_EQ(g_call.args[0].v64, -2147483648ll);

    g_call = {};
    RValue x = Num(5);
    SET_RValue(prop, &x, nullptr, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.args[0].val, 5.0);
    EXPECT_EQ(g_call.args[1].kind, VALUE_INT64);
    EXPECT_EQ(prop->pObj, obj) << "the property stays in place";
    OvObjectBase::Free(obj, false);
    prop->kind = VALUE_UNDEFINED;
}

TEST_F(ScriptArrayTest, PropertyErrors) {
    OvObjectBase self(0, VALUE_UNSET);
    RValue* prop = Slot();
    RValue_AssignProperty(prop, nullptr, nullptr, Setter);
    OvObjectBase* obj = prop->pObj;
    RValue* result = Slot();
    RValue x = Num(1);
    struct Case {
        const char* what;
        OvObjectBase* self;
        bool set;
        const char* message;
    } cases[] = {
        {"null self, bound to none", nullptr, true, "Dynamically bound property called with NULL self"},
        {"missing getter", &self, false, "Unable to get property"},
    };
    g_fErrorsThrow = true;
    for (const Case& c : cases) {
        try {
            if (c.set)
                SET_RValue_Property(prop, &x, c.self, ARRAY_INDEX_NO_INDEX);
            else
                GET_RValue_Property(result, prop, c.self, ARRAY_INDEX_NO_INDEX);
            ADD_FAILURE() << c.what;
        } catch (const OvFRLException& e) {
            EXPECT_STREQ(e.Message(), c.message) << c.what;
        }
    }
    // Bound to the given self, the setter runs.
    g_call = {};
    SET_RValue_Property(prop, &x, &self, 0);
    EXPECT_EQ(g_call.self, reinterpret_cast<CInstance*>(&self));
    OvObjectBase::Free(obj, false);
    prop->kind = VALUE_UNDEFINED;
}

// --- collector operations -----------------------------------------------------

TEST_F(ScriptArrayTest, ThreadFreeHandsCountedElementsToMainThread) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    Array_SetLength(a, 3);
    OvSetString(Array_GetEntry(a, 0), "deferred");
    RefDynamicArrayOfRValue* inner = ARRAY_RefAlloc();
    Array_GetEntry(a, 1)->kind = VALUE_ARRAY;
    Array_GetEntry(a, 1)->pRefArray = inner;
    *Array_GetEntry(a, 2) = Num(3);
    RValue* block = Array_GetEntry(a, 0);

    GCContext ctx{};
    // As the sweep does: the slot goes first, then the thread's part.
    g_slotObjects.freeSlot(a->m_slot);
    a->m_slot = -1;
    a->ThreadFree(false, &ctx);
    EXPECT_EQ(Array_GetLength(a), 0);
    ASSERT_EQ(ctx.m_releaseCount, 2);
    EXPECT_EQ(ctx.m_ppRelease[0], block);
    EXPECT_EQ(ctx.m_ppRelease[1], block + 1);
    EXPECT_EQ(ctx.m_pReturnFlags[0], 0);
    ASSERT_EQ(ctx.m_arrayCount, 1);
    EXPECT_EQ(ctx.m_ppArrays[0], a);
    EXPECT_EQ(block[2].kind, VALUE_UNDEFINED);

    // The main thread's part: release, then the thread deletes the array.
    for (int i = 0; i < ctx.m_releaseCount; ++i)
        FREE_RValue(ctx.m_ppRelease[i]);
    EXPECT_EQ(Array_GetRef(inner), 0);
    delete a;
    OvObjectBase::Free(inner, false);
    MemoryManager::Free(ctx.m_ppRelease);
    MemoryManager::Free(ctx.m_pReturnFlags);
    MemoryManager::Free(ctx.m_ppArrays);
}

} // namespace
