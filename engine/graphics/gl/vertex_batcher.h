// The vertex batcher: every dynamic draw reserves vertices here
// (Graphics::AllocVerts), writes them, and returns. Reservations of the same
// primitive, texture and format append to one pending batch, which is drawn
// with one glDrawArrays when one of those changes, a state or shader change
// is pending, or the store is full (Graphics::Flush). Consecutive triangle
// strips are chained with degenerate vertices. The batcher owns the dynamic
// vertex store: grown in powers of two, reused for every batch, never shrunk.
// Main thread only; every operation that changes GL state outside the
// batcher calls Graphics::Flush first.
//
// Primitive types (ePrimType) and GL modes: 1 GL_POINTS, 2 GL_LINES,
// 3 GL_LINE_STRIP, 4 GL_TRIANGLES, 5 GL_TRIANGLE_STRIP, 6 GL_TRIANGLE_FAN;
// any other number draws as GL_TRIANGLES. Line strips and fans never append.
//
// Built-in formats (the number is the vertex size; colour is one word, red
// in the low byte, alpha in the top byte):
//   16: 0 x, 4 y, 8 z, 12 colour
//   24: 0 x, 4 y, 8 z, 12 colour, 16 u, 20 v           (SVertex_Float)
//   36: 0 x, 4 y, 8 z, 12 nx, 16 ny, 20 nz, 24 colour, 28 u, 32 v
// A format with bit 0x1000000 set is a user vertex format id (vertex_formats.h).
#pragma once

#include <cstdint>

using ePrimType = int;
constexpr ePrimType kPrimPointList = 1, kPrimLineList = 2, kPrimLineStrip = 3, kPrimTriangleList = 4,
                    kPrimTriangleStrip = 5, kPrimTriangleFan = 6;

struct Texture;
struct VertexBuffer;

struct SVertex_Float {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertex_Float) == 24);

// The store and the pending batch.
extern unsigned char* SrcVerts;  // the dynamic vertex store
extern int g_sizeSrcVerts;       // its size in bytes
extern int g_maxSrcVerts;        // its capacity in vertices of the batch's size
extern int g_CurrentVertexCount; // vertices in the pending batch
extern int g_LastPrimType;       // the batch's primitive; -1 while none is open
extern Texture* g_pLastTexture;  // the batch's texture (may be none)
extern int g_LastVertexFormat;   // the batch's format: 16, 24, 36 or a user id
extern int g_LastVertexSize;     // bytes per vertex of that format
extern int g_LastBatchStart;     // first degenerate slot of a strip join still to fill; 0: none
// Statistics.
extern int g_MaxVertCount;     // largest vertex count of a submitted batch; cleared at scene begin
extern int g_numVertexBatches; // batches submitted (empty ones too)
extern int g_TrianglesDrawn;   // vertices drawn as points, triangles, strips and fans; cleared at scene end
// Corner marking: textured quads' colour arrays carry the corner index in the
// lowest bit of red (index & 1) and of blue (index >> 1). Set by a drawing builtin.
extern bool g_MarkVerts;

namespace Graphics {
// Room for count vertices of the format at the end of the pending batch,
// flushing first when the batch cannot take them. The memory is not cleared;
// write every byte before calling into the batcher again, and do not keep
// the pointer past that call (the store may move).
void* AllocVerts(ePrimType prim, void* texture, int format, int count);
// Gives back the last count reserved vertices; more than the batch holds is
// reported through the assertion hook and the count stops at 0.
void FreeVerts(int count);
// Draws the pending batch, then applies pending render and sampler states
// and commits a pending shader change.
void Flush();
// Closes the batch without drawing and clears g_TrianglesDrawn (scene end).
void ResetVBuffers();
// Draws count vertices at data (a client pointer, or an offset into the
// bound array buffer) at once with the shader chosen for the format. Does
// not flush or touch the batch; DrawArrayEx skips a count of 0.
void DrawArrayEx(ePrimType prim, int count, void* data, int format);
// Flushes, then draws a frozen vertex buffer from its first vertex (first is
// not used); nothing without a buffer, a GL buffer or vertices.
void DrawArrayFromVB(ePrimType prim, int count, int first, int format, void* texture, VertexBuffer* vb);
// Two triangles of format 24 as a triangle list: (x1,y1)-(x2,y1)-(x2,y2) and
// (x2,y2)-(x1,y2)-(x1,y1), z 0, one colour.
void DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
              float v2, unsigned colour);
// Four packed vertex colours for the corners of a quad (top-left, top-right,
// bottom-right, bottom-left): the colour's low 24 bits under the alpha byte
// trunc(alpha * 255) clamped to 0..255, corner-marked while g_MarkVerts is
// on. The array is shared and valid until the next call.
uint32_t* GetColourArray(unsigned colour, float alpha);

// Limits callers split long vertex runs by: 16384 vertices, 16384 * 36 bytes.
int GetMaxDynamicVertexCount();
int GetMaxDynamicVertexSpace();
bool IsSupportedNativePrimtype(ePrimType prim); // true for every type

// Vertex-buffer pool operations of other back ends: nothing here.
void* AddVertexBuffer(int size, int format, bool dynamic);
void VBLinkLast();
void VBUnLast();
int FVFSize(int format);
int FindVBSpace(int size, int format);
int GetFVF(int format);
} // namespace Graphics

// Draws count vertices at data now (see Graphics::DrawArrayEx).
void _DrawArray(ePrimType prim, int count, void* data, int format);
// Fills the degenerate vertices of the pending strip join.
void JoinToPreviousStrip();
// Nothing in this back end.
void FreeAllVertexData();
// Back to the start values (tests): no store, no batch, statistics 0,
// corner marking off, the white colour arrays at alpha 1.
void VertexBatcher_Reset();
