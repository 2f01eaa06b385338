// IBuffer: the engine's byte buffer, read and written as typed little-endian
// values at a cursor or at absolute offsets; and the buffer table that gives
// scripts small integer indices for buffers.
//
// Callers: the buffer builtins (buffer_builtins.h), value, instance, globals
// and camera serialisation, the virtual keys, the input sink, the remote
// debugger's state block and the HTTP events. Main thread; native extensions
// take g_pBufferMutex first. An IBuffer has no lock of its own.
//
// Kinds (eBuffer_Format):
//   0 fixed   a value that does not fit at the end fails with -2
//   1 grow    the storage doubles (from 4 when empty) until the value fits
//   2 wrap    positions continue from offset 0, modulo the size
//   3 fast    Buffer_Fast: u8 only, no alignment, fails with -2 at the end
//   4 vbuffer as fixed
//
// Data types (eBuffer_Type), bytes (SizeOf) and the script value a read gives:
//   1 u8 1 int32   2 s8 1 int32   3 u16 2 int32   4 s16 2 int32
//   5 u32 4 int64  6 s32 4 int32  7 f16 2 real    8 f32 4 real
//   9 f64 8 real   10 bool 1 int32 (the stored byte)
//   11 string 0 (text + zero byte) string       12 u64 8 int64
//   13 text 0 (text bytes only) string, read as type 11
//
// Fields (in order): storage block, allocated size (size + alignment), data
// pointer (storage rounded up to the alignment), size, alignment (power of
// two, 1..1024), kind, cursor (never negative; may lie past the size after a
// seek, except in wrap buffers), used size (high-water mark of written bytes,
// 0..size), alignment phase (wrap buffers: where offset 0 lies in the
// alignment grid of the endless stream; else 0), scratch value, owns
// storage, in-use count (pending asynchronous loads into the buffer).
//
// Result codes: 0 success, -1 bad type or missing text, -2 no room, -4 a type
// other than u8 where only u8 is taken. Sizes, offsets and their sums are
// computed in 64 bits: a buffer never grows past what a signed 32-bit size
// holds (with its alignment), and operations that would need more fail with
// their no-room result. A wrap buffer of size 0 holds no position: writes
// give -2, reads -1 with the real -3, and peeks, pokes and seeks change nothing.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class Mutex;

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

enum eBuffer_Seek : int32_t {
    eBuffer_Seek_Start = 0,
    eBuffer_Seek_Relative = 1,
    eBuffer_Seek_End = 2,
};

class IBuffer {
public:
    // No storage, size 0, alignment 1, kind grow.
    IBuffer();
    // Owns size + alignment zero-filled bytes (a negative size counts as 0);
    // the alignment is rounded up to a power of two (RoundAlignment).
    IBuffer(int size, eBuffer_Format kind, int alignment);
    // Adopts the caller's memory without copying; frees it on destruction only
    // when owns is set (it must then come from the memory manager).
    IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Writes one value at the aligned cursor (types 11 and 13 take the text of
    // the value; integers keep their low bits). 0; -1 for a type outside
    // 1..13 or a string value without text; -2 when there is no room (nothing
    // is written).
    virtual int Write(eBuffer_Type type, RValue* value);
    // Appends count raw bytes at the cursor (no alignment). type must be u8,
    // else -4. 0; -2 when a buffer that neither grows nor wraps has no room
    // for all of them (nothing is written).
    virtual int WriteArray(eBuffer_Type type, const uint8_t* bytes, int count);
    // Reads one value at the aligned cursor into *out (which must hold a valid
    // value; it is released first). 0; -1 when the value does not fit (*out is
    // the real -3) or for a type outside 1..13 (*out is the real 0). Bytes
    // never written read as zero.
    virtual int Read(eBuffer_Type type, RValue* out);
    // Moves the cursor (eBuffer_Seek); returns the new cursor.
    virtual int Seek(int origin, int offset);
    // Reads a value at an absolute offset without moving the cursor; out of
    // range leaves *out as the caller set it.
    virtual void Peek(int offset, eBuffer_Type type, RValue* out);
    // Writes a value at an absolute offset; nothing when it does not fit. The
    // cursor does not move and nothing grows.
    virtual void Poke(int offset, eBuffer_Type type, RValue* value);
    // New size (contents kept, new bytes zero); a negative size changes
    // nothing. Returns the size.
    virtual int Resize(int newSize);
    // Copies length bytes (negative: the whole size) from sourceOffset into
    // destination at destinationOffset (CopyMemoryToBuffer). Null: nothing.
    virtual void Copy(int sourceOffset, int length, IBuffer* destination, int destinationOffset);
    // Repeats one value over length bytes (negative: the whole size) from
    // offset; with stride > 0 elements start every stride bytes, else at each
    // multiple of the alignment. Gap bytes become 0 when zeroGaps is set.
    virtual void Fill(int offset, int length, eBuffer_Type type, RValue* value, int stride, bool zeroGaps);
    // Appends the surface's pixels (32-bit RGBA, rows of width x 4 bytes) at
    // the cursor, one WriteArray per row; nothing when they cannot be read.
    virtual void GetSurface(int surface);
    // Writes width x height x 4 bytes from offset into the whole surface;
    // nothing when they pass the end of the buffer.
    virtual void SetSurface(int surface, int offset);

    // --- files, Base64, digests and compression (buffer_files.cpp) -------------------
    // Two ranges select the bytes:
    //   used range (Save, Base64encode, Compress): offset raised to 0 and, at or
    //     past the used size U, pulled back to U - 1; a negative length means U;
    //     the length is cut to U - offset. Empty when U is 0.
    //   size range (digests): a negative length means the size S. Wrap buffers
    //     bring the offset into 0..S-1 and run on past the end from offset 0 as
    //     often as the length asks; other kinds clamp the offset to 0..S-1 and
    //     cut the length to S - offset. Empty when S is 0.
    // Writes the used range as the whole file (no header) through the file
    // layer (save area, folders created); true when the write succeeded.
    virtual bool Save(const char* name, int offset, int length);
    // Reads the file whole (save area, else bundle) and copies length bytes
    // (negative: all) from sourceOffset to destinationOffset as
    // CopyMemoryToBuffer does (grow buffers and empty ones grow, wrap buffers
    // wrap). False for an "http://" or "https://" name or a missing file; true
    // otherwise, an empty file included.
    virtual bool Load(const char* name, int sourceOffset, int length, int destinationOffset);
    // *result becomes the Base64 text (RFC 4648, '=' padding) of the used range.
    virtual void Base64encode(RValue* result, int offset, int length);
    // Decodes text (up to its first '=' or non-alphabet byte) into a zeroed
    // block of base64_decoded_length bytes and copies length of them (negative:
    // all) to destinationOffset as Load does. False for a null text or a
    // decoded length of 0.
    virtual bool Base64decode(const char* text, int destinationOffset, int length);
    // *result becomes the digest of the size range as lower-case hexadecimal:
    // MD5 32 digits (unchanged for a buffer of size 0), SHA-1 40 digits; CRC32
    // is the real CRC-32 register without its final inversion (crc32.h), 4294967295
    // for an empty range.
    virtual void MD5(RValue* result, int offset, int length);
    virtual void SHA1(RValue* result, int offset, int length);
    virtual void CRC32(RValue* result, int offset, int length);
    // A new block (memory manager; the caller owns it) holding the zlib stream
    // (default level) of the used range, its length in *outLength; null, the
    // length untouched, for an empty range or a zlib failure.
    virtual uint8_t* Compress(int offset, int length, int* outLength);
    // A new block holding the inflated used bytes (read from offset 0), its
    // length in *outLength; null and 0 when there is nothing to inflate, the
    // stream is broken or ends early ("inflate failed with error:%d %s\n" on
    // the release console), or the output would pass Buffer_InflateLimit().
    virtual uint8_t* Decompress(int* outLength);

    // Bytes of a data type (1..12; 0 for any other, 13 included).
    static int SizeOf(int type);
    // Rounds an alignment request up to a power of two: <2 -> 1, ..., >512 -> 1024.
    static int RoundAlignment(int alignment);

    // Copies count bytes (negative: srcSize) from src at srcOffset into dst at
    // dstOffset. grow with a grow destination resizes it to exactly what is
    // needed; wrapDst / wrapSrc make the positions wrap at the ends, else the
    // range is cut to what fits. The used size rises to what was written.
    // Returns the destination position after the copy; -1 for a missing side,
    // srcSize <= 0, an empty destination or a non-wrapping destination offset
    // at or beyond its size. Neither cursor moves.
    static int CopyMemoryToBuffer(IBuffer* dst, const uint8_t* src, int srcSize, int srcOffset, int count,
                                  int dstOffset, bool grow, bool wrapDst, bool wrapSrc);
    // The same between two raw blocks (no growth, no used size).
    static int CopyMemoryToMemory(uint8_t* dst, int dstSize, const uint8_t* src, int srcSize, int srcOffset,
                                  int count, int dstOffset, bool wrapDst, bool wrapSrc);

    // Writes a text as type 11; a null text is written as the byte 4 and a zero byte.
    int Write(const char* text);
    // Reads a type-11 value; a new copy of its text (free with OvStrFree), or
    // null when no string could be read.
    char* ReadString();
    // Raw transfer of size x count bytes at the cursor, without alignment or
    // conversion: grow buffers grow to exactly what is needed, wrap buffers
    // wrap, others are cut at the size. The number of bytes moved.
    int Write(const void* data, int size, int count);
    int Read(void* data, int size, int count);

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
    // Rounds the cursor up to the alignment grid (shifted by the phase) and,
    // in a wrap buffer, brings it back inside the size. False when the aligned
    // cursor does not fit in 32 bits (the cursor is then left as it was).
    bool AlignCursor();
    // In a wrap buffer of size > 0: while cursor >= size, phase += size (mod
    // alignment) and cursor -= size.
    void NormaliseWrap();
    // Stores n bytes at the cursor going round the end (wrap buffers) and
    // moves the cursor past them; the used size becomes the size at each turn.
    void WrapWrite(const uint8_t* bytes, int n);
    void WrapRead(uint8_t* bytes, int n);
    // Raises the used size to end, capped at the size.
    void RaiseUsed(int64_t end);
    // The largest size a buffer of this alignment may take.
    int64_t MaxSize() const;
    // Raises the size to exactly newSize for a raw transfer. The block behind
    // it is reserved geometrically (zero bytes past the size), so a run of
    // small appends costs amortised constant time. False past MaxSize.
    bool GrowExactly(int64_t newSize);

    // Bytes usable from the data pointer (at least the size; more only after
    // GrowExactly reserved ahead).
    int m_Capacity = 0;
};

// Every kind but fast.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override = default;
};

// Kind fast: u8 only, unchecked but for the bounds; reads give reals.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override = default;
    int Write(eBuffer_Type type, RValue* value) override;
    int Read(eBuffer_Type type, RValue* out) override;
    void Peek(int offset, eBuffer_Type type, RValue* out) override;
    void Poke(int offset, eBuffer_Type type, RValue* value) override;
    using IBuffer::Read;
    using IBuffer::Write;
};

// --- the buffer table ------------------------------------------------------------
// A growable array of slots (32 at the first reservation, doubling when full);
// a new buffer takes the lowest empty slot. Slot reservation takes the table
// lock ("Buffer_Alloc"); reading or emptying a slot takes none. Main thread,
// except reservations from engine threads.

// "g_pBufferMutex": held by the frame loop for the whole frame and by native
// extensions (Buffer_AutoMutex) before they touch a buffer. Created by
// InitBufferFunctions.
extern Mutex* g_pBufferMutex;
// Creates the buffer mutex and the table lock once.
void Buffer_CreateMutexes();

// Scope lock of g_pBufferMutex (nothing while it does not exist).
class Buffer_AutoMutex {
public:
    Buffer_AutoMutex();
    ~Buffer_AutoMutex();
    Buffer_AutoMutex(const Buffer_AutoMutex&) = delete;
    Buffer_AutoMutex& operator=(const Buffer_AutoMutex&) = delete;
};

// A new buffer of size bytes (Buffer_Fast for kind 3) in the lowest free
// slot; its index. Any other kind than 0..4 raises "Unknown buffer type,
// should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast,
// buffer_vbuffer", keeps no slot and returns -1.
int CreateBuffer(int size, eBuffer_Format kind, int alignment);
// A slot for existing memory: kind fast copies it into a new fast buffer (the
// caller keeps it); other kinds adopt it (freed by the buffer when owns).
// The used size is the size. Returns the index.
int AllocateIBuffer(void* memory, int size, bool owns, eBuffer_Format kind, int alignment);
// The buffer in a slot; null for an index outside the table or an empty slot.
IBuffer* GetIBuffer(int index);
// Destroys the buffer in the slot and empties it (nothing for an empty or
// unknown slot).
void FreeIBuffer(int index);
// The number of slots holding a buffer; *last gets the highest such index
// (-1 for none) and *capacity the table's capacity.
int CountBuffers(int* last, int* capacity);
// The table's capacity (0 before the first reservation).
int BufferTableCapacity();
// Stores a buffer built by the caller in the lowest free slot (the table takes
// it over); its index.
int StoreIBuffer(IBuffer* buffer);
// The most bytes Decompress produces (1 GiB, the file layer's read limit); a
// stream that inflates to more is refused. Tests may lower it; the builtins'
// reset puts it back.
int64_t Buffer_InflateLimit();
void Buffer_SetInflateLimit(int64_t bytes);
// WriteArray(u8) on the buffer of an index; "Illegal Buffer Index %d" and -1
// for a bad index.
int Buffer_Write_Array(int index, const uint8_t* bytes, int count);
// buffer_write for compiled code: Write(type, value) on the buffer of an
// index; "Illegal Buffer Index %d" and -1 for a bad index.
int OvFRL_BUFFER_Write(int index, int type, RValue* value);
// Destroys every buffer, the table's array kept (shutdown; tests with
// BufferTable_Reset, which also frees the array).
void BufferTable_Reset();
