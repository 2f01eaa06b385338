// The size classes' thread caches: the reuse order within a thread, blocks
// freed on another thread, caches given back at thread exit, and statistics
// that add up every cache.
//
// The threads below record into fixed arrays and allocate nothing else, so
// that the class counts they are checked against hold only their own blocks.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <random>
#include <thread>

#include "engine/support/memory/memory_manager.h"
#include "tests/support/memory/size_classes.h"

namespace {

constexpr int kNumClasses = 8;
constexpr size_t kBlockSizes[kNumClasses] = {8, 16, 32, 64, 128, 256, 512, 16384};
constexpr int32_t kBlocksPerPage[kNumClasses] = {16383, 16383, 8191, 8191, 4095, 4095, 4095, 15};

int ClassIndex(size_t size) {
    for (int i = 0; i < kNumClasses; ++i)
        if (size <= kBlockSizes[i]) return i;
    return -1;
}

struct Counts {
    BucketStats of[kNumClasses];
    static Counts Now() {
        Counts c{};
        for (int i = 0; i < kNumClasses; ++i)
            MemoryManager_GetBucketStats(kBlockSizes[i], c.of[i]);
        return c;
    }
};

// Every block of a class is either handed out or free (on the shared list or
// in some thread's cache).
void ExpectEveryBlockCounted(const Counts& c) {
    for (int i = 0; i < kNumClasses; ++i)
        EXPECT_EQ(c.of[i].used + c.of[i].free, c.of[i].pages * kBlocksPerPage[i]) << kBlockSizes[i];
}

void* AllocBytes(size_t size) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

} // namespace

// A thread gets its blocks back in the order of a single last-in, first-out
// free list, across the refills and flushes of its cache: the plain list is
// the model, and whatever the model cannot know yet (blocks it never freed)
// must at least not be a block the thread holds.
TEST(MemoryManagerThreadCache, AThreadReusesBlocksLastInFirstOut) {
    SKIP_WITHOUT_SIZE_CLASSES();
    MemoryManager::Init();
    constexpr size_t kSizes[] = {20, 500, 16384};
    constexpr int kMaxHeld[] = {1500, 1500, 60};
    constexpr int kOps = 12000, kPhase = 3000;
    struct Model {
        void* held[1500];
        int numHeld;
        void* freed[kOps];
        int numFreed;
    };
    static Model models[std::size(kSizes)];
    int mismatches = 0, duplicates = 0, reused = 0, fresh = 0;

    std::thread([&] {
        std::mt19937 rng(7);
        for (int op = 0; op < kOps; ++op) {
            const size_t k = rng() % std::size(kSizes);
            Model& m = models[k];
            // Phases of mostly allocating and mostly freeing, so that the
            // cache overflows and runs dry several batches deep.
            const bool allocating = (op / kPhase) % 2 == 0;
            const bool alloc = m.numHeld == 0 || (m.numHeld < kMaxHeld[k] && (rng() % 8 != 0) == allocating);
            if (alloc) {
                void* p = AllocBytes(kSizes[k]);
                if (m.numFreed > 0) {
                    reused++;
                    if (p != m.freed[--m.numFreed]) mismatches++;
                } else {
                    fresh++;
                    for (int i = 0; i < m.numHeld; ++i)
                        if (m.held[i] == p) duplicates++;
                }
                m.held[m.numHeld++] = p;
            } else {
                const int at = static_cast<int>(rng() % static_cast<unsigned>(m.numHeld));
                void* p = m.held[at];
                m.held[at] = m.held[--m.numHeld];
                MemoryManager::Free(p);
                m.freed[m.numFreed++] = p;
            }
        }
        for (Model& m : models)
            while (m.numHeld > 0)
                MemoryManager::Free(m.held[--m.numHeld]);
    }).join();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_GT(reused, 2000);
    EXPECT_GT(fresh, 1000);
}

// Blocks freed on another thread than the one that allocated them go to the
// freeing thread's cache and come back there first; when that thread exits
// they return to the shared list, at its head.
TEST(MemoryManagerThreadCache, BlocksFreedOnAnotherThreadServeThatThreadFirst) {
    SKIP_WITHOUT_SIZE_CLASSES();
    MemoryManager::Init();
    constexpr int kBlocks = 300; // more than a batch
    constexpr int k512 = 6;
    static void* made[kBlocks];
    static void* again[kBlocks];
    const Counts before = Counts::Now();

    std::thread([] {
        for (void*& p : made) {
            p = AllocBytes(500);
            memset(p, 0xA5, 500);
        }
    }).join();
    const Counts allocated = Counts::Now();

    std::thread([] {
        for (void* p : made)
            MemoryManager::Free(p);
        for (void*& p : again)
            p = AllocBytes(500);
        for (void* p : again)
            MemoryManager::Free(p);
    }).join();
    const Counts freed = Counts::Now();

    void* next = nullptr;
    std::thread([&next] {
        next = AllocBytes(500);
        MemoryManager::Free(next);
    }).join();

    EXPECT_EQ(allocated.of[k512].used, before.of[k512].used + kBlocks);
    EXPECT_EQ(freed.of[k512].used, before.of[k512].used);
    ExpectEveryBlockCounted(allocated);
    ExpectEveryBlockCounted(freed);
    int outOfOrder = 0;
    for (int i = 0; i < kBlocks; ++i)
        if (again[i] != made[kBlocks - 1 - i]) outOfOrder++;
    EXPECT_EQ(outOfOrder, 0) << "the freeing thread reuses them last in, first out";
    EXPECT_EQ(next, again[kBlocks - 1]) << "an exiting thread's last freed block heads the shared list";
}

// Four threads allocate and free at random. While they wait with blocks in
// hand and full caches, and after they exit, the class counts are exact:
// used blocks are those still held, and every other block counts as free.
TEST(MemoryManagerThreadCache, StatisticsAddUpEveryCacheAndSurviveThreadExit) {
    SKIP_WITHOUT_SIZE_CLASSES();
    MemoryManager::Init();
    constexpr int kThreads = 4, kOps = 4000, kMaxHeld = 700;
    struct Worker {
        void* held[kMaxHeld];
        size_t size[kMaxHeld];
        int numHeld;
        int32_t heldPerClass[kNumClasses];
        int corrupted;
    };
    static Worker workers[kThreads];
    std::latch started(kThreads), go(1), worked(kThreads), finish(1);

    const Counts before = Counts::Now();
    const int64_t trackedBefore = MemoryManager::m_InUse;
    std::thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        threads[t] = std::thread([t, &started, &go, &worked, &finish] {
            Worker& w = workers[t];
            const auto mark = static_cast<unsigned char>(0x10 + t);
            started.count_down();
            go.wait();
            std::mt19937 rng(100 + t);
            for (int op = 0; op < kOps; ++op) {
                if (w.numHeld < kMaxHeld && (w.numHeld == 0 || rng() % 5 < 3)) {
                    size_t size = rng() % 16 == 0 ? 16384 : 1 + rng() % 512;
                    void* p = AllocBytes(size);
                    memset(p, mark, size < 64 ? size : 64);
                    w.held[w.numHeld] = p;
                    w.size[w.numHeld++] = size;
                } else {
                    int at = static_cast<int>(rng() % static_cast<unsigned>(w.numHeld));
                    const auto* bytes = static_cast<const unsigned char*>(w.held[at]);
                    for (size_t i = 0; i < (w.size[at] < 64 ? w.size[at] : 64); ++i)
                        if (bytes[i] != mark) w.corrupted++;
                    MemoryManager::Free(w.held[at]);
                    --w.numHeld;
                    w.held[at] = w.held[w.numHeld];
                    w.size[at] = w.size[w.numHeld];
                }
            }
            for (int i = 0; i < w.numHeld; ++i)
                w.heldPerClass[ClassIndex(w.size[i])]++;
            worked.count_down();
            finish.wait();
            // Free the first half; the rest stays allocated for the test to free.
            for (int i = 0; i < w.numHeld / 2; ++i) {
                w.heldPerClass[ClassIndex(w.size[i])]--;
                MemoryManager::Free(w.held[i]);
            }
        });
    }

    // The threads' own start-up blocks are live while they run.
    started.wait();
    const Counts running = Counts::Now();
    go.count_down();
    worked.wait();
    const Counts waiting = Counts::Now();
    finish.count_down();
    for (std::thread& th : threads)
        th.join();
    const Counts exited = Counts::Now();
    const int64_t bucketFree = MemoryManager::bucketFreeSize();
    for (Worker& w : workers)
        for (int i = w.numHeld / 2; i < w.numHeld; ++i)
            MemoryManager::Free(w.held[i]);
    const Counts done = Counts::Now();

    int32_t heldAtWait[kNumClasses] = {}, heldAtExit[kNumClasses] = {};
    for (Worker& w : workers) {
        EXPECT_EQ(w.corrupted, 0);
        for (int i = 0; i < w.numHeld; ++i)
            heldAtWait[ClassIndex(w.size[i])]++;
        for (int i = 0; i < kNumClasses; ++i)
            heldAtExit[i] += w.heldPerClass[i];
    }
    int64_t freeBytes = static_cast<int64_t>(g_StackPageBucket.m_free) * CStackPageBucket::kBlockSize;
    for (int i = 0; i < kNumClasses; ++i) {
        SCOPED_TRACE(kBlockSizes[i]);
        EXPECT_EQ(waiting.of[i].used, running.of[i].used + heldAtWait[i]);
        EXPECT_EQ(exited.of[i].used, before.of[i].used + heldAtExit[i]);
        EXPECT_EQ(done.of[i].used, before.of[i].used);
        freeBytes += static_cast<int64_t>(exited.of[i].free) * static_cast<int64_t>(kBlockSizes[i]);
    }
    EXPECT_EQ(bucketFree, freeBytes);
    ExpectEveryBlockCounted(waiting);
    ExpectEveryBlockCounted(exited);
    ExpectEveryBlockCounted(done);
    EXPECT_GE(MemoryManager::m_InUse, trackedBefore) << "pages added meanwhile stay";
}

// Destructors that run on an exiting thread after the manager has taken its
// cache back (pthread keys made later run later) still allocate and free,
// straight from the shared lists.
TEST(MemoryManagerThreadCache, ExitDestructorsAfterTheCacheIsGoneStillAllocate) {
    SKIP_WITHOUT_SIZE_CLASSES();
    MemoryManager::Init();
    MemoryManager::Free(AllocBytes(40)); // the manager's key exists before the test's
    static void* survivor;
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void*) {
                                     void* a = AllocBytes(300);
                                     survivor = AllocBytes(300);
                                     void* b = AllocBytes(20);
                                     MemoryManager::Free(a);
                                     MemoryManager::Free(b);
                                 }),
              0);
    const Counts before = Counts::Now();
    std::thread([key] {
        MemoryManager::Free(AllocBytes(300));
        pthread_setspecific(key, &survivor);
    }).join();
    const Counts after = Counts::Now();
    MemoryManager::Free(survivor);
    const Counts done = Counts::Now();
    pthread_key_delete(key);

    const int big = ClassIndex(300), small = ClassIndex(20);
    EXPECT_EQ(after.of[big].used, before.of[big].used + 1);
    EXPECT_EQ(after.of[small].used, before.of[small].used);
    EXPECT_EQ(done.of[big].used, before.of[big].used);
    ExpectEveryBlockCounted(after);
    ExpectEveryBlockCounted(done);
}
