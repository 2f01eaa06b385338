// Handle tables and the C calls: map creation and adds from C, queue calls,
// bad indices, concurrent map filling under "DsMutex", and freeing everything.
#include "tests/support/ds_test_values.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/builtins/ds_builtins.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"
#include "tests/script/value_builders.h"

namespace {

using namespace dstest;
using namespace Function_Data_Structures;
using testvalues::ErrorOf;

using DsHandlesTest = DsTest;

TEST_F(DsHandlesTest, CreateDsMapTakesTriples) {
    int index = CreateDsMap(3, "a", 1.0, (const char*)nullptr, "b", 0.0, "x", "a", 5.0, (const char*)nullptr);
    CDS_Map* m = GetDsMap(index);
    ASSERT_NE(m, nullptr);
    Val a("a"), b("b");
    EXPECT_EQ(m->Find(&a.v)->m_value.val, 1); // the repeated key keeps its first value
    EXPECT_EQ(Text(&m->Find(&b.v)->m_value), "x");
    EXPECT_EQ(m->Size(), 2);
}

TEST_F(DsHandlesTest, AddsToMapsAndBadIndices) {
    int index = CreateDsMap(0);
    EXPECT_EQ(GetDsMap(-1), nullptr);
    EXPECT_EQ(GetDsMap(themaps.Length), nullptr);
    EXPECT_FALSE(AddToDsMap(-1, "k", 1.0));
    EXPECT_FALSE(AddToDsMap(themaps.Length, "k", 1.0));
    EXPECT_FALSE(AddToDsMap(index, nullptr, 1.0));
    EXPECT_FALSE(AddToDsMap(index + 1, "k", 1.0)); // empty slot
    EXPECT_TRUE(AddToDsMap(index, "n", 2.5));
    EXPECT_TRUE(AddToDsMap(index, "n", 9.0)); // present: true, unchanged
    EXPECT_TRUE(AddToDsMap(index, "t", "text"));
    EXPECT_TRUE(AddBoolToDsMap(index, "b", true));
    CDS_Map* m = GetDsMap(index);
    Val n("n"), t("t"), b("b");
    EXPECT_EQ(m->Find(&n.v)->m_value.val, 2.5);
    EXPECT_EQ(Text(&m->Find(&t.v)->m_value), "text");
    EXPECT_EQ(m->Find(&b.v)->m_value.kind, VALUE_BOOL);
    EXPECT_EQ(m->Find(&b.v)->m_value.val, 1);
    DestroyDsMap(index);
    EXPECT_EQ(GetDsMap(index), nullptr);
    g_fErrorsThrow = true;
    EXPECT_EQ(ErrorOf([] { DestroyDsMap(500); }), "Data structure with index does not exist.");
    EXPECT_EQ(ErrorOf([] { DestroyDsList(-1); }), "Data structure with index does not exist.");
}

TEST_F(DsHandlesTest, SlotsAreReusedLowestFirst) {
    int a = CreateDsMap(0), b = CreateDsMap(0), c = CreateDsMap(0);
    EXPECT_EQ(b, a + 1);
    DestroyDsMap(a);
    EXPECT_EQ(CreateDsMap(0), a);
    EXPECT_EQ(mapnumb, c + 1);
    for (int i = 0; i < 20; ++i)
        CreateDsMap(0);
    EXPECT_EQ(themaps.Length, 32);
}

TEST_F(DsHandlesTest, QueueCalls) {
    int q = DsQueueCreate();
    ASSERT_GE(q, 0);
    int marker = 0;
    DsQueueEnqueue(q, 2, 1.0, (const char*)nullptr, 0.0, "two");
    DsQueueEnqueuePtr(q, 2, 3.0, (void*)nullptr, 0.0, (void*)&marker);
    EXPECT_EQ(DsQueueSize(q), 4);
    EXPECT_EQ(DsQueueSize(-5), 0);
    Val out;
    DsQueueDequeue(q, &out.v);
    EXPECT_EQ(out.v.val, 1);
    DsQueueDequeue(q, &out.v);
    EXPECT_EQ(Text(&out.v), "two");
    DsQueueDequeue(q, &out.v);
    EXPECT_EQ(out.v.val, 3);
    DsQueueDequeue(q, &out.v);
    EXPECT_EQ(out.v.kind, VALUE_PTR);
    EXPECT_EQ(out.v.ptr, &marker);
    DsQueueDequeue(q, &out.v);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    DsQueueEnqueue(q, 1, 1.0, (const char*)nullptr);
    DsQueueClear(q);
    EXPECT_EQ(DsQueueSize(q), 0);
    DsQueueClear(-1);
    DsQueueEnqueue(-1, 1, 1.0, (const char*)nullptr);
    g_fErrorsThrow = true;
    EXPECT_EQ(ErrorOf([q] { DsQueueSize(q + 7); }), "Data structure with index does not exist.");
}

TEST_F(DsHandlesTest, ThreadsFillMapsWhileTheMainThreadDestroysOthers) {
    constexpr int kThreads = 4, kMaps = 50;
    std::vector<std::vector<int>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kMaps; ++i) {
                int index = CreateDsMap(1, "thread", (double)t, (const char*)nullptr);
                AddToDsMap(index, "i", (double)i);
                made[t].push_back(index);
            }
        });
    }
    for (int i = 0; i < kMaps; ++i) {
        int mine = CreateDsMap(0);
        DestroyDsMap(mine);
    }
    for (std::thread& th : threads)
        th.join();
    std::vector<int> all;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMaps; ++i) {
            CDS_Map* m = GetDsMap(made[t][i]);
            ASSERT_NE(m, nullptr);
            Val thread("thread"), key("i");
            EXPECT_EQ(m->Find(&thread.v)->m_value.val, t);
            EXPECT_EQ(m->Find(&key.v)->m_value.val, i);
            all.push_back(made[t][i]);
        }
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()); // no slot handed out twice
}

TEST_F(DsHandlesTest, FreeAllEmptiesEveryTable) {
    CreateDsMap(1, "k", 1.0, (const char*)nullptr);
    DsTableAdd(thelists, listnumb, new CDS_List());
    DsTableAdd(thestacks, stacknumb, new CDS_Stack());
    DsQueueCreate();
    DsTableAdd(theprio, prionumb, new CDS_Priority());
    ASSERT_GE(OvFRL_ds_grid_create(2, 2), 0);
    g_HTTP_AsyncLoad = 3;
    FreeAllDataStructures();
    for (int i = 0; i < themaps.Length; ++i)
        EXPECT_EQ(themaps.pArray[i], nullptr);
    for (int i = 0; i < thelists.Length; ++i)
        EXPECT_EQ(thelists.pArray[i], nullptr);
    for (int i = 0; i < thestacks.Length; ++i)
        EXPECT_EQ(thestacks.pArray[i], nullptr);
    for (int i = 0; i < thequeues.Length; ++i)
        EXPECT_EQ(thequeues.pArray[i], nullptr);
    for (int i = 0; i < theprio.Length; ++i)
        EXPECT_EQ(theprio.pArray[i], nullptr);
    for (int i = 0; i < thegrids.Length; ++i)
        EXPECT_EQ(thegrids.pArray[i], nullptr);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
}

} // namespace
