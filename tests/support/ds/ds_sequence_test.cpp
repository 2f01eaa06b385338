// Stack, queue and list: storage growth, positions, comparison-based search,
// nested destruction of marked maps and lists, and copying onto itself.
#include "tests/support/ds_test_values.h"

#include <algorithm>
#include <vector>

#include "engine/support/random.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"
#include "tests/script/value_builders.h"

namespace {

using namespace dstest;
using testvalues::ErrorOf;

using DsSequenceTest = DsTest;

std::vector<double> Numbers(CDS_List& l) {
    std::vector<double> out;
    for (int i = 0; i < l.Size(); ++i)
        out.push_back(l.GetValue(i)->val);
    return out;
}

TEST_F(DsSequenceTest, StackGrowsBySixteenAndPopsInReverse) {
    CDS_Stack s;
    for (int i = 0; i < 17; ++i) {
        Val v(i);
        s.Push(&v.v);
    }
    EXPECT_EQ(s.m_capacity, 32);
    EXPECT_EQ(s.Top()->val, 16);
    EXPECT_EQ(s.Pop()->val, 16);
    EXPECT_EQ(s.Size(), 16);
    CDS_Stack empty;
    EXPECT_EQ(empty.Pop(), nullptr);
    EXPECT_EQ(empty.Top(), nullptr);
}

TEST_F(DsSequenceTest, PoppedStringStaysReferencedUntilItsSlotIsReused) {
    CDS_Stack s;
    Val a("a");
    s.Push(&a.v);
    RefString* record = a.v.pRefString;
    EXPECT_EQ(record->m_refCount.load(), 2);
    RValue* popped = s.Pop();
    EXPECT_EQ(Text(popped), "a");
    EXPECT_EQ(record->m_refCount.load(), 2);
    Val b(1.0);
    s.Push(&b.v);
    EXPECT_EQ(record->m_refCount.load(), 1);
}

TEST_F(DsSequenceTest, QueueCompactsOnlyPastSixteenAndHalfTheLength) {
    CDS_Queue q;
    for (int i = 0; i < 20; ++i) {
        Val v(i);
        q.Enqueue(&v.v);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(q.Dequeue()->val, i);
    EXPECT_EQ(q.m_head, 16); // t = 15: no compaction yet
    RValue* seventeenth = q.Dequeue();
    EXPECT_EQ(seventeenth->val, 16); // the address stays valid across the move
    EXPECT_EQ(q.m_head, 0);
    EXPECT_EQ(q.m_end, 3);
    EXPECT_EQ(q.Head()->val, 17);
    EXPECT_EQ(q.Tail()->val, 19);
    EXPECT_EQ(q.Size(), 3);
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Dequeue(), nullptr);
    Val v(5);
    q.Enqueue(&v.v);
    EXPECT_EQ(q.Head()->val, 5);
}

TEST_F(DsSequenceTest, ListPositionsOutsideAreIgnored) {
    CDS_List l;
    Val one(1), two(2), nine(9);
    l.Add(&one.v);
    l.Insert(1, &two.v); // at count: appends
    l.Insert(3, &nine.v);
    l.Insert(-1, &nine.v);
    l.Replace(2, &nine.v);
    l.Delete(5);
    EXPECT_EQ(Numbers(l), (std::vector<double>{1, 2}));
    EXPECT_EQ(l.GetValue(2), nullptr);
    l.Delete(1);
    EXPECT_EQ(l.Size(), 1);
    EXPECT_EQ(l.m_pValues[1].kind, VALUE_REAL);
    EXPECT_EQ(l.m_pValues[1].val, 0);
}

TEST_F(DsSequenceTest, ListSetExtendsAndRefusesBadPositions) {
    CDS_List l;
    Val x(7);
    Val out;
    EXPECT_EQ(l.Set(5, &x.v, &out.v), &out.v);
    EXPECT_EQ(l.Size(), 6);
    EXPECT_EQ(l.GetValue(5)->val, 7);
    EXPECT_EQ(out.v.kind, VALUE_REAL); // the never-used slot held the number 0
    g_fErrorsThrow = true;
    EXPECT_EQ(ErrorOf([&] { l.Set(-1, &x.v, nullptr); }), "DS_LIST index is negative (-1)\n");
    // A script's huge position is refused before anything is allocated.
    EXPECT_EQ(ErrorOf([&] { l.Set(0x7FFFFFFF, &x.v, nullptr); }),
              "DS_LIST index is too large (2147483647)\n");
    EXPECT_EQ(l.Size(), 6);
}

TEST_F(DsSequenceTest, ListFindUsesTheValueComparison) {
    CDS_List l;
    Val sum(0.1 + 0.2), three(3), s3("3"), missing(4);
    l.Add(&sum.v);
    l.Add(&three.v);
    Val target(0.3);
    EXPECT_EQ(l.Find(&target.v), 0);
    EXPECT_EQ(l.Find(&s3.v), 1);
    EXPECT_EQ(l.Find(&missing.v), -1);
}

TEST_F(DsSequenceTest, ListSortAndShuffle) {
    CDS_List l;
    for (double x : {3.0, 1.0, 4.0, 1.5, 9.0, 2.0}) {
        Val v(x);
        l.Add(&v.v);
    }
    l.Sort(false);
    EXPECT_EQ(Numbers(l), (std::vector<double>{9, 4, 3, 2, 1.5, 1}));
    l.Sort(true);
    EXPECT_EQ(Numbers(l), (std::vector<double>{1, 1.5, 2, 3, 4, 9}));
    InitRandom(42);
    l.Shuffle();
    std::vector<double> shuffled = Numbers(l);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<double>{1, 1.5, 2, 3, 4, 9}));
    CDS_List single;
    Val v(5);
    single.Add(&v.v);
    single.Shuffle();
    EXPECT_EQ(Numbers(single), (std::vector<double>{5}));
}

TEST_F(DsSequenceTest, SortThatRaisesLeavesTheListWhole) {
    CDS_List l;
    Val a("a"), unset = Val::Kind(VALUE_UNSET, 0), b("b");
    l.Add(&a.v);
    l.Add(&unset.v);
    l.Add(&b.v);
    g_fErrorsThrow = true;
    EXPECT_EQ(ErrorOf([&] { l.Sort(true); }), "<no error>"); // string vs unset: no rule raises
    Val n(1);
    l.Replace(0, &n.v);
    EXPECT_NE(ErrorOf([&] { l.Sort(true); }), "<no error>");
    ASSERT_EQ(l.Size(), 3);
    int strings = 0, unsets = 0;
    for (int i = 0; i < 3; ++i) {
        strings += l.GetValue(i)->kind == VALUE_STRING;
        unsets += l.GetValue(i)->kind == VALUE_UNSET;
    }
    EXPECT_EQ(strings, 1);
    EXPECT_EQ(unsets, 1);
    EXPECT_EQ(b.v.pRefString->m_refCount.load(), 2);
}

TEST_F(DsSequenceTest, SelfAssignmentKeepsTheValues) {
    CDS_Stack s;
    CDS_Queue q;
    CDS_List l;
    Val a("a");
    s.Push(&a.v);
    q.Enqueue(&a.v);
    l.Add(&a.v);
    s.Assign(&s);
    q.Assign(&q);
    l.Assign(&l);
    EXPECT_EQ(Text(s.Top()), "a");
    EXPECT_EQ(Text(q.Head()), "a");
    EXPECT_EQ(Text(l.GetValue(0)), "a");
    EXPECT_EQ(a.v.pRefString->m_refCount.load(), 4);
}

TEST_F(DsSequenceTest, AssignCopiesLiveValuesAndPositions) {
    CDS_Queue q;
    for (int i = 0; i < 4; ++i) {
        Val v(i);
        q.Enqueue(&v.v);
    }
    q.Dequeue();
    CDS_Queue copy;
    copy.Assign(&q);
    EXPECT_EQ(copy.m_head, 1);
    EXPECT_EQ(copy.m_end, 4);
    EXPECT_EQ(copy.Head()->val, 1);

    CDS_Stack s, sc;
    Val a("a");
    s.Push(&a.v);
    sc.Push(&a.v);
    sc.Push(&a.v);
    sc.Assign(&s);
    EXPECT_EQ(sc.Size(), 1);
    EXPECT_EQ(a.v.pRefString->m_refCount.load(), 3);
}

RValue Marked(uint32_t mark, int index) {
    RValue v;
    v.val = index;
    v.flags = 0;
    v.kind = mark | VALUE_REAL;
    return v;
}

TEST_F(DsSequenceTest, ClearingDestroysMarkedStructuresOnce) {
    // list 0 owns map 0, which marks list 0 back and owns list 1.
    CDS_List* outer = new CDS_List();
    CDS_List* inner = new CDS_List();
    CDS_Map* map = new CDS_Map();
    ASSERT_EQ(DsTableAdd(thelists, listnumb, outer), 0);
    ASSERT_EQ(DsTableAdd(thelists, listnumb, inner), 1);
    ASSERT_EQ(DsTableAdd(themaps, mapnumb, map), 0);
    RValue m0 = Marked(KIND_FLAG_NESTED_MAP, 0), l0 = Marked(KIND_FLAG_NESTED_LIST, 0),
           l1 = Marked(KIND_FLAG_NESTED_LIST, 1);
    outer->Add(&m0);
    Val k1(1), k2(2);
    map->Add(&k1.v, &l0);
    map->Add(&k2.v, &l1);
    EXPECT_EQ(outer->GetValue(0)->val, 0); // reads see an ordinary number

    outer->Clear();
    EXPECT_EQ(themaps.pArray[0], nullptr);
    EXPECT_EQ(thelists.pArray[1], nullptr);
    EXPECT_EQ(thelists.pArray[0], outer); // cleared, not destroyed
    EXPECT_EQ(outer->Size(), 0);
    EXPECT_EQ(outer->m_pValues[0].kind, VALUE_UNDEFINED);

    // Destroying a list whose map points back at it deletes it exactly once.
    CDS_Map* back = new CDS_Map();
    ASSERT_EQ(DsTableAdd(themaps, mapnumb, back), 0);
    Val k(1);
    back->Add(&k.v, &l0);
    outer->Add(&m0);
    DestroyDsList(0);
    EXPECT_EQ(thelists.pArray[0], nullptr);
    EXPECT_EQ(themaps.pArray[0], nullptr);
}

} // namespace
