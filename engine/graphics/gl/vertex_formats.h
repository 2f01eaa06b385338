// User vertex formats and GPU vertex buffers. Scripts build a format element
// by element between vertex_format_begin and vertex_format_end, which
// registers it under an id with bit 0x1000000 set, so the batcher can tell a
// user format from the built-in vertex sizes 16, 24 and 36. Script vertex
// buffers and byte buffers look formats up by id for the stride and element
// layout; frozen vertex data lives in VertexBuffer objects the batcher draws.
// Main thread only.
//
// Element types (ovVertexType): bytes, 4-byte words, GL type, components, normalised
//   1 float   4  1  GL_FLOAT          1  no
//   2 float2  8  2  GL_FLOAT          2  no
//   3 float3 12  3  GL_FLOAT          3  no
//   4 float4 16  4  GL_FLOAT          4  no
//   5 colour  4  1  GL_UNSIGNED_BYTE  4  yes
//   6 ubyte4  4  1  GL_UNSIGNED_BYTE  4  no
//   other     0  0  GL_FLOAT          4  no
// Usages (ovVertexUsage): 1 position, 2 colour, 3 normal, 4 texture
// coordinate; 1..14 are accepted; 5 and 6 are stored as 4. Only 1..4 bind
// to a program's standard attributes.
//
// Registry: g_vertexformats, 128 buckets (id & 127), ids counted from 0 OR
// 0x1000000 and never reused in a run; g_lastVF caches the last lookup.
#pragma once

#include <cstdint>

#include "engine/support/containers/hash_table.h"

using ovVertexType = int;
using ovVertexUsage = int;

enum : int {
    eVertexType_Float = 1,
    eVertexType_Float2 = 2,
    eVertexType_Float3 = 3,
    eVertexType_Float4 = 4,
    eVertexType_Colour = 5,
    eVertexType_UByte4 = 6,
};
enum : int {
    eVertexUsage_Position = 1,
    eVertexUsage_Colour = 2,
    eVertexUsage_Normal = 3,
    eVertexUsage_TexCoord = 4,
};

constexpr int kVertexFormatIdBit = 0x1000000;
constexpr int kMaxVertexElements = 32;

// One element (16 bytes): offset = the sum of the earlier elements' sizes;
// bit = 1 for the first element, doubled for each further one.
struct VertexElement {
    int32_t offset;
    ovVertexType type;
    ovVertexUsage usage;
    uint32_t bit;
};

// The GL description of one element, built at vertex_format_end; usageIndex
// counts the earlier elements of the same usage.
struct NativeVertexElement {
    uint32_t glType;
    int32_t count;
    uint8_t normalised;
    int32_t usageIndex;
};

struct VertexFormat {
    int32_t id = 0; // 0 while being built
    int32_t numElements = 0;
    VertexElement* elements = nullptr;
    NativeVertexElement* nativeElements = nullptr;
    uint32_t elementBits = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0; // bit u: an element of usage u exists

    VertexFormat() = default;
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;
    ~VertexFormat();

    // Appends an element at the current stride.
    void Add(ovVertexType type, ovVertexUsage usage, unsigned bit);
    // Reverses the byte order of every 4-byte word of every element of
    // count vertices at offset in a buffer of size bytes. Without wrap, the
    // count is cut to what fits (a negative size is not checked); with wrap,
    // vertices running past the end continue at the start. Nothing for null
    // data, an empty format, or wrap with a size of 0 or less.
    void EndianSwapBuffer(unsigned char* data, int count, int offset, int size, bool wrap) const;
    // Index of the first element of that usage and usage index; -1 when none
    // (or before the native elements are built).
    int FindElement(ovVertexUsage usage, int usageIndex) const;

    static int GetTypeSize(ovVertexType type);          // bytes; 0 for an unknown type
    static int GetNumElementsInType(ovVertexType type); // 4-byte words; 0 for an unknown type
    static int GetElementSizeInType(ovVertexType type); // 4 for types 1..6, else 0
};

// The registry and the format under construction.
extern Hash<VertexFormat>* g_vertexformats;
extern VertexFormat* g_lastVF;
extern VertexFormat* g_NewFormat;
extern uint32_t g_FormatBit; // bit of the next element; 0 when none is being built or after 32
extern VertexFormat* g_ActiveVertexFormat;

// The registered format of an id, or null; VertexFormatExists: whether there
// is one. Both answer from g_lastVF when its id matches.
VertexFormat* GetVertexFormat(int id);
bool VertexFormatExists(int id);
// Registers a format under the next id; returns it.
VertexFormat* AddVertexFormat(VertexFormat* format);
// Unregisters and deletes a format (its element arrays go with it).
void DeleteVertexFormat(VertexFormat* format);
void VertexFormat_Set(VertexFormat* format);
// Builds / frees the native elements.
void CreateNativeVertexFormat(VertexFormat* format);
void FreeVertexFormat(VertexFormat* format);
// Bytes per vertex of a batcher format: 16, 24 and 36 are their own size; a
// registered user format its stride; anything else logs "Invalid vertex
// format: 0x%x" and counts as 1.
int VertexFormat_Size(int format);

// Shutdown: flushes the batcher and deletes every format (a count left over
// is reported through the assertion hook). ClearVertexFormats also forgets
// the active format and any format under construction.
void FINALIZE_VertexFormats();
void ClearVertexFormats();
// Back to the start of a run (tests): no formats, the id counter at 0.
void VertexFormats_Reset();

// Registers the vertex-format builtins below.
void InitVertexFormats();

// The builtins. Misuse is reported through OvError and changes nothing.
// vertex_format_begin (returns -1) starts an empty format; vertex_format_end
// registers it and returns its id; vertex_format_delete(id) flushes the
// batcher and deletes a registered format; the adders append (float2 |
// float3 position), (colour, colour), (float3, normal), (float2, texture
// coordinate) or (type, usage) to the format being built.
struct RValue;
class CInstance;
void F_VertexFormatBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddNormal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddTexcoord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddCustom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The GPU copy of a frozen vertex buffer.
struct VertexBuffer {
    int32_t flags = 0;     // value 2: contents change often
    uint32_t glBuffer = 0; // GL buffer name; 0 until created
    int32_t format = 0;    // built-in format number or user format id
    int32_t stride = 0;
    int32_t count = 0;

    VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    // Deletes the GL buffer.
    ~VertexBuffer();

    // Stores format, count and flags and the format's stride (1 after the
    // "Invalid vertex format" line for an unknown id); with vertex buffer
    // objects, replaces the GL buffer by a new one. True when one was made.
    bool Init(int format, int count, int flags);
    // Uploads bytes to the GL buffer (stream usage with flag value 2, else
    // static); nothing without a buffer.
    void UpdateFromBuffer(const void* data, int bytes);
    bool IsValid() const;
    void Lock() {}
    void Unlock() {}
};
