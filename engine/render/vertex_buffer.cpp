// Script vertex buffers: table, cursors, freezing and submission.
#include "engine/render/vertex_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/script_texture.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"

namespace {

std::vector<Buffer_Vertex*> g_BufferVertices;

// Blocks stay below 2 GiB so that every byte count fits the int sizes of the
// batcher and the GPU upload.
constexpr uint64_t kMaxBlock = 0x7fffffff;

} // namespace

Buffer_Vertex::~Buffer_Vertex() {
    std::free(m_pData);
    delete m_pGPU;
}

bool Buffer_Vertex::Reserve(uint64_t size) {
    if (size <= m_Capacity) return true;
    const uint64_t stride = m_Stride > 0 ? (uint64_t)m_Stride : 0;
    const uint64_t grown = std::max<uint64_t>((uint64_t)m_Capacity + m_Capacity / 2 + stride, size);
    if (grown > kMaxBlock) return false;
    auto* block = static_cast<uint8_t*>(std::realloc(m_pData, (size_t)grown));
    if (block == nullptr) return false;
    memset(block + m_Capacity, 0, (size_t)(grown - m_Capacity));
    m_pData = block;
    m_Capacity = (uint32_t)grown;
    return true;
}

uint8_t* Buffer_Vertex::FindNextUsage(int usage, int type, const char* name) {
    const VertexFormat* f = GetVertexFormat(m_WritingFormat);
    if (f == nullptr) {
        OvErrorC("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    bool passedWritten = false;
    for (int i = 0; i < f->numElements; ++i) {
        const VertexElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        if ((m_WrittenMask & e.bit) != 0) {
            passedWritten = true;
            continue;
        }
        if (name != nullptr) {
            for (int k = 0; k < i; ++k)
                if ((m_WrittenMask & f->elements[k].bit) == 0)
                    rel_csol.Output("warning - %s - vertex buffer is being filled out of order, should be "
                                    "filled in same order as format declaration\n",
                                    name);
        }
        // A vertex begun by the other cursor may sit anywhere: the element
        // must still fit the block.
        if (!Reserve((uint64_t)m_WritePos + (uint64_t)e.offset + (uint64_t)VertexFormat::GetTypeSize(type))) {
            OvErrorC("VERTEX BUILDER: Vertex buffer could not grow");
            return nullptr;
        }
        uint8_t* at = m_pData + m_WritePos + e.offset;
        m_WrittenMask |= e.bit;
        if (m_WrittenMask == f->elementBits) {
            m_WrittenMask = 0;
            m_WritePos += (uint32_t)f->stride;
            ++m_VertexCount;
        }
        return at;
    }
    OvErrorC(passedWritten ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                           : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

uint8_t* Buffer_Vertex::FindNextType(int type) {
    return FindNextUsage(0, type, nullptr);
}

int Buffer_Vertex::DrawableCount(int stride) const {
    if (stride <= 0 || m_VertexCount <= 0) return 0;
    return (int)std::min<int64_t>(m_VertexCount, m_WritePos / (uint32_t)stride);
}

int AllocBufferVertex(uint32_t size) {
    if (size > kMaxBlock) return -1;
    auto* data = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
    if (data == nullptr) return -1;
    auto slot = std::find(g_BufferVertices.begin(), g_BufferVertices.end(), nullptr);
    if (slot == g_BufferVertices.end()) {
        const size_t old = g_BufferVertices.size();
        g_BufferVertices.resize(old == 0 ? 32 : old * 2, nullptr);
        slot = g_BufferVertices.begin() + (ptrdiff_t)old;
    }
    auto* b = new Buffer_Vertex;
    b->m_pData = data;
    b->m_Capacity = size;
    *slot = b;
    return (int)(slot - g_BufferVertices.begin());
}

Buffer_Vertex* GetBufferVertex(int index) {
    return index >= 0 && (size_t)index < g_BufferVertices.size() ? g_BufferVertices[(size_t)index] : nullptr;
}

bool FreeBufferVertex(int index) {
    Buffer_Vertex* b = GetBufferVertex(index);
    if (b == nullptr) return false;
    delete b;
    g_BufferVertices[(size_t)index] = nullptr;
    return true;
}

void InvalidateFrozenVBs() {
    for (Buffer_Vertex* b : g_BufferVertices) {
        if (b == nullptr) continue;
        delete b->m_pGPU;
        b->m_pGPU = nullptr;
    }
}

void BufferVertex_Reset() {
    for (Buffer_Vertex* b : g_BufferVertices)
        delete b;
    g_BufferVertices.clear();
    g_BufferVertices.shrink_to_fit();
}

int _FreezeBuffer(Buffer_Vertex* b) {
    const VertexFormat* f = GetVertexFormat(b->m_ContentFormat);
    const int count = f != nullptr ? b->DrawableCount(f->stride) : 0;
    auto* gpu = new VertexBuffer;
    if (!gpu->Init(b->m_ContentFormat, count, 0)) {
        delete gpu;
        return -1;
    }
    gpu->UpdateFromBuffer(b->m_pData, f != nullptr ? count * f->stride : 0);
    delete b->m_pGPU;
    b->m_pGPU = gpu;
    b->m_Frozen = true;
    return 0;
}

namespace {

// The batcher texture of a script texture argument; null for none or a page
// that does not exist.
void* SubmitTexture(int64_t value) {
    RTexture* slot = ScriptTexture_Slot(ScriptTexture_Resolve(value));
    return slot != nullptr ? slot->texture : nullptr;
}

// Vertices a list primitive needs together: 1 for points, 2 for lines, 3 for
// triangles; 0 for the kinds that cannot be split.
int SplitUnit(int primitive) {
    switch (primitive) {
    case kPrimPointList:
        return 1;
    case kPrimLineList:
        return 2;
    case kPrimTriangleList:
        return 3;
    default:
        return 0;
    }
}

void CopyToBatch(int primitive, void* texture, int format, const uint8_t* data, int count, int stride) {
    if (count <= 0) return;
    void* to = Graphics::AllocVerts(primitive, texture, format, count);
    if (to != nullptr) memcpy(to, data, (size_t)count * (size_t)stride);
}

} // namespace

void VertexBuffer_Submit(Buffer_Vertex* b, int primitive, int64_t textureArg) {
    void* texture = SubmitTexture(textureArg);
    if (b->m_Frozen) {
        if (b->m_pGPU == nullptr || !b->m_pGPU->IsValid()) {
            if (_FreezeBuffer(b) != 0) return;
        }
        Graphics::Flush();
        Graphics::DrawArrayFromVB(primitive, b->m_pGPU->count, 0, b->m_ContentFormat, texture, b->m_pGPU);
        return;
    }
    const VertexFormat* f = GetVertexFormat(b->m_ContentFormat);
    if (f == nullptr || f->stride <= 0) {
        OvErrorC("vertex_submit: vertex format invalid");
        return;
    }
    const int stride = f->stride;
    const int count = b->DrawableCount(stride);
    const std::vector<int> pieces = VertexBuffer_SubmitPieces(count, stride, primitive);
    if (pieces.empty() && count > 0) {
        rel_csol.Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int first = 0;
    for (int piece : pieces) {
        CopyToBatch(primitive, texture, b->m_ContentFormat, b->m_pData + (size_t)first * (size_t)stride,
                    piece, stride);
        first += piece;
    }
}

std::vector<int> VertexBuffer_SubmitPieces(int count, int stride, int primitive) {
    if (count <= 0 || stride <= 0) return {};
    const int64_t space = Graphics::GetMaxDynamicVertexSpace();
    const int maxCount = Graphics::GetMaxDynamicVertexCount();
    if ((int64_t)count * stride < space && count < maxCount) return {count};
    const int unit = SplitUnit(primitive);
    const int piece = unit == 0 ? 0 : (int)std::min<int64_t>(space / stride, maxCount) / unit * unit;
    if (piece <= 0) return {};
    std::vector<int> pieces;
    for (int first = 0; first < count; first += piece)
        pieces.push_back(std::min(piece, count - first));
    return pieces;
}
