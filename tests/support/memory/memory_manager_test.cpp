// The memory manager: size classes, tracked and aligned blocks, resizing,
// failure reporting, the allocation operators and the memory event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"
#include "tests/support/memory/size_classes.h"
#include "engine/support/support_services.h"
#include "engine/host/engine_services.h"

namespace {

using memtest::kSizeClasses;

struct Stats {
    int64_t total, inUse, peak;
    int32_t count, size;
    static Stats Now() {
        return {MemoryManager::m_Total, MemoryManager::m_InUse, MemoryManager::m_Peak,
                MemoryManager::m_StandardCount, MemoryManager::m_StandardSize};
    }
};

BucketStats ClassStats(size_t blockSize) {
    BucketStats s{};
    EXPECT_TRUE(MemoryManager_GetBucketStats(blockSize, s));
    return s;
}

bool AllBytesAre(const void* p, size_t n, unsigned char value) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value) return false;
    return true;
}

// Records what the error handler and the consoles receive.
struct Recorder {
    static inline std::vector<std::string> messages;
    static inline std::vector<bool> fatal;
    static inline std::string console;
    static void Handler(const char* message, bool isFatal) {
        messages.emplace_back(message);
        fatal.push_back(isFatal);
    }
    static void Listener(bool, const char* text) { console += text; }
};

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        MemoryManager::Init();
        // These tests install their own error handler (Record) or none.
        g_MMErrorHandler = nullptr;
        Recorder::messages.clear();
        Recorder::fatal.clear();
        Recorder::console.clear();
    }
    void TearDown() override { Engine_ResetForTests(); }
    static void Record() {
        g_MMErrorHandler = Recorder::Handler;
        g_pConsoleListener = Recorder::Listener;
    }
};

// An absurd size that no allocation can satisfy.
volatile size_t g_hugeSize = SIZE_MAX / 2;

// Static data the manager never handed out; tests point well inside it so
// the bytes the manager inspects in front of the pointer are part of it.
alignas(64) unsigned char g_staticData[1024];

} // namespace

using MemoryManagerSizeClass = MemoryManagerTest;

TEST_F(MemoryManagerSizeClass, EachSizeGoesToTheSmallestClassThatHoldsIt) {
    SKIP_WITHOUT_SIZE_CLASSES();
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, false), nullptr);

    struct Case {
        size_t size;
        size_t blockSize; // 0: a tracked block
    };
    const Case cases[] = {{1, 8},   {8, 8},     {9, 16},        {100, 128}, {512, 512},
                          {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MemoryManager::SizeClassFor(c.size), c.blockSize);
        BucketStats before{};
        if (c.blockSize) before = ClassStats(c.blockSize);
        Stats tracked = Stats::Now();

        void* p = MemoryManager::Alloc(c.size, __FILE__, __LINE__, false);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(MemoryManager::IsAllocated(p));
        if (c.blockSize) {
            EXPECT_EQ(ClassStats(c.blockSize).used, before.used + 1);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.blockSize, 0u) << "blocks are aligned to their size";
        } else {
            EXPECT_EQ(MemoryManager::m_StandardCount, tracked.count + 1);
            EXPECT_EQ(MemoryManager::m_InUse, tracked.inUse + static_cast<int64_t>(c.size));
        }
        MemoryManager::Free(p);
        if (c.blockSize) {
            EXPECT_EQ(ClassStats(c.blockSize).used, before.used);
        } else {
            EXPECT_EQ(MemoryManager::m_StandardCount, tracked.count);
        }
    }
}

TEST_F(MemoryManagerSizeClass, PagesHold16383BlocksAndAreHandedOutTopDown) {
    SKIP_WITHOUT_SIZE_CLASSES();
    const BucketStats start = ClassStats(8);
    std::vector<void*> held;
    held.reserve(static_cast<size_t>(start.free) + 16384);
    // Nothing below allocates 8-byte blocks except the loop itself.
    for (int32_t i = 0; i < start.free; ++i)
        held.push_back(MemoryManager::Alloc(8, __FILE__, __LINE__, false));
    const BucketStats drained = ClassStats(8);

    void* first = MemoryManager::Alloc(8, __FILE__, __LINE__, false);
    void* second = MemoryManager::Alloc(8, __FILE__, __LINE__, false);
    held.push_back(first);
    held.push_back(second);
    const BucketStats afterFirst = ClassStats(8);
    for (int i = 2; i < 16383; ++i)
        held.push_back(MemoryManager::Alloc(8, __FILE__, __LINE__, false));
    const BucketStats full = ClassStats(8);
    held.push_back(MemoryManager::Alloc(8, __FILE__, __LINE__, false)); // the 16384th
    const BucketStats grown = ClassStats(8);

    EXPECT_EQ(drained.free, 0);
    EXPECT_EQ(afterFirst.pages, drained.pages + 1);
    EXPECT_EQ(afterFirst.free, 16383 - 2);
    EXPECT_EQ(static_cast<char*>(second), static_cast<char*>(first) - 8);
    EXPECT_EQ(full.pages, drained.pages + 1);
    EXPECT_EQ(full.free, 0);
    EXPECT_EQ(grown.pages, drained.pages + 2);
    EXPECT_EQ(grown.free, 16382);

    for (void* p : held)
        MemoryManager::Free(p);
    EXPECT_EQ(ClassStats(8).used, start.used);
}

TEST_F(MemoryManagerSizeClass, FreedBlocksComeBackLastInFirstOut) {
    SKIP_WITHOUT_SIZE_CLASSES();
    void* a = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
    void* b = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
    memset(a, 0xAB, 100);
    MemoryManager::Free(a);
    MemoryManager::Free(b);
    void* c = MemoryManager::Alloc(100, __FILE__, __LINE__, true);
    void* d = MemoryManager::Alloc(100, __FILE__, __LINE__, true);
    EXPECT_EQ(c, b);
    EXPECT_EQ(d, a);
    EXPECT_TRUE(AllBytesAre(d, 128, 0)) << "clear zeroes the whole block";
    MemoryManager::Free(c);
    MemoryManager::Free(d);
}

using MemoryManagerTracked = MemoryManagerTest;

TEST_F(MemoryManagerTracked, StatisticsFollowAllocAndFree) {
    const Stats before = Stats::Now();
    g_GlobalGameFrame = 77;
    Current_Object = 3;
    auto installed = g_SupportServices.objectName;
    g_SupportServices.objectName = [](int32_t index) -> const char* {
        return index == 3 ? "objLantern" : nullptr;
    };
    void* p = MemoryManager::Alloc(600, "lantern.cpp", 42, false);
    Current_Object = -1;
    g_SupportServices.objectName = installed;
    ASSERT_NE(p, nullptr);
    const Stats during = Stats::Now();
    EXPECT_EQ(during.total, before.total + 600);
    EXPECT_EQ(during.inUse, before.inUse + 600);
    EXPECT_EQ(during.size, before.size + 600);
    EXPECT_EQ(during.count, before.count + 1);
    EXPECT_GE(during.peak, during.total);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);

    // The header in front of the block.
    const auto* h = static_cast<const unsigned char*>(p) - 64;
    const char* file;
    const char* object;
    int32_t size, line, frame;
    uint32_t magic1, magic2;
    memcpy(&file, h + 8, sizeof file);
    memcpy(&object, h + 16, sizeof object);
    memcpy(&size, h + 24, 4);
    memcpy(&magic1, h + 28, 4);
    memcpy(&magic2, h + 32, 4);
    memcpy(&line, h + 36, 4);
    memcpy(&frame, h + 40, 4);
    EXPECT_STREQ(file, "lantern.cpp");
    EXPECT_STREQ(object, "objLantern");
    EXPECT_EQ(size, 600);
    EXPECT_EQ(magic1, 0xDEADC0DEu);
    EXPECT_EQ(magic2, 0xBAADB00Bu);
    EXPECT_EQ(line, 42);
    EXPECT_EQ(frame, 77);

    MemoryManager::Free(p);
    const Stats after = Stats::Now();
    EXPECT_EQ(after.total, before.total);
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.peak, during.peak) << "the peak keeps the highest total";
}

// Blocks handed to this thread: allocations and a resize's new block count;
// frees and same-size resizes do not.
TEST_F(MemoryManagerTracked, ThreadAllocationsCountBlocksHandedToThisThread) {
    // The size class's page exists before counting starts.
    MemoryManager::Free(MemoryManager::Alloc(24, __FILE__, __LINE__, false));
    const int64_t start = MemoryManager::ThreadAllocations();
    void* p = MemoryManager::Alloc(600, __FILE__, __LINE__, false);
    void* q = MemoryManager::Alloc(24, __FILE__, __LINE__, false);
    EXPECT_EQ(MemoryManager::ThreadAllocations(), start + 2);
    MemoryManager::SetLength(&p, 600, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::ThreadAllocations(), start + 2) << "same size: the same block";
    MemoryManager::SetLength(&p, 5000, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::ThreadAllocations(), start + 3);
    MemoryManager::Free(p);
    MemoryManager::Free(q);
    EXPECT_EQ(MemoryManager::ThreadAllocations(), start + 3);
}

TEST_F(MemoryManagerTracked, IsAllocatedKnowsOnlyManagedBlocks) {
    void* tracked = MemoryManager::Alloc(2000, __FILE__, __LINE__, false);
    void* small = MemoryManager::Alloc(16, __FILE__, __LINE__, false);
    EXPECT_TRUE(MemoryManager::IsAllocated(tracked));
    EXPECT_TRUE(MemoryManager::IsAllocated(small));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    EXPECT_FALSE(MemoryManager::IsAllocated(g_staticData + 256));
    MemoryManager::Free(tracked);
    MemoryManager::Free(small);

    const Stats before = Stats::Now();
    MemoryManager::Free(nullptr);
    EXPECT_EQ(Stats::Now().count, before.count);
    EXPECT_EQ(Stats::Now().inUse, before.inUse);
}

TEST_F(MemoryManagerTracked, BlocksOfMoreThan4GiBKeepTheirTrueSize) {
    // Not written to, so the system commits no memory for it.
    const size_t size = (size_t{1} << 32) + 16;
    const Stats before = Stats::Now();
    void* p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
    if (p == nullptr) GTEST_SKIP() << "the system refused a 4 GiB reservation";
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse + static_cast<int64_t>(size));
    void* shrunk = MemoryManager::ReAlloc(p, 64 * 1024, __FILE__, __LINE__, false);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse + 64 * 1024);
    MemoryManager::Free(shrunk);
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse);
}

// The guard frees on every exit, whatever the block became through its slot,
// and gives it up on release.
TEST_F(MemoryManagerTracked, ScopedBlockFreesOnEveryExitUnlessReleased) {
    auto alloc = [](size_t n) {
        return static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    };
    auto unwindThrough = [&] {
        try {
            ScopedBlock<char> block(alloc(600));
            throw 1;
        } catch (int) {
        }
    };
    unwindThrough(); // the first throw may set up the runtime's own caches
    int64_t before = MemoryManager::m_InUse;
    unwindThrough();
    EXPECT_EQ(MemoryManager::m_InUse, before);

    {
        ScopedBlock<char> block(alloc(600));
        EXPECT_EQ(MemoryManager::m_InUse, before + 600);
        *block.slot() =
            static_cast<char*>(MemoryManager::ReAlloc(block.get(), 1200, __FILE__, __LINE__, false));
        EXPECT_EQ(MemoryManager::m_InUse, before + 1200);
    }
    EXPECT_EQ(MemoryManager::m_InUse, before);

    char* kept = nullptr;
    {
        ScopedBlock<char> block(alloc(600));
        kept = block.release();
        EXPECT_EQ(block.get(), nullptr);
    }
    EXPECT_EQ(MemoryManager::m_InUse, before + 600);
    MemoryManager::Free(kept);
    EXPECT_EQ(MemoryManager::m_InUse, before);
}

using MemoryManagerReAlloc = MemoryManagerTest;

TEST_F(MemoryManagerReAlloc, OldSizeOfASizeClassBlockIsItsClassSize) {
    SKIP_WITHOUT_SIZE_CLASSES();
    void* p = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 128, __FILE__, __LINE__, false), p);
    void* q = MemoryManager::ReAlloc(p, 100, __FILE__, __LINE__, false);
    EXPECT_NE(q, p) << "128 != 100, so a new block";
    EXPECT_TRUE(MemoryManager::IsAllocated(q));
    const BucketStats before = ClassStats(128);
    EXPECT_EQ(MemoryManager::ReAlloc(q, 0, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(ClassStats(128).used, before.used - 1);
}

TEST_F(MemoryManagerReAlloc, KeepsContentsAndZeroFillsAcrossKinds) {
    struct Case {
        size_t from, to;
    };
    // Small to small, small to tracked, tracked to larger, tracked to smaller, to 16384.
    const Case cases[] = {{20, 60}, {8, 600}, {600, 5000}, {5000, 300}, {700, 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(c.from, __FILE__, __LINE__, false));
        memset(p, 0x5A, c.from);
        auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, c.to, __FILE__, __LINE__, false));
        ASSERT_NE(q, nullptr);
        size_t keep = std::min(c.from, c.to);
        EXPECT_TRUE(AllBytesAre(q, keep, 0x5A));
        if (c.to > keep) {
            EXPECT_TRUE(AllBytesAre(q + keep, c.to - keep, 0));
        }
        MemoryManager::Free(q);
    }
}

TEST_F(MemoryManagerReAlloc, NullPointerAllocatesAndZeroSizeFrees) {
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__, false), nullptr);
    void* p = MemoryManager::ReAlloc(nullptr, 700, __FILE__, __LINE__, false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytesAre(p, 700, 0));
    const Stats before = Stats::Now();
    EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(Stats::Now().inUse, before.inUse - 700);

    void* q = nullptr;
    MemoryManager::SetLength(&q, 40, __FILE__, __LINE__);
    EXPECT_TRUE(MemoryManager::IsAllocated(q));
    MemoryManager::SetLength(&q, 0, __FILE__, __LINE__);
    EXPECT_EQ(q, nullptr);
}

TEST_F(MemoryManagerReAlloc, FailureReportsAndKeepsTheOldBlock) {
    Record();
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(600, __FILE__, __LINE__, false));
    memset(p, 0x11, 600);
    EXPECT_EQ(MemoryManager::ReAlloc(p, g_hugeSize, __FILE__, __LINE__, false), nullptr);
    ASSERT_EQ(Recorder::messages.size(), 1u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_TRUE(AllBytesAre(p, 600, 0x11));
    MemoryManager::Free(p);
}

TEST_F(MemoryManagerReAlloc, UnknownPointerStopsTheProgramWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_pConsoleListener = [](bool debug, const char* text) {
                if (debug) fputs(text, stderr);
            };
            MemoryManager::ReAlloc(g_staticData + 256, 10, __FILE__, __LINE__, false);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

using MemoryManagerAligned = MemoryManagerTest;

TEST_F(MemoryManagerAligned, AlignedBlocksCountTheirUnderlyingBlock) {
    const Stats before = Stats::Now();
    auto* p = static_cast<unsigned char*>(MemoryManager::AllocAligned(1000, 128, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    EXPECT_TRUE(AllBytesAre(p, 1000, 0));
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse + 1000 + 127);
    EXPECT_EQ(MemoryManager::m_StandardCount, before.count + 1);

    // Resizing an aligned block keeps its contents and gives an ordinary block.
    // Its old size reaches to the end of the underlying block (at most 127
    // bytes past the 1000 asked for); everything after that is zero.
    memset(p, 0x33, 1000);
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 3000, __FILE__, __LINE__, false));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(AllBytesAre(q, 1000, 0x33));
    EXPECT_TRUE(AllBytesAre(q + 1127, 3000 - 1127, 0));
    MemoryManager::Free(q);
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse);

    p = static_cast<unsigned char*>(MemoryManager::AllocAligned(1000, 4096, __FILE__, __LINE__, false));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse);
    EXPECT_EQ(MemoryManager::m_StandardCount, before.count);
}

TEST_F(MemoryManagerAligned, SmallAlignedRequestsAndBadArguments) {
    // Small requests come from a class whose blocks are aligned to their size.
    void* p = MemoryManager::AllocAligned(10, 64, __FILE__, __LINE__, false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(10, 48, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(SIZE_MAX, 64, __FILE__, __LINE__, false), nullptr);
}

using MemoryManagerFailure = MemoryManagerTest;

TEST_F(MemoryManagerFailure, HandlerGetsTheMessageAfterAMemoryReport) {
    Record();
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, false), nullptr);
    EXPECT_TRUE(Recorder::messages.empty()) << "0 bytes is not a failure";

    const size_t huge = g_hugeSize;
    EXPECT_EQ(MemoryManager::Alloc(huge, __FILE__, __LINE__, false), nullptr);
    ASSERT_EQ(Recorder::messages.size(), 1u);
    EXPECT_EQ(Recorder::messages[0],
              "Memory allocation failed: Attempting to allocate " + std::to_string(huge) + " bytes\n");
    EXPECT_TRUE(Recorder::fatal[0]);
    EXPECT_NE(Recorder::console.find("Total memory used = "), std::string::npos) << Recorder::console;

    // The C entry points report too; a count * size that overflows fails.
    EXPECT_EQ(_ov_malloc(huge), nullptr);
    EXPECT_EQ(_ov_calloc(SIZE_MAX / 4, 8), nullptr);
    EXPECT_EQ(Recorder::messages.size(), 3u);

    g_MMErrorHandler = nullptr;
    EXPECT_EQ(MemoryManager::Alloc(huge, __FILE__, __LINE__, false), nullptr) << "silent without a handler";
}

TEST_F(MemoryManagerFailure, DumpMemoryReportsTheManagersFigures) {
    void* p = MemoryManager::Alloc(5000, __FILE__, __LINE__, false);
    struct Seen {
        int64_t used = 0, free = 0, peak = 0;
    } seen;
    MemoryManager::DumpMemory(
        [](void* context, const char* name, int64_t value) {
            auto* s = static_cast<Seen*>(context);
            if (strcmp(name, "totalUsed") == 0) s->used = value;
            if (strcmp(name, "free") == 0) s->free = value;
            if (strcmp(name, "peakUsage") == 0) s->peak = value;
        },
        &seen, true);
    EXPECT_EQ(seen.used, MemoryManager::m_InUse);
    EXPECT_EQ(seen.free, MemoryManager::bucketFreeSize());
    EXPECT_EQ(seen.peak, MemoryManager::m_Peak);

    g_pConsoleListener = Recorder::Listener;
    MemoryManager::DumpMemory(nullptr, nullptr, false);
    char expected[128];
    snprintf(expected, sizeof expected, "Total memory used = %lld (0x%08llx) bytes %.2fMB\n",
             static_cast<long long>(seen.used), static_cast<unsigned long long>(seen.used),
             static_cast<double>(static_cast<float>(seen.used) * (1.0f / 1024.0f) * (1.0f / 1024.0f)));
    EXPECT_NE(Recorder::console.find(expected), std::string::npos) << Recorder::console;
    EXPECT_NE(Recorder::console.find("Peak memory used = "), std::string::npos);

    // A figure of 0 is neither passed to the callback nor written.
    std::vector<std::string> names;
    names.reserve(3); // nothing allocates between zeroing the peak and the dump
    const int64_t peak = MemoryManager::m_Peak;
    MemoryManager::m_Peak = 0;
    MemoryManager::DumpMemory(
        [](void* context, const char* name, int64_t) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(name);
        },
        &names, false);
    MemoryManager::m_Peak = std::max(peak, MemoryManager::m_Peak);
    EXPECT_EQ(std::count(names.begin(), names.end(), "peakUsage"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "totalUsed"), 1);
    const size_t lastTotal = Recorder::console.rfind("Total memory used = ");
    ASSERT_NE(lastTotal, std::string::npos);
    EXPECT_EQ(Recorder::console.find("Peak memory used = ", lastTotal), std::string::npos);
    MemoryManager::Free(p);

    const int64_t frames = MemoryManager::m_FrameCount;
    MemoryManager::Memory_Tick();
    EXPECT_EQ(MemoryManager::m_FrameCount, frames + 1);
}

using MemoryManagerOperators = MemoryManagerTest;

TEST_F(MemoryManagerOperators, NewGivesUniqueZeroFilledBlocks) {
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(MemoryManager::IsAllocated(a));
    ::operator delete(a);
    ::operator delete(b);

    // Dirty a block, release it and ask again: new zero-fills.
    for (size_t size : {size_t{40}, size_t{3000}}) {
        void* dirty = ::operator new(size);
        memset(dirty, 0xEE, size);
        ::operator delete(dirty, size);
        void* fresh = ::operator new[](size);
        EXPECT_TRUE(AllBytesAre(fresh, size, 0)) << size;
        ::operator delete[](fresh);
    }

    void* positioned = ::operator new(24, __FILE__, __LINE__);
    EXPECT_TRUE(MemoryManager::IsAllocated(positioned));
    ::operator delete(positioned, __FILE__, __LINE__);

    struct alignas(256) Wide {
        unsigned char bytes[300];
    };
    const Stats before = Stats::Now();
    auto* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 256, 0u);
    EXPECT_TRUE(AllBytesAre(w->bytes, sizeof w->bytes, 0));
    delete w;
    EXPECT_EQ(MemoryManager::m_InUse, before.inUse);
}

TEST_F(MemoryManagerOperators, FailedNewReportsThenThrowsOrGivesNull) {
    Record();
    EXPECT_THROW(static_cast<void>(::operator new(g_hugeSize)), std::bad_alloc);
    EXPECT_EQ(Recorder::messages.size(), 1u);
    EXPECT_EQ(::operator new(g_hugeSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](g_hugeSize, std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_EQ(Recorder::messages.size(), 3u);
}

TEST_F(MemoryManagerOperators, CEntryPoints) {
    EXPECT_EQ(_ov_malloc(0), nullptr);
    EXPECT_EQ(_ov_calloc(0, 8), nullptr);
    auto* z = static_cast<unsigned char*>(_ov_calloc(30, 20));
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(AllBytesAre(z, 600, 0));
    z = static_cast<unsigned char*>(_ov_realloc(z, 50));
    EXPECT_TRUE(AllBytesAre(z, 50, 0));
    _ov_free(z);

    char* copy = _ov_strdup("lantern");
    EXPECT_STREQ(copy, "lantern");
    EXPECT_TRUE(MemoryManager::IsAllocated(copy));
    _ov_free(copy);
    EXPECT_EQ(_ov_strdup(nullptr), nullptr);

    // Memory the system allocator handed out may be released here too.
    _ov_free(malloc(32));
}

TEST(MemoryManagerThreads, ConcurrentAllocationsStayIntactAndBalanced) {
    MemoryManager::Init();
    constexpr size_t kClasses[] = {8, 16, 32, 64, 128, 256, 512, 16384};
    constexpr int kThreads = 4, kRounds = 200, kBatch = 64;
    // Counted in fixed arrays and compared only at the end: the test's own
    // containers and failure messages would otherwise show up in the counts.
    int32_t usedBefore[std::size(kClasses)] = {}, usedAfter[std::size(kClasses)] = {};
    int corrupted[kThreads] = {};
    std::thread threads[kThreads];

    const Stats before = Stats::Now();
    for (size_t i = 0; i < std::size(kClasses) && kSizeClasses; ++i)
        usedBefore[i] = ClassStats(kClasses[i]).used;
    for (int t = 0; t < kThreads; ++t) {
        threads[t] = std::thread([t, &corrupted] {
            void* blocks[kBatch];
            size_t sizes[kBatch];
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kBatch; ++i) {
                    sizes[i] = static_cast<size_t>(1 + (i * 37 + round * 11 + t) % 700);
                    if (i % 16 == 0) sizes[i] = 16384;
                    blocks[i] = MemoryManager::Alloc(sizes[i], __FILE__, __LINE__, false);
                    memset(blocks[i], t + 1, sizes[i]);
                }
                for (int i = 0; i < kBatch; i += 2) {
                    blocks[i] = MemoryManager::ReAlloc(blocks[i], sizes[i] + 100, __FILE__, __LINE__, false);
                }
                for (int i = 0; i < kBatch; ++i) {
                    if (!AllBytesAre(blocks[i], sizes[i], static_cast<unsigned char>(t + 1))) corrupted[t]++;
                    MemoryManager::Free(blocks[i]);
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    const Stats after = Stats::Now();
    for (size_t i = 0; i < std::size(kClasses) && kSizeClasses; ++i)
        usedAfter[i] = ClassStats(kClasses[i]).used;

    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(corrupted[t], 0) << "thread " << t;
    for (size_t i = 0; i < std::size(kClasses); ++i)
        EXPECT_EQ(usedAfter[i], usedBefore[i]) << kClasses[i];
    // Pages added meanwhile stay as tracked blocks; every other block is back.
    if (kSizeClasses) {
        EXPECT_GE(after.inUse, before.inUse);
    } else {
        EXPECT_EQ(after.inUse, before.inUse);
        EXPECT_EQ(after.count, before.count);
    }
}

TEST(MemoryManagerLog, EventsAreFramedAndBufferedToTheFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("farolt_memlog_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string longText(600, 'q');
    for (int capacity : {0, 16, 4096}) {
        SCOPED_TRACE(capacity);
        const fs::path path = dir / ("log" + std::to_string(capacity));
        memLogEvent("nobody listens %d", 1); // no writer: nothing happens
        g_pMemLogWriter = new CLogWriter(path.c_str(), capacity);
        memLogEvent("alloc %d", 42);
        memLogEvent("%s", longText.c_str());
        delete g_pMemLogWriter;
        g_pMemLogWriter = nullptr;

        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string expected = std::string("EVNT\x08\0\0\0", 8) + "alloc 42" +
                               std::string("EVNT\xff\x01\0\0", 8) + std::string(511, 'q');
        EXPECT_EQ(bytes, expected);
    }
    fs::remove_all(dir);
}
