// The buffer table: slots, their reservation under "Buffer_Alloc", the
// buffer mutex, and the engine-side entries that reach a buffer by index.
#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/builtins/builtins_lifecycle.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"

Mutex* g_pBufferMutex = nullptr;

namespace {

IBuffer** g_ppBuffers = nullptr;
int g_BufferCapacity = 0;
Mutex* g_pBufferAllocMutex = nullptr;

// Marks a reserved slot until its buffer is stored.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(static_cast<uintptr_t>(1));

// The lowest empty slot, marked reserved; the table doubles (32 at first)
// when none is free.
int ReserveSlot() {
    Buffer_CreateMutexes();
    g_pBufferAllocMutex->Lock();
    int slot = -1;
    for (int i = 0; i < g_BufferCapacity; ++i)
        if (g_ppBuffers[i] == nullptr) {
            slot = i;
            break;
        }
    if (slot < 0) {
        const int capacity = g_BufferCapacity == 0 ? 32 : g_BufferCapacity * 2;
        auto* grown = static_cast<IBuffer**>(OV_CALLOC(sizeof(IBuffer*) * static_cast<size_t>(capacity)));
        if (g_ppBuffers != nullptr) {
            memcpy(static_cast<void*>(grown), g_ppBuffers,
                   sizeof(IBuffer*) * static_cast<size_t>(g_BufferCapacity));
            OV_FREE(g_ppBuffers);
        }
        slot = g_BufferCapacity;
        g_ppBuffers = grown;
        g_BufferCapacity = capacity;
    }
    g_ppBuffers[slot] = kReserved;
    g_pBufferAllocMutex->Unlock();
    return slot;
}

} // namespace

void Buffer_CreateMutexes() {
    if (g_pBufferMutex == nullptr) g_pBufferMutex = new Mutex("g_pBufferMutex");
    if (g_pBufferAllocMutex == nullptr) g_pBufferAllocMutex = new Mutex("Buffer_Alloc");
}

Buffer_AutoMutex::Buffer_AutoMutex() {
    if (g_pBufferMutex != nullptr) g_pBufferMutex->Lock();
}

Buffer_AutoMutex::~Buffer_AutoMutex() {
    if (g_pBufferMutex != nullptr) g_pBufferMutex->Unlock();
}

int CreateBuffer(int size, eBuffer_Format kind, int alignment) {
    if (kind < eBuffer_Format_Fixed || kind > eBuffer_Format_VBuffer) {
        OvError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    const int slot = ReserveSlot();
    IBuffer* buffer = kind == eBuffer_Format_Fast
                          ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                          : new Buffer_Standard(size, kind, alignment);
    g_ppBuffers[slot] = buffer;
    return slot;
}

int AllocateIBuffer(void* memory, int size, bool owns, eBuffer_Format kind, int alignment) {
    const int slot = ReserveSlot();
    IBuffer* buffer;
    if (kind == eBuffer_Format_Fast) {
        buffer = new Buffer_Fast(size, kind, alignment);
        buffer->WriteArray(eBuffer_U8, static_cast<const uint8_t*>(memory), size);
    } else {
        buffer = new Buffer_Standard(memory, size, kind, alignment, owns);
    }
    buffer->m_UsedSize = buffer->m_Size;
    g_ppBuffers[slot] = buffer;
    return slot;
}

int StoreIBuffer(IBuffer* buffer) {
    const int slot = ReserveSlot();
    g_ppBuffers[slot] = buffer;
    return slot;
}

IBuffer* GetIBuffer(int index) {
    if (index < 0 || index >= g_BufferCapacity) return nullptr;
    IBuffer* buffer = g_ppBuffers[index];
    return buffer == kReserved ? nullptr : buffer;
}

void FreeIBuffer(int index) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return;
    g_ppBuffers[index] = nullptr;
    delete buffer;
}

int CountBuffers(int* last, int* capacity) {
    int count = 0;
    *last = -1;
    *capacity = g_BufferCapacity;
    for (int i = 0; i < g_BufferCapacity; ++i)
        if (GetIBuffer(i) != nullptr) {
            ++count;
            *last = i;
        }
    return count;
}

int BufferTableCapacity() {
    return g_BufferCapacity;
}

int Buffer_Write_Array(int index, const uint8_t* bytes, int count) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        OvError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteArray(eBuffer_U8, bytes, count);
}

int OvFRL_BUFFER_Write(int index, int type, RValue* value) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        OvError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(static_cast<eBuffer_Type>(type), value);
}

void FreeAllBuffers() {
    for (int i = 0; i < g_BufferCapacity; ++i)
        FreeIBuffer(i);
}

void BufferTable_Reset() {
    FreeAllBuffers();
    OV_FREE(g_ppBuffers);
    g_ppBuffers = nullptr;
    g_BufferCapacity = 0;
}
