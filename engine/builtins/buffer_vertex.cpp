// The byte-buffer builtins that copy a script vertex buffer's vertices.
#include <algorithm>
#include <cstdint>

#include "engine/builtins/buffer.h"
#include "engine/builtins/buffer_builtins.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/render/vertex_buffer.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

namespace {

// A vertex buffer with vertices to read, or null after "<prefix>: <why>".
// verb names the action in the messages ("create buffer", "copy").
const Buffer_Vertex* ReadableVertexBuffer(const Buffer_Vertex* v, const char* prefix, const char* missing,
                                          const char* verb) {
    if (v == nullptr) {
        OvError("%s: %s", prefix, missing);
        return nullptr;
    }
    if (v->m_Frozen) {
        OvError("%s: Can't %s from frozen vertex buffer.", prefix, verb);
        return nullptr;
    }
    if (v->m_VertexCount <= 0 || v->m_ContentFormat == -1) {
        OvError("%s: Can't %s from empty vertex buffer.", prefix, verb);
        return nullptr;
    }
    return v;
}

// The vertices [start, start + count) cut to the buffer's end; false after
// the count or start error.
bool VertexRange(const char* prefix, const Buffer_Vertex* v, int start, int* count) {
    if (*count < 1) {
        OvError("%s: Specified number of verts invalid.", prefix);
        return false;
    }
    if (start < 0 || start >= v->m_VertexCount) {
        OvError("%s: Specified start vertex out of range.", prefix);
        return false;
    }
    *count = std::min(*count, v->m_VertexCount - start);
    return true;
}

// Creates the byte buffer of count vertices from start; its index or -1.
int CreateFromVertices(const Buffer_Vertex* v, const VertexFormat* f, int start, int count, int kind,
                       int alignment) {
    const int drawable = v->DrawableCount(f->stride);
    count = std::min(count, drawable - start);
    if (count <= 0) return -1;
    const int64_t size = (int64_t)count * f->stride;
    const int index = CreateBuffer((int)size, (eBuffer_Format)kind, alignment);
    IBuffer* b = GetIBuffer(index);
    if (b == nullptr) return -1;
    IBuffer::CopyMemoryToBuffer(b, v->m_pData, drawable * f->stride, start * f->stride, (int)size, 0, false,
                                false, false);
    return index;
}

void CreateBuiltin(RValue& result, const char* prefix, bool ext, int argc, RValue* args) {
    SetReal(result, -1);
    const Buffer_Vertex* v = ReadableVertexBuffer(GetBufferVertex(OvGetInt32(args, 0)), prefix,
                                                  "Specified vertex buffer doesn't exist.", "create buffer");
    if (v == nullptr) return;
    const int kind = OvGetInt32(args, 1);
    const int alignment = OvGetInt32(args, 2);
    if (alignment < 1 || alignment > 1024) {
        OvError("%s: Illegal alignment size", prefix);
        return;
    }
    int start = 0, count = v->m_VertexCount;
    if (ext) {
        start = argc > 3 ? OvGetInt32(args, 3) : 0;
        count = argc > 4 ? OvGetInt32(args, 4) : 0;
        if (!VertexRange(prefix, v, start, &count)) return;
    }
    // A format that is gone is refused rather than read.
    const VertexFormat* f = GetVertexFormat(v->m_ContentFormat);
    if (f == nullptr || f->stride <= 0) {
        OvError("%s: vertex format is invalid.", prefix);
        return;
    }
    const int index = CreateFromVertices(v, f, start, count, kind, alignment);
    if (index == -1) {
        OvErrorC("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return;
    }
    SetReal(result, index);
}

} // namespace

void F_BUFFER_Create_From_Vertex_Buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CreateBuiltin(result, "buffer_create_from_vertex_buffer", false, argc, args);
}

void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CreateBuiltin(result, "buffer_create_from_vertex_buffer_ext", true, argc, args);
}

void F_BUFFER_Copy_From_Vertex_Buffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    static const char kPrefix[] = "buffer_copy_from_vertex_buffer";
    const int vertexIndex = OvGetInt32(args, 0);
    const int start = OvGetInt32(args, 1);
    int count = OvGetInt32(args, 2);
    const int destinationIndex = OvGetInt32(args, 3);
    const int destinationOffset = OvGetInt32(args, 4);
    const Buffer_Vertex* v =
        ReadableVertexBuffer(GetBufferVertex(vertexIndex), kPrefix, "Illegal Vertex Buffer Index", "copy");
    if (v == nullptr || !VertexRange(kPrefix, v, start, &count)) return;
    const VertexFormat* f = GetVertexFormat(v->m_ContentFormat);
    if (f == nullptr || f->stride <= 0) {
        OvError("%s: vertex format is invalid.", kPrefix);
        return;
    }
    IBuffer* destination = GetIBuffer(destinationIndex);
    if (destination == nullptr) {
        OvError("%s: Illegal Destination Buffer Index", kPrefix);
        return;
    }
    // Only the bytes the block holds are read, whatever the vertex count says.
    const int drawable = v->DrawableCount(f->stride);
    count = std::min(count, drawable - start);
    if (count <= 0) return;
    const bool grow = destination->m_Type == eBuffer_Format_Grow || destination->GetSize() == 0;
    IBuffer::CopyMemoryToBuffer(destination, v->m_pData, drawable * f->stride, start * f->stride,
                                count * f->stride, destinationOffset, grow,
                                destination->m_Type == eBuffer_Format_Wrap, false);
}
