// The memory manager: size classes, tracked and aligned blocks, statistics,
// the C entry points and the global allocation operators.
#include "engine/support/memory/memory_manager.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "engine/support/console.h"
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
    MemoryManager::m_InUse -= s;
    MemoryManager::m_Total -= s;
    AddToStandardSize(-s);
    MemoryManager::m_StandardCount--;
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
// Global page list: {first byte, last byte} of every registered raw page,
// sorted by first byte.

struct PageRange {
    uintptr_t first;
    uintptr_t last;
};

PageRange* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;

bool g_bucketsSetUp = false;

bool PageListInsert(const void* raw, size_t rawSize) {
    if (g_bucketNumPages + 1 >= pagedata_size) {
        int capacity = pagedata_size + pagedata_size / 2;
        // Not through the manager: the list describes the manager's own pages.
        auto* grown = static_cast<PageRange*>(realloc(g_pages, sizeof(PageRange) * capacity));
        if (grown == nullptr) return false;
        g_pages = grown;
        pagedata_size = capacity;
    }
    auto first = reinterpret_cast<uintptr_t>(raw);
    int at = 0;
    while (at < g_bucketNumPages && g_pages[at].first <= first)
        ++at;
    memmove(g_pages + at + 1, g_pages + at, sizeof(PageRange) * (g_bucketNumPages - at));
    g_pages[at] = {first, first + rawSize - 1};
    ++g_bucketNumPages;
    return true;
}

// The registered class whose page holds p, or null. The entries form one
// sorted run of 2 * count boundaries (first, last, first, last, ...); the
// lower bound of p lands on an odd position exactly when first < p <= last.
CBucketBase* FindBucket(const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    size_t lo = 0, hi = static_cast<size_t>(g_bucketNumPages) * 2;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const PageRange& r = g_pages[mid / 2];
        uintptr_t boundary = (mid & 1) ? r.last : r.first;
        if (boundary < a)
            lo = mid + 1;
        else
            hi = mid;
    }
    if ((lo & 1) == 0 || lo >= static_cast<size_t>(g_bucketNumPages) * 2) return nullptr;
    CBucketBase* owner;
    memcpy(&owner, reinterpret_cast<const unsigned char*>(g_pages[lo / 2].first) + sizeof(void*),
           sizeof owner);
    return owner;
}

} // namespace

// ---------------------------------------------------------------------------
// Size classes

template <size_t B, size_t P, bool Registered> void CBucket<B, P, Registered>::Init() {
    m_pages = nullptr;
    m_freeList = nullptr;
    m_used = 0;
    m_free = 0;
}

template <size_t B, size_t P, bool Registered> bool CBucket<B, P, Registered>::AddPage() {
    unsigned char* raw;
    if constexpr (Registered) {
        raw = static_cast<unsigned char*>(MemoryManager::_Alloc(kRawSize, kOwnFile, kOwnLine, false));
        if (raw == nullptr) {
            ReportAllocFailure(kRawSize);
            return false;
        }
        // A page missing from the list could not be told apart from a foreign
        // pointer on release; give it back instead.
        if (!PageListInsert(raw, kRawSize)) {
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
    return true;
}

template <size_t B, size_t P, bool Registered> void* CBucket<B, P, Registered>::Alloc(bool clear) {
    if (m_freeList == nullptr && !AddPage()) return nullptr;
    void* block = m_freeList;
    m_freeList = *static_cast<void**>(block);
    --m_free;
    ++m_used;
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
    *static_cast<void**>(block) = m_freeList;
    m_freeList = block;
    ++m_free;
    --m_used;
    return true;
}

template <size_t B, size_t P, bool Registered> void CBucket<B, P, Registered>::Check() {
    for (void* block = m_freeList; block != nullptr; block = *static_cast<void**>(block)) {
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

// Index into g_registeredBuckets of the class serving size, -1 for none.
int ClassIndexFor(size_t size) {
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    if (size <= 32) return 2;
    if (size <= 64) return 3;
    if (size <= 128) return 4;
    if (size <= 256) return 5;
    if (size <= 512) return 6;
    if (size == 16384) return 7;
    return -1;
}

// Hands out a block of the class at index (each class is its own template
// instance, so the non-virtual Alloc is reached through a switch).
void* AllocFromClass(int index, bool clear) {
    switch (index) {
    case 0:
        return g_bucket8.Alloc(clear);
    case 1:
        return g_bucket16.Alloc(clear);
    case 2:
        return g_bucket32.Alloc(clear);
    case 3:
        return g_bucket64.Alloc(clear);
    case 4:
        return g_bucket128.Alloc(clear);
    case 5:
        return g_bucket256.Alloc(clear);
    case 6:
        return g_bucket512.Alloc(clear);
    case 7:
        return g_bucket16384.Alloc(clear);
    default:
        return nullptr;
    }
}

} // namespace

bool MemoryManager_GetBucketStats(size_t blockSize, BucketStats& out) {
    MMLock lock;
    for (CBucketBase* b : g_registeredBuckets) {
        if (b->GetSize() != blockSize) continue;
        int32_t pages = 0;
        for (const void* page = b->m_pages; page != nullptr; page = *static_cast<void* const*>(page))
            ++pages;
        out = {b->m_used, b->m_free, pages};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// MemoryManager

void MemoryManager::Init() {
    MMLock lock;
    bucketsShouldInit = true;
}

bool MemoryManager::SizeClassesEnabled() {
#ifdef FAROLT_SYSTEM_ALLOCATOR
    return false;
#else
    return bucketsShouldInit;
#endif
}

size_t MemoryManager::SizeClassFor(size_t size) {
#ifdef FAROLT_SYSTEM_ALLOCATOR
    (void)size;
    return 0;
#else
    int index = ClassIndexFor(size);
    return index < 0 ? 0 : g_registeredBuckets[index]->GetSize();
#endif
}

void* MemoryManager::bucketAlloc(size_t size, bool clear) {
    if (!SizeClassesEnabled()) return nullptr;
    int index = ClassIndexFor(size);
    if (index < 0) return nullptr;
    if (!g_bucketsSetUp) {
        pagedata_size = 16;
        g_pages = static_cast<PageRange*>(malloc(sizeof(PageRange) * pagedata_size));
        if (g_pages == nullptr) {
            pagedata_size = 0;
            return nullptr;
        }
        for (CBucketBase* b : g_registeredBuckets)
            b->Init();
        g_bucketsSetUp = true;
    }
    return AllocFromClass(index, clear);
}

void* MemoryManager::_Alloc(size_t size, const char* file, int line, bool clear) {
    MMLock lock;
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
    MMLock lock;
    if (CBucketBase* bucket = FindBucket(p)) {
        bucket->Free(p);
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

    void* block;
    {
        MMLock lock;
        size_t oldSize;
        if (CBucketBase* bucket = FindBucket(p)) {
            oldSize = bucket->GetSize();
        } else if (IsTracked(p)) {
            oldSize = HeaderOf(p)->fullSize;
        } else if (void* base = AlignedBase(p)) {
            oldSize = HeaderOf(base)->fullSize -
                      (static_cast<unsigned char*>(p) - static_cast<unsigned char*>(base));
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
        block = _Alloc(size, file, line, false);
        if (block != nullptr) {
            size_t keep = oldSize < size ? oldSize : size;
            memcpy(block, p, keep);
            memset(static_cast<unsigned char*>(block) + keep, 0, size - keep);
            Free(p);
            return block;
        }
    }
    ReportAllocFailure(size);
    return nullptr;
}

void MemoryManager::SetLength(void** p, size_t size, const char* file, int line) {
    *p = ReAlloc(*p, size, file, line, false);
}

void* MemoryManager::AllocAligned(size_t len, size_t alignment, const char* file, int line, bool clear) {
    if (len == 0) return nullptr;
    // The distance to the aligned address must fit the marker's 31 bits.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > (size_t{1} << 30)) return nullptr;
    if (len > SIZE_MAX - (alignment - 1)) return nullptr;

    MMLock lock;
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
    MMLock lock;
    return FindBucket(p) != nullptr || IsTracked(p) || AlignedBase(p) != nullptr;
}

int64_t MemoryManager::bucketFreeSize() {
    MMLock lock;
    int64_t total = 0;
    for (CBucketBase* b : g_registeredBuckets)
        total += static_cast<int64_t>(b->m_free) * b->GetSize();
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
