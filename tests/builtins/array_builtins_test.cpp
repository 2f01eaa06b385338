// The array builtins: the iteration rule, the functional builtins with a
// native callback, construction, copy and resize rules, editing, sorting,
// distinct values and the size checks made before allocating.
#include "engine/builtins/array_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/object/object_model.h"
#include "engine/script/value/value_compare.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Bool;
using testvalues::Make;
using testvalues::Num;
using valuebuiltins::ValueBuiltinTest;
using V = std::vector<double>;

// The calls the callback saw and what it answers.
std::vector<std::vector<double>> g_calls;
double g_answerFrom = 1e300; // answer true for elements >= this

void Recorder(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<double> call;
    for (int i = 0; i < argc; ++i)
        call.push_back(args[i].val);
    g_calls.push_back(call);
    result = Bool(argc >= 1 && args[0].val >= g_answerFrom);
}
void Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_calls.push_back({args[0].val, args[1].val, args[2].val});
    result = Num(args[0].val + args[1].val);
    (void)argc;
}
void Square(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = Num(args[0].val * args[0].val);
}
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = Num(args[1].val - args[0].val);
}
// Cuts the array held in the global "victim" to one element and answers
// g_shrinkerAnswer.
RValue* g_victim = nullptr;
bool g_shrinkerAnswer = false;
void Shrinker(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (g_victim != nullptr && g_victim->pRefArray->length > 0) Array_SetLength(g_victim->pRefArray, 1);
    result = Bool(g_shrinkerAnswer);
}

class ArrayBuiltinsTest : public ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        g_calls.clear();
        g_answerFrom = 1e300;
    }
    RValue Fn(OvBuiltinFn routine) {
        RValue v = Make(VALUE_OBJECT);
        v.pObj = JS_SetupFunction(routine, 2, false);
        Keep(v);
        return v;
    }
    static std::vector<double> FirstArgs() {
        std::vector<double> out;
        for (auto& c : g_calls)
            out.push_back(c.size() > 1 ? c[1] : c[0]);
        return out;
    }
};

TEST_F(ArrayBuiltinsTest, IterationRule) {
    struct Case {
        double offset, length;
        int start, count, step;
    } cases[] = {
        {0, 3, 0, 3, 1},   {100, 3, 2, 1, 1}, {-1, -3, 2, 3, -1}, {0, -1, 0, 1, -1},
        {-10, 2, 0, 2, 1}, {1, 100, 1, 2, 1}, {2.7, 1, 2, 1, 1},  {1, -100, 1, 2, -1},
    };
    for (const Case& c : cases) {
        RValue args[3] = {Num(0), Num(c.offset), Num(c.length)};
        ArrayVisit v = computeIterationValues(3, args, 1, 3);
        EXPECT_EQ(v.start, c.start) << c.offset << "," << c.length;
        EXPECT_EQ(v.count, c.count) << c.offset << "," << c.length;
        if (c.count > 0) {
            EXPECT_EQ(v.step, c.step) << c.offset << "," << c.length;
        }
    }
    RValue none[1] = {Num(0)};
    EXPECT_EQ(computeIterationValues(1, none, 1, 0).count, 0) << "an empty array visits nothing";
}

TEST_F(ArrayBuiltinsTest, FunctionalVisitsAndResults) {
    RValue a = Numbers({10, 20, 30});
    RValue rec = Fn(Recorder);

    EXPECT_EQ(Call(F_ArrayFindIndex, {a, rec, Num(100)}).val, -1);
    EXPECT_EQ(FirstArgs(), (V{2})) << "offset past the end starts at the last element";
    g_calls.clear();
    Call(F_ArrayFindIndex, {a, rec, Num(-1), Num(-3)});
    EXPECT_EQ(FirstArgs(), (V{2, 1, 0}));

    g_calls.clear();
    RValue empty = Numbers({});
    OvRValue any = Call(F_ArrayAny, {empty, rec});
    OvRValue all = Call(F_ArrayAll, {empty, rec});
    EXPECT_EQ(any.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(any.val, 0);
    EXPECT_EQ(all.val, 1);
    EXPECT_TRUE(g_calls.empty());

    g_answerFrom = 20;
    EXPECT_EQ(Call(F_ArrayFindIndex, {a, rec}).val, 1);
    EXPECT_EQ(Call(F_ArrayAny, {a, rec}).val, 1);
    EXPECT_EQ(Call(F_ArrayAll, {a, rec}).val, 0);
    OvRValue kept = Call(F_ArrayFilter, {a, rec});
    Keep(kept);
    EXPECT_EQ(Elements(kept), (V{20, 30}));
    OvRValue whileFalse = Call(F_ArrayCopyWhile, {a, rec});
    Keep(whileFalse);
    EXPECT_EQ(Elements(whileFalse), (V{})) << "stops at the first false";
    OvRValue mapped = Call(F_ArrayMap, {a, Fn(Square), Num(-1), Num(-2)});
    Keep(mapped);
    EXPECT_EQ(Elements(mapped), (V{900, 400}));

    RValue b = Numbers({1, 25, 2, 40});
    EXPECT_EQ(Call(F_ArrayFilterExt, {b, rec}).val, 2);
    EXPECT_EQ(Elements(b), (V{25, 40, 2, 40})) << "kept written from the start, length kept";
    EXPECT_EQ(Call(F_ArrayMapExt, {b, Fn(Square), Num(2)}).val, 2);
    EXPECT_EQ(Elements(b), (V{25, 40, 4, 1600}));
}

TEST_F(ArrayBuiltinsTest, ReduceAndCreateExt) {
    RValue add = Fn(Add);
    EXPECT_EQ(Call(F_ArrayReduce, {Numbers({1, 2, 3}), add}).val, 6);
    EXPECT_EQ(g_calls, (std::vector<V>{{1, 2, 1}, {3, 3, 2}}));
    EXPECT_EQ(Call(F_ArrayReduce, {Numbers({}), add, Num(10)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_ArrayReduce, {Numbers({4}), add}).val, 4) << "one element, no call";
    EXPECT_EQ(Call(F_ArrayReduce, {Numbers({1, 2}), add, Num(10)}).val, 13);

    g_calls.clear();
    OvRValue made = Call(F_ArrayCreateExt, {Num(3), Fn(Recorder)});
    Keep(made);
    EXPECT_EQ(FirstArgs(), (V{2, 1, 0}));
    EXPECT_EQ(made.pRefArray->length, 3);
}

TEST_F(ArrayBuiltinsTest, CallbackThatShrinksTheArrayEndsTheVisit) {
    RValue a = Numbers({1, 2, 3, 4, 5}); // global "a0"
    RValue b = Numbers({7, 8, 9});       // global "a1"
    g_victim = global_->FindValue("a0");
    ASSERT_NE(g_victim, nullptr);
    g_shrinkerAnswer = false;
    Call(F_ArrayForEach, {a, Fn(Shrinker)});
    EXPECT_EQ(a.pRefArray->length, 1);

    // The filter keeps what it visited before the cut, and its result has
    // the length of what it kept, not of the visit it planned.
    g_victim = global_->FindValue("a1");
    ASSERT_NE(g_victim, nullptr);
    ASSERT_EQ(g_victim->pRefArray, b.pRefArray);
    g_shrinkerAnswer = true;
    OvRValue filtered = Call(F_ArrayFilter, {b, Fn(Shrinker)});
    Keep(filtered);
    g_victim = nullptr;
    g_shrinkerAnswer = false;
    EXPECT_EQ(Elements(filtered), (V{7}));
}

TEST_F(ArrayBuiltinsTest, CreateCopyAndResizeRules) {
    OvRValue zeros = Call(F_ArrayCreate, {Num(3)});
    Keep(zeros);
    EXPECT_EQ(Elements(zeros), (V{0, 0, 0}));
    RValue text = Text("x");
    OvRValue shared = Call(F_ArrayCreate, {Num(3), text});
    Keep(shared);
    EXPECT_EQ(shared.pRefArray->m_Array[0].pRefString, text.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 4) << "one record, counted per element";
    FREE_RValue(&text);
    OvRValue none = Call(F_ArrayCreate, {Num(-2)});
    Keep(none);
    EXPECT_EQ(none.pRefArray->length, 0);

    RValue a = Numbers({1, 2, 3});
    Call(F_ArrayCopy, {a, Num(1), a, Num(0), Num(3)});
    EXPECT_EQ(Elements(a), (V{1, 1, 2, 3})) << "overlapping copy within one array";
    RValue dest = Numbers({9});
    Call(F_ArrayCopy, {dest, Num(2), Numbers({5, 6}), Num(1), Num(4)});
    EXPECT_EQ(Elements(dest), (V{9, 0, 6})) << "missing source elements are skipped";
    Call(F_ArrayCopy, {dest, Num(0), Numbers({7}), Num(0), Num(0)});
    EXPECT_EQ(Elements(dest), (V{9, 0, 6}));

    RValue r = Numbers({1});
    Call(F_ArrayResize, {r, Num(3)});
    EXPECT_EQ(Elements(r), (V{1, 0, 0}));
    Call(F_ArrayResize, {r, Num(-4)});
    EXPECT_EQ(Elements(r), (V{})) << "a negative size empties";
}

// Lengths from scripts are refused before any block is asked for.
TEST_F(ArrayBuiltinsTest, HugeSizesAreRefusedBeforeAllocating) {
    RValue a = Numbers({1});
    std::string limit = " is too large (limit " + std::to_string(kArrayMaxLength) + ")";
    EXPECT_EQ(Error(F_ArrayCreate, {Num(2e9)}), "array_create :: array size 2000000000" + limit);
    EXPECT_EQ(Error(F_ArrayResize, {a, Num(2147483647)}), "array_resize :: array size 2147483647" + limit);
    EXPECT_EQ(Error(F_ArraySet, {a, Num(2e9), Num(1)}), "array_set :: array size 2000000001" + limit);
    EXPECT_EQ(Error(F_ArrayInsert, {a, Num(2147483646), Num(1), Num(2)}),
              "array_insert :: array size 2147483648" + limit);
    EXPECT_EQ(Error(F_ArrayCopy, {a, Num(2147483000), Numbers({1, 2}), Num(0), Num(2)}),
              "array_copy :: array size 2147483002" + limit);
    EXPECT_EQ(Elements(a), (V{1}));
}

TEST_F(ArrayBuiltinsTest, EditingAndErrors) {
    RValue a = Numbers({1, 2});
    Call(F_ArrayInsert, {a, Num(5), Num(9)});
    EXPECT_EQ(Elements(a), (V{1, 2, 0, 0, 0, 9}));
    RValue b = Numbers({1, 2, 3});
    Call(F_ArrayInsert, {b, Num(1), Num(7), Num(8)});
    EXPECT_EQ(Elements(b), (V{1, 7, 8, 2, 3}));
    Call(F_ArrayDelete, {b, Num(1), Num(10)});
    EXPECT_EQ(Elements(b), (V{1}));
    RValue c = Numbers({1, 2, 3});
    Call(F_ArrayDelete, {c, Num(3), Num(1)});
    EXPECT_EQ(Elements(c), (V{1, 2, 3}));
    Call(F_ArrayPush, {c, Num(4), Num(5)});
    EXPECT_EQ(Elements(c), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(Call(F_ArrayPop, {c}).val, 5);
    EXPECT_EQ(Call(F_ArrayPop, {Numbers({})}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_ArrayFirst, {c}).val, 1);
    EXPECT_EQ(Call(F_ArrayLast, {c}).val, 4);

    struct Err {
        valuebuiltins::Builtin fn;
        std::vector<RValue> args;
        const char* text;
    };
    RValue three = Numbers({1, 2, 3});
    Err errors[] = {
        {F_ArrayDelete, {three, Num(4), Num(1)}, "array_delete :: index is not within the array bounds"},
        {F_ArrayDelete, {three, Num(-1), Num(1)}, "array_delete :: base index cannot be negative"},
        {F_ArrayDelete, {three, Num(0), Num(-1)}, "array_delete :: count delete cannot be negative"},
        {F_ArrayInsert, {Num(1), Num(-1), Num(1)}, "array_insert :: base index cannot be negative"},
        {F_ArrayPush, {Num(1), Num(1)}, "array_push :: argument 0 is not an array"},
        {F_ArrayCopy, {three, Num(0)}, "array_copy :: takes 5 arguments"},
        {F_ArrayGet, {three, Num(3)}, "array_get :: Index [3] out of range [3]"},
        {F_ArraySet, {three, Num(-1), Num(1)}, "array_set :: variable Index [-1] out of range [3]"},
        {F_ArraySet, {Num(1), Num(0), Num(1)}, "array_set :: argument 0 is not an array"},
        {F_ArrayFindIndex,
         {three, Text("f")},
         "array_find_index :: argument 1 is neither a method or a function"},
        {F_ArrayConcat, {three}, "array_concat :: needs at least 2 arguments to operate on"},
        {F_ArrayUnion, {three, Num(2)}, "array_union :: argument 1 is not an array"},
    };
    for (Err& e : errors) {
        std::string got = testvalues::ErrorOf([&] {
            OvRValue r;
            r.kind = VALUE_UNDEFINED;
            e.fn(r, nullptr, nullptr, (int)e.args.size(), e.args.data());
        });
        EXPECT_EQ(got, e.text);
    }
    EXPECT_EQ(Elements(three), (V{1, 2, 3}));

    three.pRefArray->m_arrayFlags |= RefDynamicArrayOfRValue::kFlagImmutable;
    EXPECT_EQ(Error(F_ArrayResize, {three, Num(1)}), "Unable to resize an immutable array");
    EXPECT_EQ(Error(F_ArraySort, {three, Bool(true)}), "Unable to resize an immutable array");
}

TEST_F(ArrayBuiltinsTest, SortEqualityAndSets) {
    RValue a = Numbers({3, 1, 2, 5, 4});
    Call(F_ArraySort, {a, Bool(true)});
    EXPECT_EQ(Elements(a), (V{1, 2, 3, 4, 5}));
    Call(F_ArraySort, {a, Bool(false)});
    EXPECT_EQ(Elements(a), (V{5, 4, 3, 2, 1}));
    Call(F_ArraySort, {a, Bool(true)});
    Call(F_ArraySort, {a, Fn(Descending)});
    EXPECT_EQ(Elements(a), (V{5, 4, 3, 2, 1}));

    RValue inner1 = Numbers({2}), inner2 = Numbers({2});
    RValue x = Numbers({1, 0}), y = Numbers({1, 0});
    SET_RValue_Array(&x, &inner1, nullptr, 1);
    SET_RValue_Array(&y, &inner2, nullptr, 1);
    EXPECT_EQ(Call(F_ArrayEquals, {x, y}).val, 1);
    EXPECT_EQ(Call(F_ArrayEquals, {Numbers({1}), Numbers({1.000001})}).val, 1);
    EXPECT_EQ(Call(F_ArrayEquals, {Numbers({1}), Numbers({1, 2})}).val, 0);

    OvRValue unique = Call(F_ArrayUnique, {Numbers({3, 1, 3, 2})});
    Keep(unique);
    EXPECT_EQ(Elements(unique), (V{1, 2, 3}));
    RValue u = Numbers({3, 1, 3, 2, 9});
    EXPECT_EQ(Call(F_ArrayUniqueExt, {u, Num(0), Num(4)}).val, 3);
    EXPECT_EQ(Elements(u), (V{1, 2, 3, 2, 9}));
    OvRValue uni = Call(F_ArrayUnion, {Numbers({2, 1}), Numbers({3, 1})});
    Keep(uni);
    EXPECT_EQ(Elements(uni), (V{1, 2, 3}));
    OvRValue inter = Call(F_ArrayIntersection, {Numbers({1, 1, 2}), Numbers({1, 3})});
    Keep(inter);
    EXPECT_EQ(Elements(inter), (V{1}));
    OvRValue cat = Call(F_ArrayConcat, {Numbers({1}), Numbers({}), Numbers({2, 3})});
    Keep(cat);
    EXPECT_EQ(Elements(cat), (V{1, 2, 3}));

    OvRValue r1 = Call(F_ArrayReverse, {Numbers({1, 2, 3}), Num(0), Num(-1)});
    Keep(r1);
    EXPECT_EQ(Elements(r1), (V{1}));
    OvRValue r2 = Call(F_ArrayReverse, {Numbers({1, 2, 3}), Num(-1), Num(-3)});
    Keep(r2);
    EXPECT_EQ(Elements(r2), (V{1, 2, 3}));
    RValue rev = Numbers({1, 2, 3, 4});
    EXPECT_EQ(Call(F_ArrayReverseExt, {rev, Num(1)}).val, 3);
    EXPECT_EQ(Elements(rev), (V{1, 4, 3, 2}));
}

TEST_F(ArrayBuiltinsTest, ElementAccessForms) {
    RValue a = Numbers({1, 2, 3});
    EXPECT_EQ(Call(F_ArrayLength, {a}).val, 3);
    EXPECT_EQ(Call(F_ArrayLength, {Num(3)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call(F_ArrayGet, {a, Num(1)}).val, 2);
    RValue ptr = Make(VALUE_PTR);
    ptr.ptr = &a;
    EXPECT_EQ(Call(F_ArrayGet, {ptr, Num(2)}).val, 3) << "a pointer to the value holding the array";
    EXPECT_EQ(Call(F_ArraySetPre, {a, Num(0), Num(7)}).val, 7);
    EXPECT_EQ(Call(F_ArraySetPost, {a, Num(0), Num(8)}).val, 7);
    EXPECT_EQ(Elements(a), (V{8, 2, 3}));

    RValue grid = Numbers({});
    Call(F_ArraySet2D, {grid, Num(1), Num(2), Num(5)});
    EXPECT_EQ(grid.pRefArray->length, 2);
    EXPECT_EQ(Call(F_ArrayGet2D, {grid, Num(1), Num(2)}).val, 5);
    EXPECT_EQ(Call(F_ArrayLength2D, {grid, Num(1)}).val, 3);
    EXPECT_EQ(Call(F_ArrayHeight2D, {grid}).val, 2);
    EXPECT_EQ(Call(F_ArraySet2DPost, {grid, Num(1), Num(2), Num(6)}).val, 5);
    EXPECT_EQ(Call(F_ArraySet2DPre, {grid, Num(1), Num(0), Num(4)}).val, 4);
    EXPECT_EQ(Call(F_ArrayGet2D, {grid, Num(1), Num(2)}).val, 6);
    EXPECT_EQ(Error(F_ArrayGet2D, {grid, Num(1), Num(9)}),
              "array_get_2d :: variable Index [9] out of range [3]");
}

// Compiled code reads into a value that may still hold a string: the direct
// array_get releases it whether or not there is an array to read.
TEST_F(ArrayBuiltinsTest, DirectGetReleasesTheOldResult) {
    RValue a = Numbers({4, 5});
    RValue notArray = Num(1);
    for (RValue* from : {&a, &notArray}) {
        OvRValue result;
        OvSetString(&result, "old");
        RefString* rec = result.pRefString;
        rec->inc();
        OvFRL_array_get(result, *from, 1, false);
        EXPECT_EQ(rec->m_refCount.load(), 1);
        rec->dec();
        EXPECT_EQ(result.kind, from == &a ? (uint32_t)VALUE_REAL : (uint32_t)VALUE_UNDEFINED);
    }
}

// The ascending or descending order of the general comparison: a stable
// bottom-up merge by OvCompareVal at the maths epsilon, as array_sort without
// a function sorts.
std::vector<RValue> GeneralOrder(std::vector<RValue> items, bool ascending) {
    auto less = [ascending](const RValue& x, const RValue& y) {
        int c = OvCompareVal(x, y, g_FRLMathEpsilon, false);
        return ascending ? c < 0 : c > 0;
    };
    size_t n = items.size();
    std::vector<RValue> tmp(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n), i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                tmp[k++] = items[i++];
            while (j < hi)
                tmp[k++] = items[j++];
        }
        items.swap(tmp);
    }
    return items;
}

// Arrays of numbers with NaN, both zeros, infinities, duplicates and values
// within the epsilon of each other, sorted under several epsilons (also 0,
// negative and NaN) both ways: every element ends where the general
// comparison puts it, bit for bit. Arrays that hold a string, or numbers with
// differing flags, take the general path and agree too.
TEST_F(ArrayBuiltinsTest, SortOfNumbersKeepsTheGeneralOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> pool = {nan,      -nan,     0.0,      -0.0, inf, -inf,  1,      1,     2,
                                      1 + 4e-6, 1 - 4e-6, 1 + 2e-5, -3,   7.5, 1e-12, -1e-12, 1e300, -1e300};
    const double savedEpsilon = g_FRLMathEpsilon;
    std::mt19937 rng(11);
    for (double epsilon : {savedEpsilon, 0.0, 1e-11, -1.0, nan}) {
        g_FRLMathEpsilon = epsilon;
        for (int round = 0; round < 60; ++round) {
            int n = (int)(rng() % 70);
            int variant = round % 6; // 4 of 6 all numbers; then a string; then other flags
            std::vector<RValue> items;
            for (int i = 0; i < n; ++i) {
                double x = rng() % 3 == 0 ? std::uniform_real_distribution<double>(-5, 5)(rng)
                                          : pool[rng() % pool.size()];
                items.push_back(Num(x));
            }
            if (n > 0 && variant == 4) items[(size_t)(rng() % n)] = Text("2");
            if (n > 0 && variant == 5) items[(size_t)(rng() % n)].flags = 1;
            for (bool ascending : {true, false}) {
                SCOPED_TRACE("epsilon " + std::to_string(epsilon) + " round " + std::to_string(round) +
                             (ascending ? " ascending" : " descending"));
                RValue a = Numbers({});
                Array_SetLength(a.pRefArray, n);
                for (int i = 0; i < n; ++i)
                    COPY_RValue(&a.pRefArray->m_Array[i], &items[(size_t)i]);
                Call(F_ArraySort, {a, Bool(ascending)});
                std::vector<RValue> expected = GeneralOrder(items, ascending);
                ASSERT_EQ(a.pRefArray->length, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(std::memcmp(&a.pRefArray->m_Array[i], &expected[(size_t)i], sizeof(RValue)), 0)
                        << "element " << i << " is " << a.pRefArray->m_Array[i].val << ", expected "
                        << expected[(size_t)i].val;
            }
            for (RValue& v : items)
                FREE_RValue(&v);
        }
    }
    g_FRLMathEpsilon = savedEpsilon;
}

} // namespace
