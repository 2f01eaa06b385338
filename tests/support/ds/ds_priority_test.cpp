// Priority queue: lowest/highest search with earliest-wins ties, removal by
// moving the last entry, and comparison-based priorities.
#include "tests/support/ds_test_values.h"

#include "engine/support/ds/ds_priority.h"

namespace {

using namespace dstest;

using DsPriorityTest = DsTest;

TEST_F(DsPriorityTest, TiesGoToTheEarliestAndRemovalMovesTheLast) {
    CDS_Priority q;
    Val a("a"), b("b"), c("c"), five(5), one(1);
    q.Add(&a.v, &five.v);
    q.Add(&b.v, &one.v);
    q.Add(&c.v, &one.v);
    EXPECT_EQ(Text(q.FindMin()), "b");
    RValue out;
    q.DeleteMin(&out);
    EXPECT_EQ(Text(&out), "b");
    FREE_RValue(&out);
    ASSERT_EQ(q.Size(), 2);
    EXPECT_EQ(Text(&q.m_pValues[0]), "a");
    EXPECT_EQ(Text(&q.m_pValues[1]), "c");
    EXPECT_EQ(Text(q.FindMax()), "a");
    EXPECT_EQ(b.v.pRefString->m_refCount.load(), 1);
}

TEST_F(DsPriorityTest, EmptyQueue) {
    CDS_Priority q;
    EXPECT_EQ(q.FindMin(), nullptr);
    RValue out;
    out.kind = VALUE_UNDEFINED;
    q.DeleteMax(&out);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 0);
}

TEST_F(DsPriorityTest, PrioritiesOrderByTheValueComparison) {
    CDS_Priority texts;
    Val ten("10"), nine("9"), x("x"), y("y");
    texts.Add(&x.v, &nine.v);
    texts.Add(&y.v, &ten.v);
    EXPECT_EQ(Text(texts.FindMin()), "y"); // "10" < "9" as texts

    CDS_Priority mixed;
    Val undef, three(3);
    mixed.Add(&x.v, &three.v);
    mixed.Add(&y.v, &undef.v);
    EXPECT_EQ(Text(mixed.FindMin()), "y"); // undefined vs number is -2
    EXPECT_EQ(Text(mixed.FindMax()), "x");
}

TEST_F(DsPriorityTest, ChangeAndDeleteTouchTheFirstMatchOnly) {
    CDS_Priority q;
    Val a("a"), one(1), two(2), nine(9), absent("z");
    q.Add(&a.v, &one.v);
    q.Add(&a.v, &two.v);
    q.Change(&a.v, &nine.v);
    EXPECT_EQ(q.m_pPriorities[0].val, 9);
    EXPECT_EQ(q.m_pPriorities[1].val, 2);
    EXPECT_EQ(q.Find(&a.v)->val, 9);
    q.Delete(&absent.v);
    EXPECT_EQ(q.Size(), 2);
    for (int i = 0; i < 15; ++i)
        q.Add(&a.v, &one.v);
    EXPECT_EQ(q.m_valueCapacity, 32);
    EXPECT_EQ(q.m_priorityCapacity, 32);
    q.Assign(&q);
    EXPECT_EQ(q.Size(), 17);
    EXPECT_EQ(a.v.pRefString->m_refCount.load(), 18);
}

} // namespace
