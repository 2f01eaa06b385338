// The engine's memory manager: every allocation of the engine, the global
// allocation operators and the C entry points handed to libraries.
//
// Any thread may call every operation; one recursive lock, "MemoryManagerMutex",
// serialises them. Requests of 0..512 bytes and exactly 16384 bytes come from
// size-class buckets (fixed blocks carved from pages that are never returned);
// every other request is a tracked block: a system allocation with a 64-byte
// header in front of the returned address.
//
// Tracked block header (64 bytes, before the user address):
//   +0  u64   link (always 0)
//   +8  ptr   source file text
//   +16 ptr   object name (definition whose event was running) or null
//   +24 s32   requested size
//   +28 u32   0xDEADC0DE
//   +32 u32   0xBAADB00B
//   +36 s32   source line
//   +40 s32   game frame at allocation
//   +44 ..    20 bytes, not written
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

// Replaceable error handler: (message, fatal). Null until the runner installs one.
using MMErrorHandlerFn = void (*)(const char* message, bool fatal);
extern MMErrorHandlerFn g_MMErrorHandler;

// Callback of DumpMemory: (context, name, value).
using MMDumpCallback = void (*)(void* context, const char* name, int64_t value);

class MemoryManager {
public:
    // Enables the size classes (idempotent) and creates the lock.
    static void Init();
    static void Quit() {}

    // 0 bytes -> null. clear: the returned size bytes are zero.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    static void* _Alloc(size_t size, const char* file, int line, bool clear);
    // Returns any kind of block; null is ignored; unknown pointers go to free().
    static void Free(void* p);
    // Resizes; always returns an ordinary block (or the same pointer when the
    // size is unchanged, null for size 0). The old block stays valid on failure.
    static void* ReAlloc(void* p, size_t size, const char* file, int line, bool flag);
    static void SetLength(void** p, size_t size, const char* file, int line);
    // alignment is a power of two; 0 bytes -> null.
    static void* AllocAligned(size_t len, size_t alignment, const char* file, int line, bool clear);
    // True for any block this manager handed out and has not released.
    static bool IsAllocated(const void* p);

    static void DumpMemory(MMDumpCallback callback, void* context, bool quiet);
    static int64_t bucketFreeSize();
    static void Memory_Tick();
    static void DisplayMemoryError(int64_t size, const char* title) { (void)size, (void)title; }

    // Block size of the size class that would serve this request, 0 for a tracked block.
    static size_t SizeClassFor(size_t size);

    // Statistics of tracked blocks.
    static int64_t m_Total;
    static int64_t m_Peak;
    static int64_t m_InUse;
    static int32_t m_StandardCount;
    static int32_t m_StandardSize;
    // Frames counted by Memory_Tick.
    static int64_t m_FrameCount;
};

// Size-class bookkeeping, exposed for diagnostics and tests.
struct CBucketBase {
    virtual void Init() = 0;
    virtual void Check() = 0;
    virtual size_t GetSize() = 0;
    virtual bool Free(void* block) = 0;
    void* m_pages = nullptr;     // raw pages, linked through word 0
    void* m_freeList = nullptr;  // free blocks, linked through word 0
    int32_t m_used = 0;
    int32_t m_free = 0;
};

// A size class over block size B and page size P; Registered pages enter the
// global page list and come from MemoryManager::_Alloc.
template <size_t B, size_t P, bool Registered>
struct CBucket : CBucketBase {
    static constexpr size_t kBlockSize = B;
    static constexpr size_t kPageSize = P;
    static constexpr size_t kBlocksPerPage = P / B - 1;
    static constexpr size_t kRawSize = P + B + 16;
    void Init() override;
    void Check() override;
    size_t GetSize() override { return B; }
    bool Free(void* block) override;
    // Hands out a block (adding a page when the free list is empty); null on failure.
    void* Alloc(bool clear);
    int32_t PageCount() const;
};

// The two private classes, used by their owners without the manager's lock.
using CValueSlotBucket = CBucket<16, 1048576, false>;     // script-value slot pool
using CStackPageBucket = CBucket<32768, 1048576, false>;  // interpreter stack pages
extern CStackPageBucket g_StackPageBucket;

// Registered-class introspection for tests: used/free counts and pages of the
// class of block size `blockSize` (8..512 or 16384); false when none.
struct BucketStats {
    int32_t used, free, pages;
};
bool MemoryManager_GetBucketStats(size_t blockSize, BucketStats& out);

// C entry points for libraries (zlib hooks, json-c and the like).
extern "C" {
void* _ov_malloc(size_t size);
void* _ov_calloc(size_t count, size_t size);
void* _ov_realloc(void* p, size_t size);
void _ov_free(void* p);
char* _ov_strdup(const char* text);
}

// Allocation operator that records the caller's position (not stored).
void* operator new(size_t size, const char* file, int line);
void* operator new[](size_t size, const char* file, int line);
void operator delete(void* p, const char* file, int line) noexcept;
void operator delete[](void* p, const char* file, int line) noexcept;

// Memory event log. No writer is installed by the system, so memLogEvent
// returns at once unless one is.
struct CLogWriter {
    CLogWriter(const char* path, int capacity);
    ~CLogWriter();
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
