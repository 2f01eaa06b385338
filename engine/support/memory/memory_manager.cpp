// The memory manager: size classes, tracked and aligned blocks, statistics,
// the C entry points and the global allocation operators.
#include "engine/support/memory/memory_manager.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <iterator>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "engine/support/console.h"
#include "engine/support/memory/page_map.h"
#include "engine/support/run_globals.h"
#include "engine/support/support_services.h"

MMErrorHandlerFn g_MMErrorHandler = nullptr;
bool bucketsShouldInit = false;
int64_t MemoryManager::m_Total = 0;
int64_t MemoryManager::m_Peak = 0;
int64_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardCount = 0;
int32_t MemoryManager::m_StandardSize = 0;
int64_t MemoryManager::m_FrameCount = 0;

namespace {

// Blocks made by the manager itself (raw pages, C entry points, operators)
// are recorded under this file and line.
constexpr const char* kOwnFile = __FILE__;
constexpr int kOwnLine = __LINE__;

// The "MemoryManagerMutex": a recursive lock whose hold is a few dozen
// instructions. It spins briefly before sleeping on a futex, because under
// contention a sleeping hand-over costs far more than the work it guards.
// It is constant-initialised, so it exists before the first allocation
// (static constructors allocate) without allocating, and it has no
// destructor, so static destructors may still free.
class MemoryManagerMutex {
public:
    void lock() {
        const uintptr_t self = ThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        for (int spin = 0; spin < 200; ++spin) {
            int expected = 0;
            if (m_state.load(std::memory_order_relaxed) == 0 &&
                m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire))
                return Owned(self);
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        // 2: held, and someone may be asleep waiting for it.
        while (m_state.exchange(2, std::memory_order_acquire) != 0)
            syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
        Owned(self);
    }
    void unlock() {
        if (--m_depth > 0) return;
        m_owner.store(0, std::memory_order_relaxed);
        if (m_state.exchange(0, std::memory_order_release) == 2)
            syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

private:
    // The address of a thread-local byte tells threads apart without a call.
    static uintptr_t ThreadId() {
        static thread_local char marker;
        return reinterpret_cast<uintptr_t>(&marker);
    }
    void Owned(uintptr_t self) {
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }
    std::atomic<int> m_state{0}; // 0 free, 1 held, 2 held with possible sleepers
    std::atomic<uintptr_t> m_owner{0};
    int m_depth = 0;
};
static_assert(sizeof(std::atomic<int>) == sizeof(int));

constinit MemoryManagerMutex g_memoryManagerMutex;

struct MMLock {
    MMLock() { g_memoryManagerMutex.lock(); }
    ~MMLock() { g_memoryManagerMutex.unlock(); }
    MMLock(const MMLock&) = delete;
    MMLock& operator=(const MMLock&) = delete;
};

// ---------------------------------------------------------------------------
// Tracked blocks

constexpr uint32_t kMagic1 = 0xDEADC0DE;
constexpr uint32_t kMagic2 = 0xBAADB00B;
constexpr uint32_t kAlignMarker = 0x1234ABCD;
constexpr size_t kHeaderSize = 64;
// No system allocation can be larger; refusing early also keeps size + header
// from wrapping.
constexpr size_t kMaxTrackedSize = static_cast<size_t>(PTRDIFF_MAX) - kHeaderSize;

struct TrackedHeader {
    uint64_t link;
    const char* file;
    const char* objectName;
    int32_t size;
    uint32_t magic1;
    uint32_t magic2;
    int32_t line;
    int32_t frame;
    uint32_t unused0;
    uint64_t fullSize;
    uint64_t unused1;
};
static_assert(sizeof(TrackedHeader) == kHeaderSize);
static_assert(offsetof(TrackedHeader, size) == 24 && offsetof(TrackedHeader, magic1) == 28 &&
              offsetof(TrackedHeader, magic2) == 32 && offsetof(TrackedHeader, line) == 36 &&
              offsetof(TrackedHeader, frame) == 40 && offsetof(TrackedHeader, fullSize) == 48);

// Words before arbitrary pointers may be unaligned: read them bytewise.
uint32_t ReadU32(const void* at) {
    uint32_t v;
    memcpy(&v, at, sizeof v);
    return v;
}

// Pointers that are not the manager's are probed in front too. Under the
// address sanitizer bytes it has poisoned (redzones, released memory) cannot
// belong to a live header, so they are skipped instead of read.
bool Readable(const void* at, size_t n) {
#ifdef __SANITIZE_ADDRESS__
    return __asan_region_is_poisoned(const_cast<void*>(at), n) == nullptr;
#else
    (void)at, (void)n;
    return true;
#endif
}

bool IsTracked(const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    if (a < kHeaderSize) return false;
    const auto* b = static_cast<const unsigned char*>(p);
    if (!Readable(b - kHeaderSize + offsetof(TrackedHeader, magic1), 8)) return false;
    return ReadU32(b - kHeaderSize + offsetof(TrackedHeader, magic1)) == kMagic1 &&
           ReadU32(b - kHeaderSize + offsetof(TrackedHeader, magic2)) == kMagic2;
}

TrackedHeader* HeaderOf(void* p) {
    return reinterpret_cast<TrackedHeader*>(static_cast<unsigned char*>(p) - kHeaderSize);
}

// The start of the tracked block behind an aligned address, or null when p
// carries no marker or the marker does not lead to a tracked block.
void* AlignedBase(const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    if (a < 8) return nullptr;
    const auto* b = static_cast<const unsigned char*>(p);
    if (!Readable(b - 8, 8)) return nullptr;
    uint32_t distanceWord = ReadU32(b - 4);
    if ((distanceWord & 0x80000000u) == 0 || ReadU32(b - 8) != kAlignMarker) return nullptr;
    uintptr_t distance = distanceWord & 0x7FFFFFFFu;
    if (distance > a) return nullptr;
    void* base = const_cast<unsigned char*>(b - distance);
    return IsTracked(base) ? base : nullptr;
}

// Stat counters of 32 bits wrap rather than overflow.
void AddToStandardSize(int64_t delta) {
    MemoryManager::m_StandardSize = static_cast<int32_t>(
        static_cast<uint32_t>(MemoryManager::m_StandardSize) + static_cast<uint32_t>(delta));
}

void* AllocTracked(size_t size, const char* file, int line, bool clear) {
    if (size > kMaxTrackedSize) return nullptr;
    void* raw = clear ? calloc(1, size + kHeaderSize) : malloc(size + kHeaderSize);
    if (raw == nullptr) return nullptr;

    auto* h = static_cast<TrackedHeader*>(raw);
    h->link = 0;
    h->file = file;
    h->objectName = Current_Object >= 0 ? g_SupportServices.objectName(Current_Object) : nullptr;
    h->size = static_cast<int32_t>(static_cast<uint32_t>(size));
    h->magic1 = kMagic1;
    h->magic2 = kMagic2;
    h->line = line;
    h->frame = g_GlobalGameFrame;
    h->fullSize = size;

    auto s = static_cast<int64_t>(size);
    MMLock lock;
    MemoryManager::m_Total += s;
    if (MemoryManager::m_Total > MemoryManager::m_Peak) MemoryManager::m_Peak = MemoryManager::m_Total;
    MemoryManager::m_InUse += s;
    MemoryManager::m_StandardCount++;
    AddToStandardSize(s);
    return static_cast<unsigned char*>(raw) + kHeaderSize;
}

void ReleaseTracked(void* p) {
    TrackedHeader* h = HeaderOf(p);
    auto s = static_cast<int64_t>(h->fullSize);
    {
        MMLock lock;
        MemoryManager::m_InUse -= s;
        MemoryManager::m_Total -= s;
        AddToStandardSize(-s);
        MemoryManager::m_StandardCount--;
    }
    // The freed memory keeps its bytes: without the magic words cleared, an
    // aligned block later made over this address would pass for a tracked one.
    // Volatile, so the stores are not dropped as dead before free.
    *static_cast<volatile uint32_t*>(&h->magic1) = 0;
    *static_cast<volatile uint32_t*>(&h->magic2) = 0;
    free(h);
}

// Tells the error handler (when installed) that size bytes could not be had.
// Called without the lock held where possible: the runner's handler raises a
// script error, which unwinds.
void ReportAllocFailure(size_t size) {
    if (g_MMErrorHandler == nullptr) return;
    MemoryManager::DumpMemory(nullptr, nullptr, false);
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "Memory allocation failed: Attempting to allocate %llu bytes\n",
             static_cast<unsigned long long>(size));
    g_MMErrorHandler(buffer, true);
}

// ---------------------------------------------------------------------------
// The registered pages, tagged with their class's index.

constinit PageMap g_pageMap;

// Index of the registered class (in g_registeredBuckets, below) with block
// size b.
constexpr int RegisteredIndex(size_t b) {
    return b == 16384 ? 7 : std::countr_zero(b) - 3;
}

// Index of the registered class whose page holds p, -1 for none.
int ClassOf(const void* p) {
    PageMap::Page page = g_pageMap.Find(p);
    return page.first != 0 ? static_cast<int>(page.tag) : -1;
}

// Set by Init; read on every request without the lock.
std::atomic<bool> g_bucketsEnabled{false};
// Under the lock: the registered classes are emptied and their batch arrays
// reserved once, before their first page.
bool g_bucketsSetUp = false;

// Makes room for more batches in b (a system allocation: the array describes
// the manager's own blocks). Under the lock.
bool GrowCuts(CBucketBatches& b) {
    int32_t capacity = b.m_capacity < 64 ? 64 : b.m_capacity * 2;
    auto* grown =
        static_cast<CBucketBatches::Cut*>(realloc(b.m_cuts, sizeof(CBucketBatches::Cut) * capacity));
    if (grown == nullptr) return false;
    b.m_cuts = grown;
    b.m_capacity = capacity;
    return true;
}

void*& Link(void* block) {
    return *static_cast<void**>(block);
}

} // namespace

// ---------------------------------------------------------------------------
// Size classes

template <size_t B, size_t P, bool Registered> void CBucket<B, P, Registered>::Init() {
    m_pages = nullptr;
    m_freeList = nullptr;
    m_used = 0;
    m_free = 0;
    if constexpr (Registered) m_batches.m_numCuts = 0;
}

template <size_t B, size_t P, bool Registered> bool CBucket<B, P, Registered>::AddPage() {
    unsigned char* raw;
    if constexpr (Registered) {
        raw = static_cast<unsigned char*>(MemoryManager::_Alloc(kRawSize, kOwnFile, kOwnLine, false));
        if (raw == nullptr) {
            ReportAllocFailure(kRawSize);
            return false;
        }
        // A page missing from the map could not be told apart from a foreign
        // pointer on release; give it back instead.
        if (!g_pageMap.Insert(reinterpret_cast<uintptr_t>(raw), kRawSize, RegisteredIndex(B))) {
            MemoryManager::Free(raw);
            return false;
        }
    } else {
        raw = static_cast<unsigned char*>(::operator new(kRawSize, std::nothrow));
        if (raw == nullptr) return false;
    }

    memset(raw, 0, 16);
    memset(raw + 16, 0x78, kRawSize - 16);
    void** words = reinterpret_cast<void**>(raw);
    words[0] = m_pages;
    words[1] = Registered ? static_cast<CBucketBase*>(this) : nullptr;
    m_pages = raw;

    // Each block links to the one below it, so the page's last block becomes
    // the head and the page is handed out from its top down.
    uintptr_t first = (reinterpret_cast<uintptr_t>(raw) + 16 + B) / B * B;
    void* prev = m_freeList;
    for (size_t i = 0; i < kBlocksPerPage; ++i) {
        void** block = reinterpret_cast<void**>(first + i * B);
        *block = prev;
        prev = block;
    }
    m_freeList = prev;
    m_free += static_cast<int32_t>(kBlocksPerPage);

    if constexpr (Registered) {
        // Batches from the page's bottom up, so that the one holding the
        // page's last block is the head batch; the odd remainder is the
        // bottom one.
        constexpr auto n = static_cast<int32_t>(kBlocksPerPage);
        int32_t count = n % kBatchBlocks == 0 ? kBatchBlocks : n % kBatchBlocks;
        for (int32_t lo = 0; lo < n; lo += count, count = kBatchBlocks)
            PushCut(reinterpret_cast<void*>(first + static_cast<size_t>(lo) * B), count);
    }
    return true;
}

template <size_t B, size_t P, bool Registered>
void CBucket<B, P, Registered>::PushCut(void* tail, int32_t count) {
    if constexpr (Registered) {
        CBucketBatches& b = m_batches;
        if (b.m_numCuts == b.m_capacity && !GrowCuts(b)) {
            // No room: the blocks join the batch below them. ReserveBatches
            // made room for one, so there is one when the array is full.
            b.m_cuts[b.m_numCuts - 1].count += count;
            return;
        }
        b.m_cuts[b.m_numCuts++] = {tail, count};
    } else {
        (void)tail, (void)count;
    }
}

template <size_t B, size_t P, bool Registered> bool CBucket<B, P, Registered>::ReserveBatches() {
    if constexpr (Registered) return m_batches.m_capacity > 0 || GrowCuts(m_batches);
    return false;
}

template <size_t B, size_t P, bool Registered> bool CBucket<B, P, Registered>::TakeBatch(CFreeChain& chain) {
    if constexpr (Registered) {
        if (m_freeList == nullptr && !AddPage()) return false;
        const CBucketBatches::Cut cut = m_batches.m_cuts[--m_batches.m_numCuts];
        chain = {m_freeList, cut.tail, cut.count};
        m_freeList = Link(cut.tail);
        Link(cut.tail) = nullptr;
        m_free -= cut.count;
        m_used += cut.count;
        return true;
    } else {
        (void)chain;
        return false;
    }
}

template <size_t B, size_t P, bool Registered>
void CBucket<B, P, Registered>::PutBatch(const CFreeChain& chain) {
    Link(chain.tail) = m_freeList;
    m_freeList = chain.head;
    m_free += chain.count;
    m_used -= chain.count;
    PushCut(chain.tail, chain.count);
}

template <size_t B, size_t P, bool Registered> void* CBucket<B, P, Registered>::Alloc(bool clear) {
    if (m_freeList == nullptr && !AddPage()) return nullptr;
    void* block = m_freeList;
    m_freeList = Link(block);
    --m_free;
    ++m_used;
    if constexpr (Registered) {
        if (--m_batches.m_cuts[m_batches.m_numCuts - 1].count == 0) --m_batches.m_numCuts;
    }
    if (clear) memset(block, 0, B);
    return block;
}

namespace {
// True when block lies in the block area of one of the pages linked from pages.
bool InPages(const void* pages, const void* block, size_t pageSize) {
    auto b = reinterpret_cast<uintptr_t>(block);
    for (const void* page = pages; page != nullptr; page = *static_cast<void* const*>(page)) {
        uintptr_t start = reinterpret_cast<uintptr_t>(page) + 16;
        if (b >= start && b < start + pageSize) return true;
    }
    return false;
}
} // namespace

template <size_t B, size_t P, bool Registered> bool CBucket<B, P, Registered>::Free(void* block) {
    if constexpr (!Registered) {
        if (!InPages(m_pages, block, P)) return false;
    }
    Link(block) = m_freeList;
    m_freeList = block;
    ++m_free;
    --m_used;
    if constexpr (Registered) {
        // The block joins the head batch unless that one is full.
        CBucketBatches& b = m_batches;
        if (b.m_numCuts > 0 && b.m_cuts[b.m_numCuts - 1].count < kBatchBlocks)
            ++b.m_cuts[b.m_numCuts - 1].count;
        else
            PushCut(block, 1);
    }
    return true;
}

template <size_t B, size_t P, bool Registered> void CBucket<B, P, Registered>::Check() {
    for (void* block = m_freeList; block != nullptr; block = Link(block)) {
        if (!InPages(m_pages, block, P)) {
            dbg_csol.Output("Free block %p lies outside the pages of the %zu-byte class\n", block, B);
            abort();
        }
    }
}

template <size_t B, size_t P, bool Registered> int32_t CBucket<B, P, Registered>::PageCount() const {
    int32_t n = 0;
    for (const void* page = m_pages; page != nullptr; page = *static_cast<void* const*>(page))
        ++n;
    return n;
}

template struct CBucket<16, 1048576, false>;
template struct CBucket<32768, 1048576, false>;

constinit CStackPageBucket g_StackPageBucket;

namespace {

constinit CBucket<8, 131072, true> g_bucket8;
constinit CBucket<16, 262144, true> g_bucket16;
constinit CBucket<32, 262144, true> g_bucket32;
constinit CBucket<64, 524288, true> g_bucket64;
constinit CBucket<128, 524288, true> g_bucket128;
constinit CBucket<256, 1048576, true> g_bucket256;
constinit CBucket<512, 2097152, true> g_bucket512;
constinit CBucket<16384, 262144, true> g_bucket16384;

CBucketBase* const g_registeredBuckets[] = {&g_bucket8,   &g_bucket16,  &g_bucket32,  &g_bucket64,
                                            &g_bucket128, &g_bucket256, &g_bucket512, &g_bucket16384};
constexpr int kNumClasses = static_cast<int>(sizeof g_registeredBuckets / sizeof g_registeredBuckets[0]);
static_assert(kNumClasses == 8);

// Calls f with the class at index (each class is its own template instance,
// so its non-virtual members are reached through a switch).
template <typename F> decltype(auto) WithClass(int index, F&& f) {
    switch (index) {
    case 0:
        return f(g_bucket8);
    case 1:
        return f(g_bucket16);
    case 2:
        return f(g_bucket32);
    case 3:
        return f(g_bucket64);
    case 4:
        return f(g_bucket128);
    case 5:
        return f(g_bucket256);
    case 6:
        return f(g_bucket512);
    default:
        return f(g_bucket16384);
    }
}

constexpr size_t kClassBlockSize[kNumClasses] = {8, 16, 32, 64, 128, 256, 512, 16384};
constexpr int32_t kClassBatchBlocks[kNumClasses] = {
    decltype(g_bucket8)::kBatchBlocks,   decltype(g_bucket16)::kBatchBlocks,
    decltype(g_bucket32)::kBatchBlocks,  decltype(g_bucket64)::kBatchBlocks,
    decltype(g_bucket128)::kBatchBlocks, decltype(g_bucket256)::kBatchBlocks,
    decltype(g_bucket512)::kBatchBlocks, decltype(g_bucket16384)::kBatchBlocks};
static_assert([] {
    for (int i = 0; i < kNumClasses; ++i)
        if (RegisteredIndex(kClassBlockSize[i]) != i) return false;
    return decltype(g_bucket512)::kBlockSize == 512 && decltype(g_bucket16384)::kBlockSize == 16384;
}());

// Class index by (size + 7) / 8 for sizes 0..512: the smallest class holding
// the size.
constexpr auto kClassBySlot = [] {
    std::array<int8_t, 65> table{};
    for (size_t slot = 0; slot < table.size(); ++slot) {
        int index = 0;
        while (kClassBlockSize[index] < slot * 8)
            ++index;
        table[slot] = static_cast<int8_t>(index);
    }
    return table;
}();

// Index into g_registeredBuckets of the class serving size, -1 for none.
int ClassIndexFor(size_t size) {
    if (size <= 512) return kClassBySlot[(size + 7) >> 3];
    return size == 16384 ? 7 : -1;
}

// Empties the registered classes and reserves their batch arrays, once.
// Under the lock.
bool SetUpClasses() {
    if (g_bucketsSetUp) return true;
    for (int i = 0; i < kNumClasses; ++i) {
        g_registeredBuckets[i]->Init();
        if (!WithClass(i, [](auto& bucket) { return bucket.ReserveBatches(); })) return false;
    }
    g_bucketsSetUp = true;
    return true;
}

// ---------------------------------------------------------------------------
// Thread caches
//
// A thread allocates from and frees to the active chain of its cache for the
// class, without the lock. A release that finds the active chain holding a
// batch's worth turns it into the cache's full batch, sending the older full
// batch (if any) to the shared list; an allocation that finds it empty takes
// the full batch, or else the head batch of the shared list. For one thread the
// blocks thus come back in the order of a single free list (active chain, full
// batch, shared list): last in, first out. A block freed on another thread
// lands in that thread's cache and reaches the others only through the shared
// list, whose batches are handed out last in, first out as well.
//
// The counts are atomics that only the owning thread writes (plain loads and
// stores, no read-modify-write), so that the statistics can add up every live
// cache, under the lock, through the registry. A thread registers on its first
// refill or release, with a pthread key whose destructor gives its cached
// blocks back when the thread exits. After that (thread-exit destructors that
// run later may still allocate), or when registering fails, the thread's
// requests go straight to the shared lists under the lock. Caches live in
// static thread-local storage with no destructor, so nothing here depends on
// the order of static or thread-local destruction.

struct ClassCache {
    void* head = nullptr;
    void* tail = nullptr; // last block of the active chain while count > 0
    std::atomic<int32_t> count{0};
    int32_t limit = 0; // the class's batch size while the cache is live, else 0
    void* fullHead = nullptr;
    void* fullTail = nullptr;
    std::atomic<int32_t> fullCount{0};
};

enum class CacheState : uint8_t {
    kNew,  // not registered yet
    kLive, // in the registry; its counts take part in the statistics
    kDone, // its thread exited or could not register: no caching
};

struct ThreadCache {
    ClassCache classes[kNumClasses];
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;
    CacheState state = CacheState::kNew;
};

constinit thread_local ThreadCache t_cache;

// Under the lock: the live caches, and the key whose destructor retires them.
ThreadCache* g_liveCaches = nullptr;
pthread_key_t g_cacheKey;
bool g_cacheKeyMade = false;

void ReleaseThreadCache(void* cache);

// Enters tc in the registry and arranges for its release at thread exit.
// Under the lock.
bool RegisterCache(ThreadCache& tc) {
    if (!g_cacheKeyMade) {
        if (pthread_key_create(&g_cacheKey, ReleaseThreadCache) != 0) {
            tc.state = CacheState::kDone;
            return false;
        }
        g_cacheKeyMade = true;
    }
    if (pthread_setspecific(g_cacheKey, &tc) != 0) {
        tc.state = CacheState::kDone;
        return false;
    }
    tc.prev = nullptr;
    tc.next = g_liveCaches;
    if (g_liveCaches != nullptr) g_liveCaches->prev = &tc;
    g_liveCaches = &tc;
    for (int i = 0; i < kNumClasses; ++i)
        tc.classes[i].limit = kClassBatchBlocks[i];
    tc.state = CacheState::kLive;
    return true;
}

// Gives every block tc holds back to the shared lists (the full batch first,
// so the active chain ends up at the head) and takes tc out of the registry.
// Under the lock.
void RetireCache(ThreadCache& tc) {
    for (int i = 0; i < kNumClasses; ++i) {
        ClassCache& c = tc.classes[i];
        const int32_t full = c.fullCount.load(std::memory_order_relaxed);
        const int32_t active = c.count.load(std::memory_order_relaxed);
        WithClass(i, [&](auto& bucket) {
            if (full > 0) bucket.PutBatch({c.fullHead, c.fullTail, full});
            if (active > 0) bucket.PutBatch({c.head, c.tail, active});
        });
        c.head = c.tail = c.fullHead = c.fullTail = nullptr;
        c.count.store(0, std::memory_order_relaxed);
        c.fullCount.store(0, std::memory_order_relaxed);
        c.limit = 0;
    }
    if (tc.prev != nullptr) tc.prev->next = tc.next;
    if (tc.next != nullptr) tc.next->prev = tc.prev;
    if (g_liveCaches == &tc) g_liveCaches = tc.next;
    tc.prev = tc.next = nullptr;
    tc.state = CacheState::kDone;
}

// The key's destructor: runs on the exiting thread.
void ReleaseThreadCache(void* cache) {
    MMLock lock;
    RetireCache(*static_cast<ThreadCache*>(cache));
}

// Blocks of class index held by the live caches. Under the lock; exact while
// their threads do not allocate or free meanwhile.
int64_t CachedBlocks(int index) {
    int64_t n = 0;
    for (const ThreadCache* tc = g_liveCaches; tc != nullptr; tc = tc->next) {
        const ClassCache& c = tc->classes[index];
        n += c.count.load(std::memory_order_relaxed) + c.fullCount.load(std::memory_order_relaxed);
    }
    return n;
}

void* PopActive(ClassCache& c) {
    void* block = c.head;
    c.head = Link(block);
    c.count.store(c.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return block;
}

// The active chain is empty: take the full batch, else a batch of the shared
// list (registering the thread first when needed); a thread without a cache
// takes one block from the shared list.
[[gnu::noinline]] void* CacheAllocSlow(int index) {
    ThreadCache& tc = t_cache;
    ClassCache& c = tc.classes[index];
    if (c.fullCount.load(std::memory_order_relaxed) > 0) {
        c.head = c.fullHead;
        c.tail = c.fullTail;
        c.count.store(c.fullCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        c.fullCount.store(0, std::memory_order_relaxed);
        c.fullHead = c.fullTail = nullptr;
        return PopActive(c);
    }
    MMLock lock;
    if (!SetUpClasses()) return nullptr;
    if (tc.state == CacheState::kNew) RegisterCache(tc);
    if (tc.state != CacheState::kLive)
        return WithClass(index, [](auto& bucket) { return bucket.Alloc(false); });
    CFreeChain chain;
    if (!WithClass(index, [&](auto& bucket) { return bucket.TakeBatch(chain); })) return nullptr;
    c.head = chain.head;
    c.tail = chain.tail;
    c.count.store(chain.count, std::memory_order_relaxed);
    return PopActive(c);
}

void* CacheAlloc(int index) {
    ClassCache& c = t_cache.classes[index];
    if (c.head == nullptr) [[unlikely]]
        return CacheAllocSlow(index);
    return PopActive(c);
}

void PushActive(ClassCache& c, void* block, int32_t count) {
    Link(block) = c.head;
    if (count == 0) c.tail = block;
    c.head = block;
    c.count.store(count + 1, std::memory_order_relaxed);
}

// The active chain is full, or the thread has no live cache.
[[gnu::noinline]] void CacheFreeSlow(int index, void* block) {
    ThreadCache& tc = t_cache;
    ClassCache& c = tc.classes[index];
    if (tc.state == CacheState::kLive) {
        if (c.fullCount.load(std::memory_order_relaxed) > 0) {
            MMLock lock;
            WithClass(index, [&](auto& bucket) {
                bucket.PutBatch({c.fullHead, c.fullTail, c.fullCount.load(std::memory_order_relaxed)});
            });
        }
        c.fullHead = c.head;
        c.fullTail = c.tail;
        c.fullCount.store(c.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
        c.head = nullptr;
        PushActive(c, block, 0);
        return;
    }
    MMLock lock;
    if (tc.state == CacheState::kNew && RegisterCache(tc)) return PushActive(c, block, 0);
    WithClass(index, [&](auto& bucket) { bucket.Free(block); });
}

void CacheFree(int index, void* block) {
    ClassCache& c = t_cache.classes[index];
    const int32_t count = c.count.load(std::memory_order_relaxed);
    if (count >= c.limit) [[unlikely]]
        return CacheFreeSlow(index, block);
    PushActive(c, block, count);
}

} // namespace

bool MemoryManager_GetBucketStats(size_t blockSize, BucketStats& out) {
    MMLock lock;
    for (int i = 0; i < kNumClasses; ++i) {
        const CBucketBase* b = g_registeredBuckets[i];
        if (kClassBlockSize[i] != blockSize) continue;
        const int64_t cached = CachedBlocks(i);
        int32_t pages = 0;
        for (const void* page = b->m_pages; page != nullptr; page = *static_cast<void* const*>(page))
            ++pages;
        out = {static_cast<int32_t>(b->m_used - cached), static_cast<int32_t>(b->m_free + cached), pages};
        return true;
    }
    return false;
}

bool MemoryManager_FindPage(const void* p, PageBounds& out) {
    PageMap::Page page = g_pageMap.Find(p);
    if (page.first == 0) return false;
    out = {reinterpret_cast<const void*>(page.first), reinterpret_cast<const void*>(page.last),
           kClassBlockSize[page.tag]};
    return true;
}

// ---------------------------------------------------------------------------
// MemoryManager

void MemoryManager::Init() {
    MMLock lock;
    bucketsShouldInit = true;
#ifndef FAROLT_SYSTEM_ALLOCATOR
    g_bucketsEnabled.store(true, std::memory_order_relaxed);
#endif
}

bool MemoryManager::SizeClassesEnabled() {
    return g_bucketsEnabled.load(std::memory_order_relaxed);
}

size_t MemoryManager::SizeClassFor(size_t size) {
#ifdef FAROLT_SYSTEM_ALLOCATOR
    (void)size;
    return 0;
#else
    int index = ClassIndexFor(size);
    return index < 0 ? 0 : kClassBlockSize[index];
#endif
}

void* MemoryManager::bucketAlloc(size_t size, bool clear) {
    if (!g_bucketsEnabled.load(std::memory_order_relaxed)) return nullptr;
    int index = ClassIndexFor(size);
    if (index < 0) return nullptr;
    void* block = CacheAlloc(index);
    if (block != nullptr && clear) memset(block, 0, kClassBlockSize[index]);
    return block;
}

namespace {
thread_local int64_t t_allocations = 0;
} // namespace

int64_t MemoryManager::ThreadAllocations() {
    return t_allocations;
}

void* MemoryManager::_Alloc(size_t size, const char* file, int line, bool clear) {
    ++t_allocations;
    if (void* block = bucketAlloc(size, clear)) return block;
    return AllocTracked(size, file, line, clear);
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    void* block = _Alloc(size, file, line, clear);
    if (block == nullptr) ReportAllocFailure(size);
    return block;
}

void MemoryManager::Free(void* p) {
    if (p == nullptr) return;
    if (int index = ClassOf(p); index >= 0) {
        CacheFree(index, p);
    } else if (IsTracked(p)) {
        ReleaseTracked(p);
    } else if (void* base = AlignedBase(p)) {
        ReleaseTracked(base);
    } else {
        // Memory from the system allocator (libraries, or an aligned marker
        // that leads nowhere) goes back to it.
        free(p);
    }
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line, bool) {
    if (p == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);

    size_t oldSize;
    if (int index = ClassOf(p); index >= 0) {
        oldSize = kClassBlockSize[index];
    } else if (IsTracked(p)) {
        oldSize = HeaderOf(p)->fullSize;
    } else if (void* base = AlignedBase(p)) {
        oldSize =
            HeaderOf(base)->fullSize - (static_cast<unsigned char*>(p) - static_cast<unsigned char*>(base));
    } else {
        // The size of a foreign block is unknown, so it cannot be copied.
        dbg_csol.Output("Why are we reallocing a block that we didn't alloc?!\n");
        abort();
    }
    if (oldSize == size) return p;
    if (size == 0) {
        Free(p);
        return nullptr;
    }
    void* block = _Alloc(size, file, line, false);
    if (block == nullptr) {
        ReportAllocFailure(size);
        return nullptr;
    }
    size_t keep = oldSize < size ? oldSize : size;
    memcpy(block, p, keep);
    memset(static_cast<unsigned char*>(block) + keep, 0, size - keep);
    Free(p);
    return block;
}

void MemoryManager::SetLength(void** p, size_t size, const char* file, int line) {
    *p = ReAlloc(*p, size, file, line, false);
}

void* MemoryManager::AllocAligned(size_t len, size_t alignment, const char* file, int line, bool clear) {
    if (len == 0) return nullptr;
    // The distance to the aligned address must fit the marker's 31 bits.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > (size_t{1} << 30)) return nullptr;
    if (len > SIZE_MAX - (alignment - 1)) return nullptr;

    auto* block = static_cast<unsigned char*>(_Alloc(len + alignment - 1, file, line, false));
    if (block == nullptr) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(block);
    uintptr_t aligned = (start + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    auto* result = reinterpret_cast<unsigned char*>(aligned);
    if (clear) memset(result, 0, len);
    if (aligned != start) {
        // A tracked block's user area starts 16-aligned, so a distance is at
        // least 16 and the two words fit in front of the aligned address.
        uint32_t marker = kAlignMarker;
        uint32_t distance = static_cast<uint32_t>(aligned - start) | 0x80000000u;
        memcpy(result - 8, &marker, 4);
        memcpy(result - 4, &distance, 4);
    }
    return result;
}

bool MemoryManager::IsAllocated(const void* p) {
    if (p == nullptr) return false;
    return ClassOf(p) >= 0 || IsTracked(p) || AlignedBase(p) != nullptr;
}

int64_t MemoryManager::bucketFreeSize() {
    MMLock lock;
    int64_t total = 0;
    for (int i = 0; i < kNumClasses; ++i)
        total +=
            (g_registeredBuckets[i]->m_free + CachedBlocks(i)) * static_cast<int64_t>(kClassBlockSize[i]);
    total += static_cast<int64_t>(g_StackPageBucket.m_free) * CStackPageBucket::kBlockSize;
    return total;
}

void MemoryManager::DumpMemory(MMDumpCallback callback, void* context, bool quiet) {
    MMLock lock;
    struct Figure {
        const char* name;
        const char* line;
        int64_t value;
    };
    // There is no heap query of a debugger here: the manager's own figures
    // stand for it.
    const Figure figures[] = {
        {"totalUsed", "Total memory used = %lld (0x%08llx) bytes %.2fMB\n", m_InUse},
        {"free", "Free memory = %lld (0x%08llx) bytes %.2fMB\n", bucketFreeSize()},
        {"peakUsage", "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", m_Peak},
    };
    for (const Figure& f : figures)
        if (callback && f.value != 0) callback(context, f.name, f.value);
    if (quiet) return;
    for (const Figure& f : figures) {
        if (f.value == 0) continue;
        float mb = static_cast<float>(f.value) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
        rel_csol.Output(f.line, static_cast<long long>(f.value), static_cast<unsigned long long>(f.value),
                        static_cast<double>(mb));
    }
}

void MemoryManager::Memory_Tick() {
    MMLock lock;
    ++m_FrameCount;
}

// ---------------------------------------------------------------------------
// C entry points

extern "C" {

void* _ov_malloc(size_t size) {
    if (size == 0) return nullptr;
    void* p = MemoryManager::_Alloc(size, kOwnFile, kOwnLine, false);
    if (p == nullptr) ReportAllocFailure(size);
    return p;
}

void* _ov_calloc(size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        ReportAllocFailure(SIZE_MAX);
        return nullptr;
    }
    if (total == 0) return nullptr;
    void* p = MemoryManager::_Alloc(total, kOwnFile, kOwnLine, true);
    if (p == nullptr) ReportAllocFailure(total);
    return p;
}

void* _ov_realloc(void* p, size_t size) {
    return MemoryManager::ReAlloc(p, size, kOwnFile, kOwnLine, false);
}

void _ov_free(void* p) {
    MemoryManager::Free(p);
}

char* _ov_strdup(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::_Alloc(n, kOwnFile, kOwnLine, true));
    if (copy == nullptr) {
        ReportAllocFailure(n);
        return nullptr;
    }
    memcpy(copy, text, n);
    return copy;
}

} // extern "C"

// ---------------------------------------------------------------------------
// Global allocation operators

namespace {

// A zero-filled block for operator new (alignment 0: the default); 0 bytes
// still get a block of their own, since operator new must return distinct
// addresses.
void* OperatorAlloc(size_t size, size_t alignment) {
    if (size == 0) size = 1;
    void* p = alignment != 0 ? MemoryManager::AllocAligned(size, alignment, kOwnFile, kOwnLine, true)
                             : MemoryManager::_Alloc(size, kOwnFile, kOwnLine, true);
    if (p == nullptr) ReportAllocFailure(size);
    return p;
}

void* OperatorAllocOrThrow(size_t size, size_t alignment) {
    void* p = OperatorAlloc(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(size_t size) {
    return OperatorAllocOrThrow(size, 0);
}
void* operator new[](size_t size) {
    return OperatorAllocOrThrow(size, 0);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return OperatorAlloc(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return OperatorAlloc(size, 0);
}
void* operator new(size_t size, std::align_val_t al) {
    return OperatorAllocOrThrow(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al) {
    return OperatorAllocOrThrow(size, static_cast<size_t>(al));
}
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return OperatorAlloc(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return OperatorAlloc(size, static_cast<size_t>(al));
}
void* operator new(size_t size, const char*, int) {
    return OperatorAllocOrThrow(size, 0);
}
void* operator new[](size_t size, const char*, int) {
    return OperatorAllocOrThrow(size, 0);
}

void operator delete(void* p) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, size_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, const char*, int) noexcept {
    MemoryManager::Free(p);
}
void operator delete[](void* p, const char*, int) noexcept {
    MemoryManager::Free(p);
}
