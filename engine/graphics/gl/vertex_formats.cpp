// The vertex-format registry, format building and byte-order conversion, and
// the GPU vertex buffers of frozen vertex data.
#include "engine/graphics/gl/vertex_formats.h"

#include <utility>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/device.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

Hash<VertexFormat>* g_vertexformats = nullptr;
VertexFormat* g_lastVF = nullptr;
VertexFormat* g_NewFormat = nullptr;
uint32_t g_FormatBit = 0;
VertexFormat* g_ActiveVertexFormat = nullptr;

namespace {

int s_nextFormatId = 0; // registration counter

Hash<VertexFormat>& Registry() {
    if (g_vertexformats == nullptr) g_vertexformats = new Hash<VertexFormat>(128);
    return *g_vertexformats;
}

struct TypeInfo {
    int bytes;
    int words;
    GLenum glType;
    int components;
    bool normalised;
};

// The element type table of the header, by type; entry 0 serves unknown types.
constexpr TypeInfo kTypes[] = {
    {0, 0, GL_FLOAT, 4, false},         {4, 1, GL_FLOAT, 1, false},  {8, 2, GL_FLOAT, 2, false},
    {12, 3, GL_FLOAT, 3, false},        {16, 4, GL_FLOAT, 4, false}, {4, 1, GL_UNSIGNED_BYTE, 4, true},
    {4, 1, GL_UNSIGNED_BYTE, 4, false},
};

const TypeInfo& InfoOf(ovVertexType type) {
    return type >= eVertexType_Float && type <= eVertexType_UByte4 ? kTypes[type] : kTypes[0];
}

void SwapWord(unsigned char* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// The same with every byte position taken modulo size.
void SwapWordWrapped(unsigned char* data, int at, int size) {
    std::swap(data[at % size], data[(at + 3) % size]);
    std::swap(data[(at + 1) % size], data[(at + 2) % size]);
}

} // namespace

VertexFormat::~VertexFormat() {
    MemoryManager::Free(elements);
    MemoryManager::Free(nativeElements);
}

int VertexFormat::GetTypeSize(ovVertexType type) {
    return InfoOf(type).bytes;
}

int VertexFormat::GetNumElementsInType(ovVertexType type) {
    return InfoOf(type).words;
}

int VertexFormat::GetElementSizeInType(ovVertexType type) {
    return type >= eVertexType_Float && type <= eVertexType_UByte4 ? 4 : 0;
}

void VertexFormat::Add(ovVertexType type, ovVertexUsage usage, unsigned bit) {
    void* grown = elements;
    MemoryManager::SetLength(&grown, sizeof(VertexElement) * size_t(numElements + 1), __FILE__, __LINE__);
    elements = static_cast<VertexElement*>(grown);
    VertexElement& e = elements[numElements++];
    e.offset = stride;
    e.type = type;
    e.usage = usage;
    e.bit = bit;
    elementBits |= bit;
    stride = e.offset + GetTypeSize(type);
    usageMask |= 1u << (unsigned(usage) & 31);
}

int VertexFormat::FindElement(ovVertexUsage usage, int usageIndex) const {
    if (nativeElements == nullptr) return -1;
    for (int i = 0; i < numElements; ++i)
        if (elements[i].usage == usage && nativeElements[i].usageIndex == usageIndex) return i;
    return -1;
}

void VertexFormat::EndianSwapBuffer(unsigned char* data, int count, int offset, int size, bool wrap) const {
    const int s = stride;
    if (data == nullptr || s <= 0) return;
    if (wrap && size <= 0) return;
    if (wrap && int64_t(count) * s > size) count = size / s;
    const bool straight = !wrap || int64_t(offset) + int64_t(count) * s <= size;
    if (straight) {
        if (!wrap && size >= 0 && int64_t(offset) + int64_t(count) * s > size) count = (size - offset) / s;
        for (int v = 0; v < count; ++v) {
            unsigned char* vertex = data + offset + int64_t(v) * s;
            for (int i = 0; i < numElements; ++i) {
                const int words = GetNumElementsInType(elements[i].type);
                for (int w = 0; w < words; ++w)
                    SwapWord(vertex + elements[i].offset + 4 * w);
            }
        }
        return;
    }
    // Wrapping: positions are taken modulo the buffer size, so a vertex that
    // runs past the end continues at the start.
    int at = ((offset % size) + size) % size;
    for (int v = 0; v < count; ++v) {
        for (int i = 0; i < numElements; ++i) {
            const int words = GetNumElementsInType(elements[i].type);
            for (int w = 0; w < words; ++w)
                SwapWordWrapped(data, at + elements[i].offset + 4 * w, size);
        }
        at = (at + s) % size;
    }
}

VertexFormat* GetVertexFormat(int id) {
    if (g_lastVF != nullptr && g_lastVF->id == id) return g_lastVF;
    g_lastVF = g_vertexformats != nullptr ? g_vertexformats->Find(id) : nullptr;
    return g_lastVF;
}

bool VertexFormatExists(int id) {
    return GetVertexFormat(id) != nullptr;
}

VertexFormat* AddVertexFormat(VertexFormat* format) {
    format->id = s_nextFormatId++ | kVertexFormatIdBit;
    Registry().Insert(format->id, format);
    return format;
}

void DeleteVertexFormat(VertexFormat* format) {
    if (format == nullptr) return;
    if (g_lastVF == format) g_lastVF = nullptr;
    if (g_ActiveVertexFormat == format) g_ActiveVertexFormat = nullptr;
    MemoryManager::Free(format->elements);
    format->elements = nullptr;
    format->numElements = 0;
    if (g_vertexformats != nullptr) {
        for (auto* n = g_vertexformats->FindNode(format->id); n != nullptr; n = n->m_pNext) {
            if (n->m_pObj == format) {
                g_vertexformats->DeleteNode(n, eDelete_None);
                break;
            }
        }
    }
    delete format;
}

void VertexFormat_Set(VertexFormat* format) {
    g_ActiveVertexFormat = format;
}

void CreateNativeVertexFormat(VertexFormat* format) {
    MemoryManager::Free(format->nativeElements);
    format->nativeElements = nullptr;
    if (format->numElements == 0) return;
    format->nativeElements = static_cast<NativeVertexElement*>(MemoryManager::Alloc(
        sizeof(NativeVertexElement) * size_t(format->numElements), __FILE__, __LINE__, true));
    for (int i = 0; i < format->numElements; ++i) {
        const VertexElement& e = format->elements[i];
        const TypeInfo& info = InfoOf(e.type);
        NativeVertexElement& n = format->nativeElements[i];
        n.glType = info.glType;
        n.count = info.components;
        n.normalised = info.normalised ? 1 : 0;
        n.usageIndex = 0;
        for (int j = 0; j < i; ++j)
            if (format->elements[j].usage == e.usage) ++n.usageIndex;
    }
}

void FreeVertexFormat(VertexFormat* format) {
    MemoryManager::Free(format->nativeElements);
    format->nativeElements = nullptr;
}

int VertexFormat_Size(int format) {
    if (format == 16 || format == 24 || format == 36) return format;
    const VertexFormat* f = GetVertexFormat(format);
    if (f != nullptr && f->stride > 0) return f->stride;
    // An unknown id, or a format without elements, which no vertex can use.
    dbg_csol.Output("Invalid vertex format: 0x%x\n", unsigned(format));
    return 1;
}

void FINALIZE_VertexFormats() {
    Graphics::Flush();
    if (g_vertexformats != nullptr) {
        // Hash::Clear reports a count left over ("m_Count == 0").
        g_vertexformats->Clear(eDelete_Delete);
    }
    g_lastVF = nullptr;
}

void ClearVertexFormats() {
    FINALIZE_VertexFormats();
    g_ActiveVertexFormat = nullptr;
    delete g_NewFormat;
    g_NewFormat = nullptr;
    g_FormatBit = 0;
}

void VertexFormats_Reset() {
    ClearVertexFormats();
    s_nextFormatId = 0;
}

VertexBuffer::~VertexBuffer() {
    if (glBuffer != 0) g_GL.DeleteBuffers(1, &glBuffer);
}

bool VertexBuffer::Init(int fmt, int vertexCount, int bufferFlags) {
    format = fmt;
    count = vertexCount;
    flags = bufferFlags;
    if ((fmt & kVertexFormatIdBit) != 0) {
        const VertexFormat* f = GetVertexFormat(fmt);
        if (f != nullptr) {
            stride = f->stride;
        } else {
            dbg_csol.Output("Invalid vertex format: 0x%x\n", unsigned(fmt));
            stride = 1;
        }
    } else {
        stride = fmt;
    }
    if (!g_SupportVBOs) return false;
    if (glBuffer != 0) g_GL.DeleteBuffers(1, &glBuffer);
    glBuffer = 0;
    g_GL.GenBuffers(1, &glBuffer);
    return glBuffer != 0;
}

void VertexBuffer::UpdateFromBuffer(const void* data, int bytes) {
    if (glBuffer == 0) return;
    g_GL.BindBuffer(GL_ARRAY_BUFFER, glBuffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data,
                    (flags & 2) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool VertexBuffer::IsValid() const {
    return g_SupportVBOs && glBuffer != 0;
}
