// IBuffer: the engine's byte buffer, read and written as typed little-endian
// values at a cursor. This build holds the typed operations that value
// serialisation and the saved virtual keys use (s16, u32, s32, f32, f64,
// string, u64) over fixed and growing storage; the other kinds, types and
// operations join it later.
//
// Fields (in order): storage block, allocated size (size + alignment), data
// pointer (storage rounded up to the alignment), size, alignment (power of
// two, 1..1024), kind, cursor, used size (high-water mark of written bytes),
// alignment phase (0 outside wrap buffers), scratch value, owns storage,
// in-use count.
//
// No lock: a buffer is used by one thread at a time.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

enum eBuffer_Format : int32_t {
    eBuffer_Format_Fixed = 0,
    eBuffer_Format_Grow = 1,
    eBuffer_Format_Wrap = 2,
    eBuffer_Format_Fast = 3,
    eBuffer_Format_VBuffer = 4,
};

enum eBuffer_Type : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

class IBuffer {
public:
    // No storage, size 0, alignment 1, kind grow.
    IBuffer();
    // Owns size + alignment zero-filled bytes; the alignment is rounded up to a
    // power of two (1..1024).
    IBuffer(int size, eBuffer_Format kind, int alignment);
    // Adopts the caller's memory without copying; frees it on destruction only
    // when owns is set (it must then come from the memory manager).
    IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Writes one value at the (aligned) cursor. 0 on success; -1 for a type not
    // handled here or a string value without text; -2 when a buffer that does
    // not grow has no room (nothing is written).
    virtual int Write(eBuffer_Type type, RValue* value);
    // Reads one value at the (aligned) cursor into *out, which must hold a valid
    // value (its reference is released first). u32 and u64 give int64, s16 and
    // s32 give int32, f32 and f64 a number, string a new string. 0 on success; -1 when the
    // value does not fit in the rest of the buffer (*out is then the number -3)
    // or for a type not handled here (*out is the number 0).
    virtual int Read(eBuffer_Type type, RValue* out);

    // Copies size * count raw bytes to the (aligned) cursor. 0 on success; -2
    // when a buffer that does not grow has no room (nothing is written).
    int Write(const void* data, int size, int count);

    // Writes a text as a string; a null text is written as the byte 4 and a zero byte.
    int Write(const char* text);
    // Reads a string; a new copy of its text (free with OvStrFree), or null when
    // no string could be read.
    char* ReadString();

    // Rounds an alignment request up to a power of two: <2 -> 1, ..., >512 -> 1024.
    static int RoundAlignment(int alignment);

    int GetSize() const { return m_Size; }
    int GetUsedSize() const { return m_UsedSize; }
    int GetCursor() const { return m_BufferIndex; }
    void SetCursor(int cursor) { m_BufferIndex = cursor < 0 ? 0 : cursor; }
    uint8_t* GetData() const { return m_pData; }

    uint8_t* m_pRAWUnalignedData;
    int m_UnalignedSize;
    uint8_t* m_pData;
    int m_Size;
    int m_Alignment;
    eBuffer_Format m_Type;
    int m_BufferIndex;
    int m_UsedSize;
    int m_AlignmentOffset;
    RValue m_Temp;
    bool m_OwnsStorage;
    int m_RefCount;

protected:
    // Aligns the cursor and makes room for n bytes at it; false when the buffer
    // cannot hold them.
    bool PrepareWrite(int n);
    // Replaces the storage by one of newSize bytes, keeping the contents.
    void Resize(int newSize);
};

// The concrete buffer of every kind but fast.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// The buffer table (main thread). CreateBuffer: a new buffer of size bytes
// of that kind and alignment in the first free slot; its index. GetIBuffer:
// the buffer in a slot, null for an empty or unknown slot. FreeIBuffer:
// destroys the buffer in slot index and empties the slot (nothing for an
// empty or unknown slot).
int CreateBuffer(int size, eBuffer_Format kind, int alignment);
IBuffer* GetIBuffer(int index);
void FreeIBuffer(int index);
