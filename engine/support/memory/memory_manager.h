// The engine's memory manager: every allocation of the engine, the global
// allocation operators and the C entry points handed to libraries.
//
// Any thread may call every operation. Requests of 0..512 bytes and exactly
// 16384 bytes come from size-class buckets (fixed blocks carved from pages that
// are never returned); every other request is a tracked block: a system
// allocation with a 64-byte header in front of the returned address.
//
// Threads: each thread keeps a cache of free blocks per size class and serves
// size-class requests and releases from it without a lock; a block freed on
// another thread than it was allocated on goes to the freeing thread's cache.
// Caches exchange whole batches (pre-linked chains of blocks) with the
// classes' shared free lists, and give back every cached block when their
// thread exits. The recursive lock "MemoryManagerMutex" guards the shared
// lists, the pages, the tracked-block statistics and the caches' registry. A
// pointer's class is found through a lock-free map of the registered pages
// (page_map.h).
//
// Tracked block header (64 bytes, before the user address):
//   +0  u64   link (always 0)
//   +8  ptr   source file text
//   +16 ptr   object name (definition whose event was running) or null
//   +24 s32   requested size (low 32 bits)
//   +28 u32   0xDEADC0DE
//   +32 u32   0xBAADB00B
//   +36 s32   source line
//   +40 s32   game frame at allocation
//   +44 u32   not written
//   +48 u64   full requested size (what release and resize use, so blocks
//             of 2 GiB and more keep their true size)
//   +56 u64   not written
//
// Size-class raw page (page size + block size + 16 bytes):
//   +0  ptr   previous raw page of the class
//   +8  ptr   owning class (registered classes; 0 for the private ones)
//   +16 ..    filled with 0x78 ('x') before the blocks are linked; the first
//             block starts at the first multiple of the block size above +16
//             and page size / block size - 1 blocks follow without gaps.
// Registered pages are entered in the page map; a pointer p belongs to the
// page at raw when raw < p <= raw + raw size - 1.
//
// Aligned block: an ordinary block of len + alignment - 1 bytes; when the
// aligned address differs from the block's, the two 32-bit words just before
// it hold 0x1234ABCD and (distance | 0x80000000).
//
// With FAROLT_SYSTEM_ALLOCATOR (the sanitizer build) the size classes stay off,
// so every request is a tracked block straight from the system allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Replaceable error handler: (message, fatal). Null until the runner's
// installer puts MMErrorHandler there; without one a failed allocation is
// silent.
using MMErrorHandlerFn = void (*)(const char* message, bool fatal);
extern MMErrorHandlerFn g_MMErrorHandler;

// The bucket-initialisation flag: set by Init, which the runner's start-up
// calls again in both passes. Off at load, so every request before start-up
// is a tracked block. The system-allocator build never turns the classes on.
extern bool bucketsShouldInit;

// Callback of DumpMemory: (context, name, value).
using MMDumpCallback = void (*)(void* context, const char* name, int64_t value);

class MemoryManager {
public:
    // Enables the size classes (bucketsShouldInit; idempotent) and creates the lock.
    static void Init();
    // Whether requests are served from the size classes now: after Init, and
    // never in the system-allocator build. Read without the lock.
    static bool SizeClassesEnabled();
    static void Quit() {}

    // 0 bytes -> null. clear: the returned size bytes are zero. On failure
    // (null) the error handler, when installed, gets the failure message
    // after a memory report. The caller owns the block (release with Free).
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // The allocation itself, without failure reporting: a size-class block
    // when one fits, else a tracked block. Null when the system allocation fails.
    static void* _Alloc(size_t size, const char* file, int line, bool clear);
    // A block of the smallest size class holding size (0..512 or exactly 16384),
    // zeroed over the whole block when clear is set; null while the classes are
    // off, for any other size, or when no page can be had. Served from the
    // calling thread's cache; takes the lock only to refill it.
    static void* bucketAlloc(size_t size, bool clear);
    // Returns any kind of block; null is ignored; unknown pointers go to free().
    // Releasing a block twice is not detected.
    static void Free(void* p);
    // Resizes, keeping the contents up to the smaller size and zero-filling
    // the rest; returns the same pointer when the old size (a size-class
    // block's class size) equals size, null for size 0 (the block is freed),
    // otherwise a new ordinary block. On failure: null, the error handler is
    // called and the old block stays valid. A null pointer allocates a
    // zero-filled block. A pointer the manager did not hand out stops the
    // program after a message on dbg_csol. flag is not used.
    static void* ReAlloc(void* p, size_t size, const char* file, int line, bool flag);
    static void SetLength(void** p, size_t size, const char* file, int line);
    // An address aligned to alignment (a power of two, at most 2^30) inside
    // a block of len + alignment - 1 bytes; 0 bytes, a bad alignment or a
    // failed allocation -> null. clear: the len bytes are zero. Release with Free.
    static void* AllocAligned(size_t len, size_t alignment, const char* file, int line, bool clear);
    // True for a size-class block of a registered class (freed or not: pages
    // are never returned), a tracked block, or an aligned address whose
    // marker leads to a tracked block; false for null and anything else.
    // Reads the 64 bytes before p (bytes the address sanitizer has poisoned
    // are taken as no header).
    static bool IsAllocated(const void* p);

    // Reports bytes in tracked blocks (totalUsed), free bytes in size classes
    // (free) and the peak of tracked bytes (peakUsage) to the callback and,
    // unless quiet, to rel_csol; zero values are left out.
    static void DumpMemory(MMDumpCallback callback, void* context, bool quiet);
    // Free bytes held by the registered classes and the interpreter-stack class.
    static int64_t bucketFreeSize();
    // Called once per frame by the frame loop: counts frames in m_FrameCount.
    static void Memory_Tick();
    static void DisplayMemoryError(int64_t size, const char* title) { (void)size, (void)title; }

    // Block size of the size class that would serve this request once the
    // classes are enabled, 0 for a tracked block (always 0 with
    // FAROLT_SYSTEM_ALLOCATOR).
    static size_t SizeClassFor(size_t size);

    // Statistics of tracked blocks.
    static int64_t m_Total;
    static int64_t m_Peak;
    static int64_t m_InUse;
    static int32_t m_StandardCount;
    static int32_t m_StandardSize;
    // Frames counted by Memory_Tick.
    static int64_t m_FrameCount;
    // Blocks handed out to the calling thread so far (allocations, and the
    // new block of a resize); benchmarks read it around steady work.
    static int64_t ThreadAllocations();
};

// Size-class bookkeeping, exposed for diagnostics and tests.
//   Init()      empties the page list, the free list and the used count
//   Check()     stops the program when a free block lies outside the pages
//   GetSize()   the block size
//   Free(b)     pushes b on the free list; a private class first checks that
//               b lies in one of its pages and answers false otherwise
// In a registered class, m_freeList is the shared free list and m_free its
// length; m_used counts the blocks off it: handed out, or held by a thread's
// cache (MemoryManager_GetBucketStats and bucketFreeSize add the caches back).
struct CBucketBase {
    virtual void Init() = 0;
    virtual void Check() = 0;
    virtual size_t GetSize() = 0;
    virtual bool Free(void* block) = 0;
    void* m_pages = nullptr;    // raw pages, linked through word 0
    void* m_freeList = nullptr; // free blocks, linked through word 0
    int32_t m_used = 0;
    int32_t m_free = 0;
};

// A chain of free blocks linked through word 0, the last one linking to null.
struct CFreeChain {
    void* head = nullptr;
    void* tail = nullptr;
    int32_t count = 0;
};

// Where a registered class's free list divides into batches, the unit that
// moves between the shared list and the threads' caches in one step: the last
// block and the block count of every batch, the batch at the head of the list
// last. Every block of the list lies in exactly one batch. The array is a
// system allocation that grows as needed (under the manager's lock).
struct CBucketBatches {
    struct Cut {
        void* tail;
        int32_t count;
    };
    Cut* m_cuts = nullptr;
    int32_t m_numCuts = 0;
    int32_t m_capacity = 0;
};
struct CBucketNoBatches {};

// A size class over block size B and page size P. Registered pages enter the
// page map and come from MemoryManager::_Alloc; their free list is shared by
// the threads' caches and used under the manager's lock. The private classes'
// pages come from the global operator new and their owners serialise them.
// Blocks are handed out from the newest page's highest address down; freed
// blocks are reused last-in, first-out (in a registered class: within the
// thread that freed them, whose cache sits in front of the shared list).
template <size_t B, size_t P, bool Registered> struct CBucket : CBucketBase {
    static_assert((B & (B - 1)) == 0 && B >= sizeof(void*) && P > B);
    static constexpr size_t kBlockSize = B;
    static constexpr size_t kPageSize = P;
    static constexpr size_t kBlocksPerPage = P / B - 1;
    static constexpr size_t kRawSize = P + B + 16;
    // Blocks in a batch. A thread's cache holds at most two batches of a
    // class (up to 256 KiB of 512-byte blocks), enough for the few hundred
    // blocks a frame's work keeps live to stay with their thread.
    static constexpr int32_t kBatchBlocks = B >= 16384 ? 2 : 256;
    void Init() override;
    void Check() override;
    size_t GetSize() override { return B; }
    bool Free(void* block) override;
    // Hands out a block (adding a page when the free list is empty), zeroed
    // when clear is set; null when a new page cannot be had.
    void* Alloc(bool clear);
    int32_t PageCount() const;

    // Registered classes only, under the manager's lock.
    // Room for a few batches, made once before the first page; false when the
    // system allocator refuses it.
    bool ReserveBatches();
    // Moves the batch at the head of the free list (adding a page when the
    // list is empty) into chain; false when a new page cannot be had.
    bool TakeBatch(CFreeChain& chain);
    // Puts a chain of this class's blocks at the head of the free list as one
    // batch (or, when the batch array cannot grow, as part of the one below).
    void PutBatch(const CFreeChain& chain);

    [[no_unique_address]] std::conditional_t<Registered, CBucketBatches, CBucketNoBatches> m_batches;

private:
    bool AddPage();
    void PushCut(void* tail, int32_t count);
};

// The two private classes, used by their owners without the manager's lock.
using CValueSlotBucket = CBucket<16, 1048576, false>;    // script-value slot pool
using CStackPageBucket = CBucket<32768, 1048576, false>; // interpreter stack pages
extern CStackPageBucket g_StackPageBucket;

// Registered-class introspection for tests: used/free counts and pages of the
// class of block size `blockSize` (8..512 or 16384); false when none. The
// counts are exact while no other thread allocates or frees: the blocks in
// every thread's cache count as free.
struct BucketStats {
    int32_t used, free, pages;
};
bool MemoryManager_GetBucketStats(size_t blockSize, BucketStats& out);

// The registered page holding p (raw address < p <= its last byte), for
// tests: false for any other pointer. Lock-free, like the lookup of Free.
struct PageBounds {
    const void* first;
    const void* last;
    size_t blockSize;
};
bool MemoryManager_FindPage(const void* p, PageBounds& out);

// C entry points for libraries (zlib hooks, json-c and the like). They record
// the manager's own file and a fixed line in a tracked block's header and
// report failures like Alloc. _ov_malloc is not zero-filled; _ov_calloc and
// _ov_strdup are (a count * size that overflows fails); 0 bytes -> null.
extern "C" {
void* _ov_malloc(size_t size);
void* _ov_calloc(size_t count, size_t size);
void* _ov_realloc(void* p, size_t size);
void _ov_free(void* p);
char* _ov_strdup(const char* text);
}

// The global allocation operators (every standard form, defined with the
// manager) zero-fill, give a unique block for 0 bytes and report failures like
// Alloc; the throwing forms then throw std::bad_alloc, the no-throw forms give
// null. Every form of delete calls Free. This form takes the caller's
// position, which is not recorded.
void* operator new(size_t size, const char* file, int line);
void* operator new[](size_t size, const char* file, int line);
void operator delete(void* p, const char* file, int line) noexcept;
void operator delete[](void* p, const char* file, int line) noexcept;

// Memory event log. No writer is installed by the system, so memLogEvent
// returns at once unless one is. An event is "EVNT", the text length as a
// 32-bit little-endian integer, then the text (at most 511 characters).
// The writer appends to its file (opened "ab" on each flush) through a buffer
// of capacity bytes; with capacity <= 0 every write goes straight to the file.
// A file that cannot be opened loses the data it was given. Not thread-safe on
// its own: memLogEvent serialises its writes with a lock of its own.
struct CLogWriter {
    CLogWriter(const char* path, int capacity);
    ~CLogWriter(); // flushes
    void Write(const void* data, int length);
    void Flush();
    char* m_path;
    char* m_buffer;
    int m_fill;
    int m_capacity;
};
extern CLogWriter* g_pMemLogWriter;
void memLogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void memLogPushContext(const char*) {}
inline void memLogPopContext() {}

// Engine allocation helpers that pass the caller's position.
#define OV_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define OV_CALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define OV_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__, false)
#define OV_FREE(p) MemoryManager::Free(p)
