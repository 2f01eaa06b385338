// The batches the vertex batcher draws, as the GPU receives them: glDrawArrays
// of the engine's GL table is wrapped so that every draw of a batch first
// records the batch's primitive, vertex format, texture and vertices, then
// draws. Install it once the headless context has filled the table.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"

namespace drawcap {

struct Batch {
    int prim = 0;
    int format = 0;
    void* texture = nullptr;
    int count = 0;
    std::vector<unsigned char> bytes;

    template <typename V> V At(int i) const {
        V v;
        std::memcpy(&v, bytes.data() + (size_t)i * sizeof(V), sizeof(V));
        return v;
    }
};

inline std::vector<Batch>& Batches() {
    static std::vector<Batch> batches;
    return batches;
}

inline void (*&RealDrawArrays())(GLenum, GLint, GLsizei) {
    static void (*real)(GLenum, GLint, GLsizei) = nullptr;
    return real;
}

// Every draw of the pending batch (Graphics::Flush) is recorded from then on.
inline void Install() {
    Batches().clear();
    RealDrawArrays() = g_GL.DrawArrays;
    g_GL.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        Batch b;
        b.prim = g_LastPrimType;
        b.format = g_LastVertexFormat;
        b.texture = g_pLastTexture;
        b.count = count;
        const size_t size = (size_t)VertexFormat_Size(g_LastVertexFormat);
        const unsigned char* from = SrcVerts + (size_t)first * size;
        b.bytes.assign(from, from + (size_t)count * size);
        Batches().push_back(std::move(b));
        RealDrawArrays()(mode, first, count);
    };
}

// Draws what is pending and hands over the batches recorded so far.
inline std::vector<Batch> Take() {
    Graphics::Flush();
    std::vector<Batch> out = std::move(Batches());
    Batches().clear();
    return out;
}

// Draws what is pending and hands over the vertices of the batches recorded
// so far, read as V.
template <typename V> std::vector<V> TakeVertices() {
    std::vector<V> out;
    for (const Batch& b : Take())
        for (int i = 0; i < b.count; ++i)
            out.push_back(b.At<V>(i));
    return out;
}

} // namespace drawcap
