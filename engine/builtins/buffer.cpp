// Byte buffer: storage, cursor alignment, the typed operations, fill, copy,
// resize and the raw transfers.
#include "engine/builtins/buffer.h"

#include <cmath>
#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int64_t kInt32Max = 0x7FFFFFFF;

int64_t Min64(int64_t a, int64_t b) {
    return a < b ? a : b;
}

int64_t Max64(int64_t a, int64_t b) {
    return a > b ? a : b;
}

// The non-negative remainder of a by m (m > 0).
int64_t Mod(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

bool ValidType(int type) {
    return type >= eBuffer_U8 && type <= eBuffer_Text;
}

// Single to half precision: NaN keeps its sign as 0x7E00; normal results
// round to nearest with ties away from zero and overflow to infinity;
// subnormal results are truncated.
uint16_t FloatToHalf(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t expField = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (expField == 0xFF) return sign | (mantissa != 0 ? 0x7E00 : 0x7C00);
    const int exponent = static_cast<int>(expField) - 127;
    if (exponent >= -14) {
        uint32_t h = (static_cast<uint32_t>(exponent + 15) << 10) + (mantissa >> 13);
        if ((mantissa & 0x1FFFu) >= 0x1000u) ++h; // a carry moves into the exponent
        if (h >= 0x7C00u) h = 0x7C00u;
        return static_cast<uint16_t>(sign | h);
    }
    if (expField == 0) return sign;
    const int shift = -1 - exponent;
    const uint32_t h = shift >= 32 ? 0 : ((mantissa | 0x800000u) >> shift);
    return static_cast<uint16_t>(sign | h);
}

float HalfToFloat(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    uint32_t bits;
    if (exponent == 0) {
        const float value = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -value : value;
    }
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// One value converted for storage: its bytes (in scratch, or the text of a
// string value) and their count.
struct Encoded {
    uint8_t scratch[8];
    const uint8_t* bytes;
    int64_t count;
};

template <typename T> void Store(Encoded& e, T value) {
    memcpy(e.scratch, &value, sizeof value);
    e.bytes = e.scratch;
    e.count = sizeof value;
}

// Converts a value as the data type says; false for a type outside 1..13 or
// a string type whose value has no text. fillReaders reads u16 and u32 as
// int32 (the fill's reading).
bool Encode(int type, RValue* value, Encoded& e, bool fillReaders) {
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
        Store(e, static_cast<uint8_t>(OvGetInt32(value, 0)));
        return true;
    case eBuffer_U16:
        Store(e, static_cast<uint16_t>(fillReaders ? static_cast<uint32_t>(OvGetInt32(value, 0))
                                                   : OvGetUint32(value, 0)));
        return true;
    case eBuffer_S16:
        Store(e, static_cast<uint16_t>(OvGetInt32(value, 0)));
        return true;
    case eBuffer_U32:
        Store(e, fillReaders ? static_cast<uint32_t>(OvGetInt32(value, 0)) : OvGetUint32(value, 0));
        return true;
    case eBuffer_S32:
        Store(e, OvGetInt32(value, 0));
        return true;
    case eBuffer_F16:
        Store(e, FloatToHalf(static_cast<float>(OvGetReal(value, 0))));
        return true;
    case eBuffer_F32:
        Store(e, OvGetFloat(value, 0));
        return true;
    case eBuffer_F64:
        Store(e, OvGetReal(value, 0));
        return true;
    case eBuffer_Bool:
        Store(e, static_cast<uint8_t>(OvGetBool(value, 0) ? 1 : 0));
        return true;
    case eBuffer_U64:
        Store(e, INT64_RValue(value));
        return true;
    case eBuffer_String:
    case eBuffer_Text: {
        if ((value->kind & MASK_KIND_RVALUE) == VALUE_STRING &&
            (value->pRefString == nullptr || value->pRefString->m_thing == nullptr))
            return false;
        const char* text = OvGetString(value, 0);
        if (text == nullptr) return false;
        e.bytes = reinterpret_cast<const uint8_t*>(text);
        e.count = static_cast<int64_t>(strlen(text)) + (type == eBuffer_String ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

template <typename T> T LoadLE(const uint8_t* b) {
    T value;
    memcpy(&value, b, sizeof value);
    return value;
}

// Stores the value of the type's little-endian bytes as its script value.
void Decode(int type, const uint8_t* b, RValue* out) {
    switch (type) {
    case eBuffer_U8:
    case eBuffer_Bool:
        SetInt32(*out, b[0]);
        break;
    case eBuffer_S8:
        SetInt32(*out, static_cast<int8_t>(b[0]));
        break;
    case eBuffer_U16:
        SetInt32(*out, LoadLE<uint16_t>(b));
        break;
    case eBuffer_S16:
        SetInt32(*out, LoadLE<int16_t>(b));
        break;
    case eBuffer_U32:
        SetInt64(*out, LoadLE<uint32_t>(b));
        break;
    case eBuffer_S32:
        SetInt32(*out, LoadLE<int32_t>(b));
        break;
    case eBuffer_F16:
        SetReal(*out, HalfToFloat(LoadLE<uint16_t>(b)));
        break;
    case eBuffer_F32:
        SetReal(*out, LoadLE<float>(b));
        break;
    case eBuffer_F64:
        SetReal(*out, LoadLE<double>(b));
        break;
    case eBuffer_U64:
        SetInt64(*out, LoadLE<int64_t>(b));
        break;
    default:
        SetReal(*out, 0.0);
        break;
    }
}

// The string at offset: bytes up to the first zero or the end of the block.
// Returns the number of bytes taken (without the terminator).
int64_t DecodeString(const uint8_t* data, int64_t size, int64_t offset, RValue* out) {
    const int64_t left = size - offset;
    const uint8_t* at = data + offset;
    const void* zero = left > 0 ? memchr(at, 0, static_cast<size_t>(left)) : nullptr;
    const int64_t length = zero != nullptr ? static_cast<const uint8_t*>(zero) - at : Max64(left, 0);
    char* text = static_cast<char*>(OV_ALLOC(static_cast<size_t>(length) + 1));
    if (length > 0) memcpy(text, at, static_cast<size_t>(length));
    text[length] = 0;
    FREE_RValue(out);
    OvCreateString(out, text);
    OvStrFree(text);
    return length;
}

uint8_t* AlignPointer(uint8_t* block, int alignment) {
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + mask) & ~mask);
}

// Copies count bytes between two blocks, going round the ends of either in
// pieces when it wraps. *used (may be null) rises to each piece's end.
// Returns the destination position after the copy.
int64_t CopyPieces(uint8_t* dst, int64_t dstSize, int64_t d, const uint8_t* src, int64_t srcSize, int64_t s,
                   int64_t count, int* used) {
    while (count > 0) {
        const int64_t piece = Min64(count, Min64(dstSize - d, srcSize - s));
        memmove(dst + d, src + s, static_cast<size_t>(piece));
        d += piece;
        s += piece;
        count -= piece;
        if (used != nullptr && d > *used) *used = static_cast<int>(Min64(d, dstSize));
        if (d == dstSize) d = 0;
        if (s == srcSize) s = 0;
    }
    return d;
}

// The source side of a copy: the offset brought into the block and whether
// the range goes round its end; without wrapping the count is cut.
bool SourceRange(int64_t srcSize, int64_t& offset, int64_t& count, bool wrap) {
    if (wrap) {
        offset = Mod(offset, srcSize);
        return offset + count > srcSize;
    }
    offset = Min64(Max64(offset, 0), srcSize - 1);
    count = Min64(count, srcSize - offset);
    return false;
}

// The destination side of a copy into a block that does not grow: false when
// nothing can be copied; *wraps tells whether the range goes round its end.
bool DestinationRange(int64_t dstSize, int64_t& offset, int64_t& count, bool wrap, bool* wraps) {
    *wraps = false;
    if (dstSize <= 0) return false;
    if (wrap) {
        offset = Mod(offset, dstSize);
        *wraps = offset + count > dstSize;
        return true;
    }
    if (offset < 0) offset = 0;
    if (offset >= dstSize) return false;
    count = Min64(count, dstSize - offset);
    return true;
}

} // namespace

// --- construction ------------------------------------------------------------------

int IBuffer::SizeOf(int type) {
    static const int kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return type >= 0 && type <= eBuffer_U64 ? kSizes[type] : 0;
}

int IBuffer::RoundAlignment(int alignment) {
    int a = 1;
    while (a < alignment && a < 1024)
        a <<= 1;
    return a;
}

IBuffer::IBuffer()
    : m_pRAWUnalignedData(nullptr), m_UnalignedSize(0), m_pData(nullptr), m_Size(0), m_Alignment(1),
      m_Type(eBuffer_Format_Grow), m_BufferIndex(0), m_UsedSize(0), m_AlignmentOffset(0), m_Temp(),
      m_OwnsStorage(true), m_RefCount(0) {
    InitUndefined(m_Temp);
}

IBuffer::IBuffer(int size, eBuffer_Format kind, int alignment) : IBuffer() {
    m_Type = kind;
    m_Alignment = RoundAlignment(alignment);
    if (size < 0) size = 0;
    if (size > MaxSize()) size = static_cast<int>(MaxSize());
    m_Size = size;
    m_UnalignedSize = size + m_Alignment;
    m_pRAWUnalignedData = static_cast<uint8_t*>(OV_CALLOC(static_cast<size_t>(m_UnalignedSize)));
    m_pData = AlignPointer(m_pRAWUnalignedData, m_Alignment);
    m_Capacity = size;
}

IBuffer::IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns) : IBuffer() {
    m_Type = kind;
    m_Alignment = RoundAlignment(alignment);
    m_pRAWUnalignedData = static_cast<uint8_t*>(memory);
    m_pData = m_pRAWUnalignedData;
    m_Size = size < 0 ? 0 : size;
    m_UnalignedSize = static_cast<int>(Min64(static_cast<int64_t>(m_Size) + m_Alignment, kInt32Max));
    m_OwnsStorage = owns;
    m_Capacity = m_Size;
}

IBuffer::~IBuffer() {
    FREE_RValue(&m_Temp);
    if (m_OwnsStorage) MemoryManager::Free(m_pRAWUnalignedData);
    m_pRAWUnalignedData = nullptr;
    m_pData = nullptr;
    m_Size = m_UnalignedSize = m_UsedSize = 0;
}

int64_t IBuffer::MaxSize() const {
    return kInt32Max - m_Alignment;
}

int IBuffer::Resize(int newSize) {
    if (newSize < 0 || newSize > MaxSize()) return m_Size;
    const int allocSize = newSize + m_Alignment;
    uint8_t* block = static_cast<uint8_t*>(OV_CALLOC(static_cast<size_t>(allocSize)));
    uint8_t* data = AlignPointer(block, m_Alignment);
    if (m_pData != nullptr) memcpy(data, m_pData, static_cast<size_t>(Min64(newSize, m_Size)));
    if (m_OwnsStorage) MemoryManager::Free(m_pRAWUnalignedData);
    m_pRAWUnalignedData = block;
    m_pData = data;
    m_UnalignedSize = allocSize;
    m_Size = m_Capacity = newSize;
    m_OwnsStorage = true;
    if (m_BufferIndex >= newSize) m_BufferIndex = m_AlignmentOffset = 0;
    m_UsedSize = static_cast<int>(Min64(Max64(m_UsedSize, m_BufferIndex), newSize));
    return m_Size;
}

bool IBuffer::GrowExactly(int64_t newSize) {
    if (newSize > MaxSize()) return false;
    if (newSize > m_Capacity) {
        const int64_t reserve = Max64(newSize, Min64(static_cast<int64_t>(m_Size) * 2, MaxSize()));
        const int size = m_Size;
        Resize(static_cast<int>(reserve));
        m_Size = size;
    }
    m_Size = static_cast<int>(newSize);
    m_UnalignedSize = m_Size + m_Alignment;
    return true;
}

// --- cursor --------------------------------------------------------------------------

void IBuffer::NormaliseWrap() {
    if (m_Type != eBuffer_Format_Wrap || m_Size <= 0 || m_BufferIndex < m_Size) return;
    // The loop of whole turns, done at once: each turn moves the phase by the size.
    const int64_t turns = m_BufferIndex / m_Size;
    m_AlignmentOffset = static_cast<int>(Mod(m_AlignmentOffset + turns * m_Size, m_Alignment));
    m_BufferIndex = static_cast<int>(m_BufferIndex - turns * m_Size);
}

bool IBuffer::AlignCursor() {
    const int64_t a = m_Alignment;
    const int64_t aligned =
        ((m_AlignmentOffset + static_cast<int64_t>(m_BufferIndex) + a - 1) & ~(a - 1)) - m_AlignmentOffset;
    if (aligned > kInt32Max) return false;
    m_BufferIndex = static_cast<int>(aligned);
    NormaliseWrap();
    return true;
}

void IBuffer::RaiseUsed(int64_t end) {
    if (end > m_UsedSize) m_UsedSize = static_cast<int>(Min64(end, m_Size));
}

void IBuffer::WrapWrite(const uint8_t* bytes, int n) {
    int64_t done = 0;
    while (done < n) {
        const int64_t piece = Min64(n - done, m_Size - m_BufferIndex);
        memcpy(m_pData + m_BufferIndex, bytes + done, static_cast<size_t>(piece));
        done += piece;
        m_BufferIndex += static_cast<int>(piece);
        if (m_BufferIndex == m_Size) {
            m_UsedSize = m_Size;
            NormaliseWrap();
        }
    }
}

void IBuffer::WrapRead(uint8_t* bytes, int n) {
    int64_t done = 0;
    while (done < n) {
        const int64_t piece = Min64(n - done, m_Size - m_BufferIndex);
        memcpy(bytes + done, m_pData + m_BufferIndex, static_cast<size_t>(piece));
        done += piece;
        m_BufferIndex += static_cast<int>(piece);
        if (m_BufferIndex == m_Size) NormaliseWrap();
    }
}

int IBuffer::Seek(int origin, int offset) {
    switch (origin) {
    case eBuffer_Seek_Start:
        m_BufferIndex = offset < 0 ? 0 : offset;
        m_AlignmentOffset = 0;
        break;
    case eBuffer_Seek_End:
        m_BufferIndex = static_cast<int>(Max64(0, static_cast<int64_t>(m_Size) - Max64(0, offset)));
        m_AlignmentOffset = 0;
        break;
    case eBuffer_Seek_Relative: {
        int64_t c = static_cast<int64_t>(m_BufferIndex) + offset;
        if (m_Type != eBuffer_Format_Wrap) {
            // A cursor past what 32 bits hold is refused: it stays.
            if (c <= kInt32Max) m_BufferIndex = static_cast<int>(Max64(0, c));
            break;
        }
        if (m_Size <= 0) break;
        if (c < 0) {
            // Each turn back moves the phase by alignment - (size mod alignment).
            const int64_t turns = (-c + m_Size - 1) / m_Size;
            c += turns * m_Size;
            m_AlignmentOffset = static_cast<int>(
                Mod(m_AlignmentOffset + turns * (m_Alignment - m_Size % m_Alignment), m_Alignment));
        }
        m_BufferIndex = static_cast<int>(c); // below 2 x size here
        NormaliseWrap();
        break;
    }
    default:
        break;
    }
    return m_BufferIndex;
}

// --- typed operations -----------------------------------------------------------------

int IBuffer::Write(eBuffer_Type type, RValue* value) {
    if (!AlignCursor()) return -2;
    const bool wrap = m_Type == eBuffer_Format_Wrap;
    if (wrap && m_Size <= 0) return -2;
    if (m_BufferIndex >= m_Size && m_Type != eBuffer_Format_Grow) return -2;
    Encoded e;
    if (!ValidType(type) || !Encode(type, value, e, false)) return -1;
    const int64_t end = static_cast<int64_t>(m_BufferIndex) + e.count;
    if (wrap) {
        if (e.count > kInt32Max) return -2;
        WrapWrite(e.bytes, static_cast<int>(e.count));
        RaiseUsed(m_BufferIndex);
        return 0;
    }
    if (end > m_Size) {
        if (m_Type != eBuffer_Format_Grow || end > MaxSize()) return -2;
        // Doubling keeps a run of writes at amortised constant cost.
        int64_t newSize = m_Size > 0 ? m_Size : 4;
        while (newSize < end)
            newSize *= 2;
        Resize(static_cast<int>(Min64(newSize, MaxSize())));
    }
    memcpy(m_pData + m_BufferIndex, e.bytes, static_cast<size_t>(e.count));
    m_BufferIndex = static_cast<int>(end);
    RaiseUsed(end);
    return 0;
}

int IBuffer::WriteArray(eBuffer_Type type, const uint8_t* bytes, int count) {
    if (type != eBuffer_U8) return -4;
    if (count <= 0) return 0;
    const bool fits = m_Type == eBuffer_Format_Grow || (m_Type == eBuffer_Format_Wrap && m_Size > 0) ||
                      static_cast<int64_t>(m_BufferIndex) + count <= m_Size;
    if (!fits) return -2;
    return Write(bytes, 1, count) == count ? 0 : -2;
}

int IBuffer::Read(eBuffer_Type type, RValue* out) {
    SetReal(*out, 0.0);
    if (!AlignCursor() || static_cast<int64_t>(m_Size) - m_BufferIndex <= 0) {
        SetReal(*out, -3.0);
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        const int64_t length = DecodeString(m_pData, m_Size, m_BufferIndex, out);
        m_BufferIndex = static_cast<int>(Min64(m_BufferIndex + length + 1, kInt32Max));
        return 0;
    }
    if (!ValidType(type)) return -1;
    const int n = SizeOf(type);
    uint8_t bytes[8];
    if (m_Type == eBuffer_Format_Wrap) {
        WrapRead(bytes, n);
    } else {
        if (static_cast<int64_t>(m_BufferIndex) + n > m_Size) {
            SetReal(*out, -3.0);
            return -1;
        }
        memcpy(bytes, m_pData + m_BufferIndex, static_cast<size_t>(n));
        m_BufferIndex += n;
    }
    Decode(type, bytes, out);
    return 0;
}

void IBuffer::Peek(int offset, eBuffer_Type type, RValue* out) {
    if (offset < 0) return;
    const int64_t count = ValidType(type) ? SizeOf(type) : 0;
    int64_t at = offset;
    if (m_Type == eBuffer_Format_Wrap) {
        if (m_Size <= 0) return;
        at = at % m_Size;
    } else if (at + count > m_Size) {
        return;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        DecodeString(m_pData, m_Size, at, out);
        return;
    }
    if (!ValidType(type)) {
        SetReal(*out, 0.0);
        return;
    }
    uint8_t bytes[8];
    CopyPieces(bytes, count, 0, m_pData, m_Size, at, count, nullptr);
    Decode(type, bytes, out);
}

void IBuffer::Poke(int offset, eBuffer_Type type, RValue* value) {
    if (offset < 0 || !ValidType(type)) return;
    Encoded e;
    if (!Encode(type, value, e, false)) return;
    int64_t at = offset;
    if (m_Type == eBuffer_Format_Wrap) {
        if (m_Size <= 0) return;
        at = at % m_Size;
    } else if (at + e.count > m_Size) {
        return;
    }
    RaiseUsed(at + e.count);
    if (e.count > 0) CopyPieces(m_pData, m_Size, at, e.bytes, e.count, 0, e.count, nullptr);
}

// --- fill and copy ------------------------------------------------------------------------

void IBuffer::Fill(int offset, int length, eBuffer_Type type, RValue* value, int stride, bool zeroGaps) {
    if (m_Size <= 0 || !ValidType(type)) return;
    Encoded e;
    if (!Encode(type, value, e, true)) return;
    const bool wrap = m_Type == eBuffer_Format_Wrap;
    int64_t len = length < 0 ? m_Size : length;
    int64_t start = offset;
    if (wrap) {
        start = Mod(start, m_Size);
    } else {
        if (start < 0 || start >= m_Size) return;
        len = Min64(len, m_Size - start);
    }
    const int64_t element = stride > 0 ? Min64(e.count, stride) : e.count;
    const int64_t end = start + len;
    const int64_t a = m_Alignment;
    // Zero bytes for the gaps, a piece at a time.
    static const uint8_t kZeros[256] = {};
    int64_t p = start;
    bool first = true;
    while (p < end) {
        const int64_t elementStart = p;
        const bool aligned = (p & (a - 1)) == 0;
        const bool writes = element > 0 && end - p >= element && (!first || stride > 0 || aligned);
        if (writes) {
            CopyPieces(m_pData, m_Size, p % m_Size, e.bytes, element, 0, element, nullptr);
            p += element;
        }
        int64_t gapEnd = stride > 0 ? elementStart + stride : (p + a - 1) & ~(a - 1);
        // A tail too short for an element counts as gap, so the fill always ends.
        if (!writes && gapEnd <= p) gapEnd = end;
        gapEnd = Min64(gapEnd, end);
        if (zeroGaps) {
            for (int64_t z = p; z < gapEnd;) {
                const int64_t piece = Min64(gapEnd - z, static_cast<int64_t>(sizeof kZeros));
                CopyPieces(m_pData, m_Size, z % m_Size, kZeros, piece, 0, piece, nullptr);
                z += piece;
            }
        }
        p = Max64(p, gapEnd);
        RaiseUsed(wrap && p > m_Size ? m_Size : p);
        first = false;
    }
}

int IBuffer::CopyMemoryToBuffer(IBuffer* dst, const uint8_t* src, int srcSize, int srcOffset, int count,
                                int dstOffset, bool grow, bool wrapDst, bool wrapSrc) {
    if (dst == nullptr || src == nullptr || srcSize <= 0) return -1;
    int64_t n = count < 0 ? srcSize : count;
    int64_t s = srcOffset;
    const bool srcWraps = SourceRange(srcSize, s, n, wrapSrc);
    int64_t d = dstOffset;
    bool dstWraps = false;
    if (grow && dst->m_Type == eBuffer_Format_Grow) {
        d = Max64(d, 0);
        if (d + n > dst->m_Size) {
            if (d + n > dst->MaxSize()) return -1;
            dst->Resize(static_cast<int>(d + n));
        }
    } else if (!DestinationRange(dst->m_Size, d, n, wrapDst, &dstWraps)) {
        return -1;
    }
    if (srcWraps || dstWraps)
        return static_cast<int>(
            CopyPieces(dst->m_pData, dst->m_Size, d, src, srcSize, s, n, &dst->m_UsedSize));
    if (n > 0) memmove(dst->m_pData + d, src + s, static_cast<size_t>(n));
    dst->RaiseUsed(d + n);
    return static_cast<int>(d + n);
}

int IBuffer::CopyMemoryToMemory(uint8_t* dst, int dstSize, const uint8_t* src, int srcSize, int srcOffset,
                                int count, int dstOffset, bool wrapDst, bool wrapSrc) {
    if (dst == nullptr || src == nullptr || srcSize <= 0) return -1;
    int64_t n = count < 0 ? srcSize : count;
    int64_t s = srcOffset;
    const bool srcWraps = SourceRange(srcSize, s, n, wrapSrc);
    int64_t d = dstOffset;
    bool dstWraps = false;
    if (!DestinationRange(dstSize, d, n, wrapDst, &dstWraps)) return -1;
    if (srcWraps || dstWraps)
        return static_cast<int>(CopyPieces(dst, dstSize, d, src, srcSize, s, n, nullptr));
    if (n > 0) memmove(dst + d, src + s, static_cast<size_t>(n));
    return static_cast<int>(d + n);
}

void IBuffer::Copy(int sourceOffset, int length, IBuffer* destination, int destinationOffset) {
    if (destination == nullptr) return;
    CopyMemoryToBuffer(destination, m_pData, m_Size, sourceOffset, length, destinationOffset,
                       destination->m_Type == eBuffer_Format_Grow || destination->m_Size == 0,
                       destination->m_Type == eBuffer_Format_Wrap, m_Type == eBuffer_Format_Wrap);
}

// --- text and raw helpers --------------------------------------------------------------

int IBuffer::Write(const char* text) {
    FREE_RValue(&m_Temp);
    OvSetString(&m_Temp, text ? text : "\x04");
    int rc = Write(eBuffer_String, &m_Temp);
    FREE_RValue(&m_Temp);
    InitUndefined(m_Temp);
    return rc;
}

char* IBuffer::ReadString() {
    char* result = nullptr;
    if (Read(eBuffer_String, &m_Temp) == 0 && (m_Temp.kind & MASK_KIND_RVALUE) == VALUE_STRING &&
        m_Temp.pRefString != nullptr)
        result = OvStrDup(m_Temp.pRefString->m_thing);
    FREE_RValue(&m_Temp);
    InitUndefined(m_Temp);
    return result;
}

int IBuffer::Write(const void* data, int size, int count) {
    int64_t n = static_cast<int64_t>(size) * count;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_Type == eBuffer_Format_Grow) {
        if (n > 0 && static_cast<int64_t>(m_BufferIndex) + n > m_Size) {
            if (!GrowExactly(static_cast<int64_t>(m_BufferIndex) + n)) return 0;
        }
    } else if (m_Type == eBuffer_Format_Wrap) {
        if (m_Size <= 0) return 0;
        m_BufferIndex %= m_Size;
        if (n <= 0) {
            RaiseUsed(m_BufferIndex);
            return 0;
        }
        // Raw transfers leave the phase alone: the cursor wraps by itself.
        const int64_t end = CopyPieces(m_pData, m_Size, m_BufferIndex, bytes, n, 0, n, &m_UsedSize);
        m_BufferIndex = static_cast<int>(end);
        return static_cast<int>(Min64(n, kInt32Max));
    } else {
        if (m_BufferIndex >= m_Size) return 0;
        n = Min64(n, m_Size - m_BufferIndex);
    }
    if (n <= 0) {
        RaiseUsed(m_BufferIndex);
        return 0;
    }
    memcpy(m_pData + m_BufferIndex, bytes, static_cast<size_t>(n));
    m_BufferIndex += static_cast<int>(n);
    RaiseUsed(m_BufferIndex);
    return static_cast<int>(n);
}

int IBuffer::Read(void* data, int size, int count) {
    int64_t n = static_cast<int64_t>(size) * count;
    if (n <= 0 || m_Size <= 0) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (m_Type == eBuffer_Format_Wrap) {
        m_BufferIndex %= m_Size;
        uint8_t* out = bytes;
        int64_t s = m_BufferIndex;
        for (int64_t left = n; left > 0;) {
            const int64_t piece = Min64(left, m_Size - s);
            memcpy(out, m_pData + s, static_cast<size_t>(piece));
            out += piece;
            left -= piece;
            s = (s + piece) % m_Size;
        }
        m_BufferIndex = static_cast<int>(s);
        return static_cast<int>(n);
    }
    if (m_BufferIndex >= m_Size) return 0;
    n = Min64(n, m_Size - m_BufferIndex);
    memcpy(bytes, m_pData + m_BufferIndex, static_cast<size_t>(n));
    m_BufferIndex += static_cast<int>(n);
    return static_cast<int>(n);
}

// --- the fast kind -------------------------------------------------------------------------

int Buffer_Fast::Write(eBuffer_Type type, RValue* value) {
    if (type != eBuffer_U8) return -4;
    if (m_BufferIndex >= m_Size) return -2;
    if (m_BufferIndex >= m_UsedSize) m_UsedSize = m_BufferIndex + 1;
    m_pData[m_BufferIndex++] = static_cast<uint8_t>(OvGetInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(eBuffer_Type type, RValue* out) {
    SetReal(*out, 0.0);
    if (type != eBuffer_U8) return -4;
    if (m_BufferIndex >= m_Size) return -2;
    SetReal(*out, m_pData[m_BufferIndex++]);
    return 0;
}

void Buffer_Fast::Peek(int offset, eBuffer_Type type, RValue* out) {
    SetReal(*out, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) SetReal(*out, m_pData[offset]);
}

void Buffer_Fast::Poke(int offset, eBuffer_Type type, RValue* value) {
    if (type != eBuffer_U8 || offset < 0 || offset >= m_Size) return;
    if (offset >= m_UsedSize) m_UsedSize = offset + 1;
    m_pData[offset] = static_cast<uint8_t>(OvGetInt32(value, 0));
}
