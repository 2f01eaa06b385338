// The collector builtins against a real collector world.
#include "engine/builtins/gc_builtins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/script/value/ov_rvalue.h"
#include "tests/script/gc_fixture.h"

namespace {

class GCBuiltinsTest : public gcfixture::CollectorTest {
protected:
    using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

    static OvRValue Call(Builtin fn, std::initializer_list<RValue> args = {}) {
        RValue argv[2] = {};
        int argc = 0;
        for (const RValue& a : args)
            argv[argc++] = a;
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        fn(result, nullptr, nullptr, argc, argv);
        return result;
    }
    static RValue Real(double x) {
        RValue v{};
        v.val = x;
        v.kind = VALUE_REAL;
        return v;
    }
    static RValue Int64(int64_t n) {
        RValue v{};
        v.v64 = n;
        v.kind = VALUE_INT64;
        return v;
    }
    static double Member(OvObjectBase* obj, const char* name) {
        RValue* v = obj->FindValue(name);
        EXPECT_NE(v, nullptr) << name;
        if (v == nullptr) return -1;
        EXPECT_EQ(v->kind, VALUE_REAL) << name;
        return v->val;
    }
};

TEST_F(GCBuiltinsTest, CollectRunsOneStepEvenWhileSwitchedOff) {
    Call(F_GCEnable, {Real(0)});
    EXPECT_FALSE(g_fDoGC);
    EXPECT_EQ(Call(F_GCIsEnabled).val, 0.0);

    OvObjectBase* garbage = Struct(1);
    int slot = garbage->m_slot;
    int frame = g_GCframe;
    DoGenerationalGC(-1);
    EXPECT_EQ(g_GCframe, frame) << "switched off: no step";
    EXPECT_TRUE(Alive(garbage, slot));

    OvRValue r = Call(F_GCCollect);
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
    EXPECT_EQ(g_GenToCollect, 3);
    DoGenerationalGC(-1);
    EXPECT_TRUE(g_fDidGC);
    EXPECT_EQ(g_GCframe, frame + 1);
    EXPECT_EQ(g_LastGenCollected, 3);
    EXPECT_FALSE(Alive(garbage, slot));

    DoGenerationalGC(-1);
    EXPECT_EQ(g_GCframe, frame + 1) << "the request was for one step";

    Call(F_GCEnable, {Real(1)});
    EXPECT_TRUE(g_fDoGC);
    OvRValue on = Call(F_GCIsEnabled);
    EXPECT_EQ(on.kind, VALUE_REAL);
    EXPECT_EQ(on.val, 1.0);
}

TEST_F(GCBuiltinsTest, TargetFrameTimeStoresNonNegativeInt64) {
    const std::pair<RValue, int64_t> cases[] = {
        {Real(-5), 0},
        {Real(250), 250},
        {Real(0), 0},
        {Int64(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max()},
        {Int64(std::numeric_limits<int64_t>::min()), 0},
        {Real(1e300), 0}, // no int64 value: read as -2^63, stored as 0
    };
    for (const auto& [arg, expected] : cases) {
        Call(F_GCTargetFrameTime, {arg});
        OvRValue got = Call(F_GCGetTargetFrameTime, {Real(123)});
        EXPECT_EQ(got.kind, VALUE_INT64);
        EXPECT_EQ(got.v64, expected);
        EXPECT_EQ(g_GC_opt_targetframeexectime, expected);
    }
}

TEST_F(GCBuiltinsTest, StatsDescribeTheLastCollectionAndTheLiveObjects) {
    for (int i = 0; i < 20; ++i)
        Struct(i); // garbage
    auto* keep = ArrayIn(global_, "keep", 5);
    for (int i = 0; i < 5; ++i)
        SetElement(keep, i, Struct(100 + i));
    Call(F_GCCollect);
    DoGenerationalGC(-1);
    ASSERT_TRUE(g_fDidGC);

    int live = g_slotObjects.m_count;
    OvRValue stats = Call(F_GCGetStats);
    ASSERT_EQ(stats.kind, VALUE_OBJECT);
    OvObjectBase* s = stats.pObj;
    EXPECT_STREQ(s->m_pClassName, "Object");
    const CGCGeneration& record = g_GCGens[3];
    EXPECT_EQ(Member(s, "objects_touched"), static_cast<double>(record.m_touched));
    EXPECT_EQ(Member(s, "objects_collected"), static_cast<double>(record.m_freed));
    EXPECT_GE(Member(s, "objects_collected"), 20.0);
    EXPECT_EQ(Member(s, "traversal_time"), static_cast<double>(record.m_traversalTime));
    EXPECT_EQ(Member(s, "collection_time"), static_cast<double>(g_GCThreadExecutionTime.load()));
    EXPECT_EQ(Member(s, "gc_frame"), static_cast<double>(g_GCframe));
    EXPECT_EQ(Member(s, "generation_collected"), 3.0);
    EXPECT_EQ(Member(s, "num_generations"), 5.0);

    RValue* perGen = s->FindValue("num_objects_in_generation");
    ASSERT_NE(perGen, nullptr);
    ASSERT_EQ(perGen->kind, VALUE_ARRAY);
    ASSERT_EQ(perGen->pRefArray->length, 5);
    EXPECT_EQ(perGen->pRefArray->m_refCount, 1) << "held by the struct alone";
    double total = 0;
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(perGen->pRefArray->m_Array[g].kind, VALUE_REAL);
        total += perGen->pRefArray->m_Array[g].val;
    }
    EXPECT_EQ(total, static_cast<double>(live)) << "counted before the stats struct was made";

    // A frame without a collection step: the last collection's figures are
    // gone, its frame and generation stay.
    g_fDoGC = false;
    DoGenerationalGC(-1);
    ASSERT_FALSE(g_fDidGC);
    OvRValue quiet = Call(F_GCGetStats);
    EXPECT_EQ(Member(quiet.pObj, "objects_touched"), 0.0);
    EXPECT_EQ(Member(quiet.pObj, "objects_collected"), 0.0);
    EXPECT_EQ(Member(quiet.pObj, "traversal_time"), 0.0);
    EXPECT_EQ(Member(quiet.pObj, "gc_frame"), static_cast<double>(g_GCframe));
    EXPECT_EQ(Member(quiet.pObj, "generation_collected"), 3.0);
}

} // namespace
