// PLACEHOLDER until the real memory manager lands: plain system allocator.
#include "engine/support/memory_manager.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

MMErrorHandlerFn g_MMErrorHandler = nullptr;
int64_t MemoryManager::m_Total = 0;
int64_t MemoryManager::m_Peak = 0;
int64_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardCount = 0;
int32_t MemoryManager::m_StandardSize = 0;
int64_t MemoryManager::m_FrameCount = 0;
CLogWriter* g_pMemLogWriter = nullptr;

void MemoryManager::Init() {}
void* MemoryManager::Alloc(size_t size, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    return clear ? calloc(1, size) : malloc(size);
}
void* MemoryManager::_Alloc(size_t size, const char* f, int l, bool clear) { return Alloc(size ? size : 1, f, l, clear); }
void MemoryManager::Free(void* p) { free(p); }
void* MemoryManager::ReAlloc(void* p, size_t size, const char*, int, bool)
{
    if (size == 0) { free(p); return nullptr; }
    size_t old = p ? malloc_usable_size(p) : 0;
    char* n = (char*)realloc(p, size);
    if (n && size > old) memset(n + old, 0, size - old);
    return n;
}
void MemoryManager::SetLength(void** p, size_t size, const char* f, int l) { *p = ReAlloc(*p, size, f, l, false); }
void* MemoryManager::AllocAligned(size_t len, size_t a, const char*, int, bool clear)
{
    void* p = aligned_alloc(a, (len + a - 1) / a * a);
    if (p && clear) memset(p, 0, len);
    return p;
}
bool MemoryManager::IsAllocated(const void* p) { return p != nullptr; }
void MemoryManager::DumpMemory(MMDumpCallback, void*, bool) {}
int64_t MemoryManager::bucketFreeSize() { return 0; }
void MemoryManager::Memory_Tick() { ++m_FrameCount; }
size_t MemoryManager::SizeClassFor(size_t) { return 0; }
bool MemoryManager_GetBucketStats(size_t, BucketStats&) { return false; }
extern "C" {
void* _ov_malloc(size_t s) { return s ? malloc(s) : nullptr; }
void* _ov_calloc(size_t c, size_t s) { return c * s ? calloc(c, s) : nullptr; }
void* _ov_realloc(void* p, size_t s) { return MemoryManager::ReAlloc(p, s, "", 0, false); }
void _ov_free(void* p) { free(p); }
char* _ov_strdup(const char* t) { return t ? strdup(t) : nullptr; }
}
void* operator new(size_t size, const char*, int) { return calloc(1, size ? size : 1); }
void* operator new[](size_t size, const char*, int) { return calloc(1, size ? size : 1); }
void operator delete(void* p, const char*, int) noexcept { free(p); }
void operator delete[](void* p, const char*, int) noexcept { free(p); }
void memLogEvent(const char*, ...) {}
