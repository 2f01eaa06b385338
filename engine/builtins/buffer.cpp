// Byte buffer: storage, cursor alignment and the typed operations.
#include "engine/builtins/buffer.h"

#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// Numeric readings of a value for the integer and real writes. The full
// argument readers live with the conversions; these cover the kinds a
// serialised value can hold.
int64_t ValueAsInt64(const RValue* v) {
    switch (v->kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return OvTruncToInt64(v->val);
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
    case VALUE_PTR:
        return v->v64;
    default:
        return 0;
    }
}

double ValueAsReal(const RValue* v) {
    double d = 0.0;
    DirectReal(*v, d);
    return d;
}

} // namespace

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
    m_Temp.v64 = 0;
    m_Temp.flags = 0;
    m_Temp.kind = VALUE_UNDEFINED;
}

IBuffer::IBuffer(int size, eBuffer_Format kind, int alignment) : IBuffer() {
    m_Type = kind;
    m_Alignment = RoundAlignment(alignment);
    if (size < 0) size = 0;
    m_Size = size;
    m_UnalignedSize = size + m_Alignment;
    m_pRAWUnalignedData = static_cast<uint8_t*>(OV_CALLOC(m_UnalignedSize));
    uintptr_t raw = reinterpret_cast<uintptr_t>(m_pRAWUnalignedData);
    uintptr_t mask = static_cast<uintptr_t>(m_Alignment) - 1;
    m_pData = reinterpret_cast<uint8_t*>((raw + mask) & ~mask);
}

IBuffer::IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns) : IBuffer() {
    m_Type = kind;
    m_Alignment = RoundAlignment(alignment);
    m_pRAWUnalignedData = static_cast<uint8_t*>(memory);
    m_pData = m_pRAWUnalignedData;
    m_Size = size < 0 ? 0 : size;
    m_UnalignedSize = m_Size + m_Alignment;
    m_OwnsStorage = owns;
}

IBuffer::~IBuffer() {
    FREE_RValue(&m_Temp);
    if (m_OwnsStorage) MemoryManager::Free(m_pRAWUnalignedData);
    m_pRAWUnalignedData = nullptr;
    m_pData = nullptr;
    m_Size = m_UnalignedSize = m_UsedSize = 0;
}

void IBuffer::Resize(int newSize) {
    if (newSize < 0) return;
    int allocSize = newSize + m_Alignment;
    uint8_t* block = static_cast<uint8_t*>(OV_CALLOC(allocSize));
    uintptr_t mask = static_cast<uintptr_t>(m_Alignment) - 1;
    uint8_t* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + mask) & ~mask);
    if (m_pData != nullptr) memcpy(data, m_pData, static_cast<size_t>(newSize < m_Size ? newSize : m_Size));
    if (m_OwnsStorage) MemoryManager::Free(m_pRAWUnalignedData);
    m_pRAWUnalignedData = block;
    m_pData = data;
    m_UnalignedSize = allocSize;
    m_Size = newSize;
    m_OwnsStorage = true;
    if (m_BufferIndex >= newSize) m_BufferIndex = m_AlignmentOffset = 0;
    if (m_UsedSize < m_BufferIndex) m_UsedSize = m_BufferIndex;
    if (m_UsedSize > newSize) m_UsedSize = newSize;
}

bool IBuffer::PrepareWrite(int n) {
    int a = m_Alignment;
    m_BufferIndex = ((m_AlignmentOffset + m_BufferIndex + a - 1) & ~(a - 1)) - m_AlignmentOffset;
    int64_t end = static_cast<int64_t>(m_BufferIndex) + n;
    if (end <= m_Size) return true;
    if (m_Type != eBuffer_Format_Grow) return false;
    // Growth doubles so that a run of writes costs amortised constant time.
    int64_t newSize = m_Size > 0 ? m_Size : 4;
    while (newSize < end)
        newSize *= 2;
    if (newSize > 0x7FFFFFFF - 1024) return false;
    Resize(static_cast<int>(newSize));
    return true;
}

int IBuffer::Write(eBuffer_Type type, RValue* value) {
    uint8_t bytes[8];
    const void* src = bytes;
    int n;
    switch (type) {
    case eBuffer_S16: {
        uint16_t u = static_cast<uint16_t>(ValueAsInt64(value));
        memcpy(bytes, &u, 2);
        n = 2;
        break;
    }
    case eBuffer_U32:
    case eBuffer_S32: {
        uint32_t u = static_cast<uint32_t>(ValueAsInt64(value));
        memcpy(bytes, &u, 4);
        n = 4;
        break;
    }
    case eBuffer_F32: {
        float f = static_cast<float>(ValueAsReal(value));
        memcpy(bytes, &f, 4);
        n = 4;
        break;
    }
    case eBuffer_F64: {
        double d = ValueAsReal(value);
        memcpy(bytes, &d, 8);
        n = 8;
        break;
    }
    case eBuffer_U64: {
        int64_t i = ValueAsInt64(value);
        memcpy(bytes, &i, 8);
        n = 8;
        break;
    }
    case eBuffer_String: {
        if ((value->kind & MASK_KIND_RVALUE) != VALUE_STRING || value->pRefString == nullptr ||
            value->pRefString->m_thing == nullptr)
            return -1;
        src = value->pRefString->m_thing;
        n = static_cast<int>(strlen(value->pRefString->m_thing)) + 1;
        break;
    }
    default:
        return -1;
    }
    return Write(src, n, 1);
}

int IBuffer::Read(eBuffer_Type type, RValue* out) {
    SetReal(*out, 0.0);
    int a = m_Alignment;
    m_BufferIndex = ((m_AlignmentOffset + m_BufferIndex + a - 1) & ~(a - 1)) - m_AlignmentOffset;
    int left = m_Size - m_BufferIndex;
    if (left <= 0) {
        SetReal(*out, -3.0);
        return -1;
    }
    const uint8_t* at = m_pData + m_BufferIndex;
    if (type == eBuffer_String) {
        // The string ends at its zero byte or at the end of the buffer.
        const void* zero = memchr(at, 0, static_cast<size_t>(left));
        int len = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - at) : left;
        char* text = static_cast<char*>(OV_ALLOC(static_cast<size_t>(len) + 1));
        memcpy(text, at, static_cast<size_t>(len));
        text[len] = 0;
        OvCreateString(out, text);
        OvStrFree(text);
        m_BufferIndex += len + 1;
        return 0;
    }
    int n;
    switch (type) {
    case eBuffer_S16:
        n = 2;
        break;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32:
        n = 4;
        break;
    case eBuffer_F64:
    case eBuffer_U64:
        n = 8;
        break;
    default:
        return -1;
    }
    if (n > left) {
        SetReal(*out, -3.0);
        return -1;
    }
    switch (type) {
    case eBuffer_S16: {
        int16_t i;
        memcpy(&i, at, 2);
        SetInt32(*out, i);
        break;
    }
    case eBuffer_U32: {
        uint32_t u;
        memcpy(&u, at, 4);
        SetInt64(*out, u);
        break;
    }
    case eBuffer_S32: {
        int32_t i;
        memcpy(&i, at, 4);
        SetInt32(*out, i);
        break;
    }
    case eBuffer_F32: {
        float f;
        memcpy(&f, at, 4);
        SetReal(*out, f);
        break;
    }
    case eBuffer_F64: {
        double d;
        memcpy(&d, at, 8);
        SetReal(*out, d);
        break;
    }
    default: {
        int64_t i;
        memcpy(&i, at, 8);
        SetInt64(*out, i);
        break;
    }
    }
    m_BufferIndex += n;
    return 0;
}

int IBuffer::Write(const void* data, int size, int count) {
    const int64_t n = (int64_t)size * count;
    if (n <= 0) return 0;
    if (n > 0x7FFFFFFF || !PrepareWrite((int)n)) return -2;
    memcpy(m_pData + m_BufferIndex, data, (size_t)n);
    m_BufferIndex += (int)n;
    if (m_BufferIndex > m_UsedSize) m_UsedSize = m_BufferIndex < m_Size ? m_BufferIndex : m_Size;
    return 0;
}

int IBuffer::Write(const char* text) {
    FREE_RValue(&m_Temp);
    OvSetString(&m_Temp, text ? text : "\x04");
    int rc = Write(eBuffer_String, &m_Temp);
    FREE_RValue(&m_Temp);
    m_Temp.kind = VALUE_UNDEFINED;
    return rc;
}

char* IBuffer::ReadString() {
    char* result = nullptr;
    if (Read(eBuffer_String, &m_Temp) == 0 && m_Temp.kind == VALUE_STRING && m_Temp.pRefString != nullptr)
        result = OvStrDup(m_Temp.pRefString->m_thing);
    FREE_RValue(&m_Temp);
    m_Temp.kind = VALUE_UNDEFINED;
    return result;
}
