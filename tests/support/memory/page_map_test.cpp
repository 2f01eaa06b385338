// The page map: lookups against a sorted page list searched by lower bound,
// refused pages, and the manager's own pages from their first to last byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/page_map.h"
#include "tests/support/memory/size_classes.h"

namespace {

// A map of its own, whose leaves go with it.
struct TestMap {
    std::unique_ptr<PageMap> map = std::make_unique<PageMap>();
    ~TestMap() { map->ReleaseLeaves(); }
    PageMap* operator->() { return map.get(); }
};

struct Range {
    uintptr_t first, last;
    unsigned tag;
};

// The plain walk: the pages' boundaries as one sorted run (first, last,
// first, last, ...); the lower bound of p lands on an odd position exactly
// when first < p <= last of that page.
const Range* FindInSortedList(const std::vector<Range>& sorted, uintptr_t p) {
    size_t lo = 0, hi = sorted.size() * 2;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uintptr_t boundary = (mid & 1) ? sorted[mid / 2].last : sorted[mid / 2].first;
        if (boundary < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    if ((lo & 1) == 0 || lo >= sorted.size() * 2) return nullptr;
    return &sorted[lo / 2];
}

} // namespace

TEST(PageMap, FindAgreesWithTheSortedListOnRandomPages) {
    // Raw page sizes of the manager's classes, and others a little longer
    // than a chunk.
    const size_t rawSizes[] = {131096, 262160, 262176, 524352, 524416, 1048848, 2097680, 278544};
    // Windows of the address space: an ordinary one, one across a leaf
    // boundary (4 GiB), one ending at the top of the 47-bit space.
    const uintptr_t top = uintptr_t{1} << PageMap::kAddressBits;
    const uintptr_t windows[] = {0x7f1234560010, 0x555600000000 - 0x1000000, top - 0x6000000};

    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        std::vector<Range> pages;
        for (size_t w = 0; w < std::size(windows); ++w) {
            uintptr_t at = windows[w];
            for (int n = 0; n < 100; ++n) {
                size_t size = rng() % 3 == 0 ? PageMap::kChunkSize + 1 + rng() % (3 << 20)
                                             : rawSizes[rng() % std::size(rawSizes)];
                const size_t gaps[] = {0, 1, 16, 80, static_cast<size_t>(rng() % (1 << 20))};
                uintptr_t first = at + gaps[rng() % std::size(gaps)];
                if (first + size > top) {
                    // The last page of the space ends at its very top.
                    if (top - size >= at) pages.push_back({top - size, top - 1, 7});
                    break;
                }
                pages.push_back(
                    {first, first + size - 1, static_cast<unsigned>(rng() % (PageMap::kMaxTag + 1))});
                at = first + size;
            }
        }
        std::shuffle(pages.begin(), pages.end(), rng);

        TestMap map;
        std::vector<Range> sorted;
        int mismatches = 0, probes = 0;
        auto probe = [&](uintptr_t p) {
            ++probes;
            const Range* expected = FindInSortedList(sorted, p);
            PageMap::Page got = map->Find(reinterpret_cast<const void*>(p));
            bool same = expected == nullptr ? got.first == 0
                                            : got.first == expected->first && got.last == expected->last &&
                                                  got.tag == expected->tag;
            if (!same && ++mismatches <= 5) ADD_FAILURE() << "probe " << std::hex << p;
        };
        for (const Range& page : pages) {
            ASSERT_TRUE(map->Insert(page.first, page.last - page.first + 1, page.tag));
            sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), page.first,
                                           [](uintptr_t first, const Range& r) { return first < r.first; }),
                          page);
            // The edges of a page entered earlier, and points around it.
            const Range& some = sorted[rng() % sorted.size()];
            for (uintptr_t p : {some.first - 1, some.first, some.first + 1, some.last - 1, some.last,
                                some.last + 1, some.first + (some.last - some.first) / 2})
                probe(p);
            for (int i = 0; i < 4; ++i)
                probe(windows[rng() % std::size(windows)] + rng() % (400u << 20));
        }
        probe(0);
        probe(top);
        probe(UINTPTR_MAX);
        EXPECT_EQ(mismatches, 0) << "of " << probes << " probes";
        EXPECT_GT(probes, 2000);
    }
}

TEST(PageMap, RefusedPagesLeaveNoTrace) {
    TestMap map;
    const uintptr_t base = 0x600000000000;
    ASSERT_TRUE(map->Insert(base, 300000, 3));

    struct Case {
        const char* what;
        uintptr_t first;
        size_t size;
        unsigned tag;
    };
    const uintptr_t top = uintptr_t{1} << PageMap::kAddressBits;
    const Case refused[] = {
        {"no longer than a chunk", base + 0x1000000, PageMap::kChunkSize, 1},
        {"overlaps the end of a page", base + 299000, 300000, 1},
        {"overlaps the start of a page", base - 299000, 300000, 1},
        {"past the 47-bit space", top - 200000, 300000, 1},
        {"at address 0", 0, 300000, 1},
        {"tag too large", base + 0x1000000, 300000, PageMap::kMaxTag + 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(map->Insert(c.first, c.size, c.tag));
        // Bytes of the refused page outside the entered one stay unknown.
        for (uintptr_t p : {c.first + 1, c.first + c.size - 1})
            if (p <= base || p > base + 299999) {
                EXPECT_EQ(map->Find(reinterpret_cast<void*>(p)).first, 0u);
            }
    }
    EXPECT_EQ(map->Find(reinterpret_cast<void*>(base + 299999)).tag, 3u);
    // The smallest page accepted: one byte longer than a chunk, just after
    // the first page.
    EXPECT_TRUE(map->Insert(base + 300000, PageMap::kChunkSize + 1, 4));
    EXPECT_EQ(map->Find(reinterpret_cast<void*>(base + 300000)).first, 0u)
        << "a page's first byte is not its own";
    EXPECT_EQ(map->Find(reinterpret_cast<void*>(base + 300001)).tag, 4u);
}

TEST(MemoryManagerPages, EachPageCoversItsBytesAfterTheFirstThroughItsLast) {
    SKIP_WITHOUT_SIZE_CLASSES();
    MemoryManager::Init();
    struct Class {
        size_t blockSize, pageSize;
    };
    const Class classes[] = {{8, 131072},   {16, 262144},   {32, 262144},   {64, 524288},
                             {128, 524288}, {256, 1048576}, {512, 2097152}, {16384, 262144}};
    for (const Class& c : classes) {
        SCOPED_TRACE(c.blockSize);
        void* block = MemoryManager::Alloc(c.blockSize, __FILE__, __LINE__, false);
        PageBounds page{};
        ASSERT_TRUE(MemoryManager_FindPage(block, page));
        auto first = static_cast<const unsigned char*>(page.first);
        auto last = static_cast<const unsigned char*>(page.last);
        EXPECT_EQ(page.blockSize, c.blockSize);
        EXPECT_EQ(static_cast<size_t>(last - first + 1), c.pageSize + c.blockSize + 16);
        EXPECT_TRUE(first < block && block <= last);

        // The raw page is a tracked block of the manager's: its header holds
        // the raw size and the magic words, and word 1 names the class.
        int32_t headerSize;
        uint32_t magic;
        memcpy(&headerSize, first - 64 + 24, 4);
        memcpy(&magic, first - 64 + 28, 4);
        EXPECT_EQ(static_cast<size_t>(headerSize), c.pageSize + c.blockSize + 16);
        EXPECT_EQ(magic, 0xDEADC0DEu);
        EXPECT_TRUE(MemoryManager::IsAllocated(first));

        PageBounds other{};
        EXPECT_FALSE(MemoryManager_FindPage(first, other)) << "the first byte is the tracked block's";
        ASSERT_TRUE(MemoryManager_FindPage(first + 1, other));
        EXPECT_EQ(other.first, page.first);
        ASSERT_TRUE(MemoryManager_FindPage(last, other));
        EXPECT_EQ(other.first, page.first);
        if (MemoryManager_FindPage(last + 1, other)) {
            EXPECT_NE(other.first, page.first);
        }
        MemoryManager::Free(block);
    }

    // Foreign pointers.
    static const char staticText[64] = "not the manager's";
    int onStack = 0;
    void* systemBlock = malloc(100);
    void* tracked = MemoryManager::Alloc(2000, __FILE__, __LINE__, false);
    const void* foreign[] = {nullptr,
                             staticText + 32,
                             &onStack,
                             systemBlock,
                             tracked,
                             reinterpret_cast<void*>(uintptr_t{1} << 47),
                             reinterpret_cast<void*>(UINTPTR_MAX)};
    for (const void* p : foreign) {
        PageBounds page{};
        EXPECT_FALSE(MemoryManager_FindPage(p, page)) << p;
    }
    free(systemBlock);
    MemoryManager::Free(tracked);
}
