// Script vertex buffers: the record, the table scripts index, the two
// writing cursors (checked: vertex start + written-element mask; unchecked:
// running position + element index), freezing into a GPU copy, and
// submission to the batcher. The builtins are in vertex_buffer_builtins.cpp;
// the byte-buffer builtins read records through GetBufferVertex. Main thread
// only; the table is global.
//
// States: empty (content format -1) -> writing (vertex_begin..vertex_end)
// -> written (content format set) -> frozen (GPU copy; writers and
// vertex_begin refuse it). A frozen buffer keeps its bytes so that a GPU
// copy lost at the end of graphics (InvalidateFrozenVBs) is rebuilt at the
// next submit.
//
// Vertex colours are 0xAABBGGRR words (red in the low byte); data is
// little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct VertexFormat;
struct VertexBuffer;

struct Buffer_Vertex {
    uint8_t* m_pData = nullptr; // owned (std::malloc)
    uint32_t m_Capacity = 0;    // bytes of m_pData
    // Checked writers: start of the vertex being written. Unchecked: position
    // of the next element.
    uint32_t m_WritePos = 0;
    uint32_t m_ElementIndex = 0; // unchecked: elements written of this vertex
    uint32_t m_ElementCount = 0; // elements of the format being written
    uint32_t m_WrittenMask = 0;  // checked: element bits written of this vertex
    int32_t m_VertexCount = 0;
    bool m_Frozen = false;
    int32_t m_WritingFormat = -1; // -1 outside vertex_begin..vertex_end
    int32_t m_ContentFormat = -1; // format of the last completed write
    VertexFormat* m_pCurrentFormat = nullptr;
    // The current format's stride, kept so that writing never reads a format
    // deleted meanwhile.
    int32_t m_Stride = 0;
    VertexBuffer* m_pGPU = nullptr; // owned; only while frozen

    Buffer_Vertex() = default;
    Buffer_Vertex(const Buffer_Vertex&) = delete;
    Buffer_Vertex& operator=(const Buffer_Vertex&) = delete;
    ~Buffer_Vertex();

    // Checked element search (the writer's name goes into the messages).
    // The place to write the element's value, or null after the script error.
    uint8_t* FindNextUsage(int usage, int type, const char* name);
    uint8_t* FindNextType(int type);
    // Makes the block hold at least size bytes, growing it by half its size
    // plus one stride of the format being written; false when it cannot.
    bool Reserve(uint64_t size);
    // The unchecked writer: appends size bytes as the next element (inline:
    // one capacity check and one store in the common case).
    void AppendElement(const void* bytes, int size) {
        const uint64_t need = (uint64_t)m_WritePos + (uint64_t)(m_Stride > size ? m_Stride : size);
        if (need > m_Capacity && !Reserve(need)) return;
        memcpy(m_pData + m_WritePos, bytes, (size_t)size);
        m_WritePos += (uint32_t)size;
        if (++m_ElementIndex >= m_ElementCount) {
            m_ElementIndex = 0;
            ++m_VertexCount;
        }
    }
    // The vertices whose bytes the block holds: the vertex count, cut to what
    // the written bytes cover for the content format's stride.
    int DrawableCount(int stride) const;
};

// --- table ----------------------------------------------------------------------------------------
// A new buffer of size bytes in the lowest empty slot; its index, or -1 when
// the block cannot be had.
int AllocBufferVertex(uint32_t size);
bool FreeBufferVertex(int index);
Buffer_Vertex* GetBufferVertex(int index);
// Deletes every GPU copy (the end of graphics).
void InvalidateFrozenVBs();
// Frees every buffer and the table (tests).
void BufferVertex_Reset();

// --- operations -----------------------------------------------------------------------------------
// Makes the GPU copy from the written bytes: 0, or -1 when it cannot be made
// (the buffer then stays unfrozen).
int _FreezeBuffer(Buffer_Vertex* buffer);
// Draws the buffer with a primitive type and a script texture argument
// (script_texture.h): a frozen buffer from its GPU copy (rebuilt when lost),
// otherwise copied into the batcher, split where the primitive allows.
void VertexBuffer_Submit(Buffer_Vertex* buffer, int primitive, int64_t texture);
// The vertex counts of the batcher requests that copy count vertices of a
// stride: one piece when they fit the batcher's dynamic space and count;
// point, line and triangle lists in pieces of at most what fits, rounded down
// to whole primitives; nothing (empty) for other primitives that do not fit.
std::vector<int> VertexBuffer_SubmitPieces(int count, int stride, int primitive);
