// The vertex-buffer builtins: creation, begin/end, the element writers in a
// checked and an unchecked variant, submit, freeze and the queries; the
// direct entry points of compiled code; and the binding of the variants.
#include "engine/render/vertex_buffer_builtins.h"

#include <algorithm>
#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/render/builtin_families.h"
#include "engine/render/vertex_buffer.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

namespace {

// --- element encoders: up to four values into the element's bytes -----------------------------------

struct ElementBytes {
    uint8_t bytes[16];
    int size;
};

ElementBytes Floats(const double* v, int n) {
    ElementBytes e{{}, 4 * n};
    for (int i = 0; i < n; ++i) {
        const float f = (float)v[i];
        memcpy(e.bytes + 4 * i, &f, 4);
    }
    return e;
}

ElementBytes Word(uint32_t w) {
    ElementBytes e{{}, 4};
    memcpy(e.bytes, &w, 4);
    return e;
}

// The colour's low 24 bits under the alpha byte int(alpha x 255), limited to 0..255.
uint32_t ColourWord(double colour, double alpha) {
    const double a = std::clamp<double>((double)(int64_t)(alpha * 255.0), 0.0, 255.0);
    return ((uint32_t)(int64_t)colour & 0xffffffu) | (uint32_t)a << 24;
}

// 0xAARRGGBB to 0xAABBGGRR.
uint32_t ArgbWord(double argb) {
    const uint32_t c = (uint32_t)(int64_t)argb;
    return (c & 0xff00ff00u) | (c & 0xffu) << 16 | (c >> 16 & 0xffu);
}

uint32_t Ubyte4Word(const double* v) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= ((uint32_t)(int64_t)v[i] & 0xffu) << (8 * i);
    return w;
}

ElementBytes EncodeColour(const double* v) {
    return Word(ColourWord(v[0], v[1]));
}
ElementBytes EncodeArgb(const double* v) {
    return Word(ArgbWord(v[0]));
}
ElementBytes EncodeUbyte4(const double* v) {
    return Word(Ubyte4Word(v));
}
template <int N> ElementBytes EncodeFloats(const double* v) {
    return Floats(v, N);
}

// One element writer: its name, registered argument count (index + values),
// the usage it looks for (0: any, the type alone), its type and encoder.
struct ElementWriter {
    const char* name;
    int argc;
    int usage;
    int type;
    ElementBytes (*encode)(const double*);
};

enum WriterId {
    kPosition,
    kPosition3D,
    kColour,
    kArgb,
    kTexcoord,
    kNormal,
    kFloat1,
    kFloat2,
    kFloat3,
    kFloat4,
    kUbyte4,
    kWriterCount
};

constexpr ElementWriter kWriters[] = {
    {"vertex_position", 3, eVertexUsage_Position, eVertexType_Float2, EncodeFloats<2>},
    {"vertex_position_3d", 4, eVertexUsage_Position, eVertexType_Float3, EncodeFloats<3>},
    {"vertex_colour", 3, eVertexUsage_Colour, eVertexType_Colour, EncodeColour},
    {"vertex_argb", 2, eVertexUsage_Colour, eVertexType_Colour, EncodeArgb},
    {"vertex_texcoord", 3, eVertexUsage_TexCoord, eVertexType_Float2, EncodeFloats<2>},
    {"vertex_normal", 4, eVertexUsage_Normal, eVertexType_Float3, EncodeFloats<3>},
    {"vertex_float1", 2, 0, eVertexType_Float, EncodeFloats<1>},
    {"vertex_float2", 3, 0, eVertexType_Float2, EncodeFloats<2>},
    {"vertex_float3", 4, 0, eVertexType_Float3, EncodeFloats<3>},
    {"vertex_float4", 5, 0, eVertexType_Float4, EncodeFloats<4>},
    {"vertex_ubyte4", 5, 0, eVertexType_UByte4, EncodeUbyte4},
};
static_assert(sizeof kWriters / sizeof kWriters[0] == kWriterCount);

// A buffer between vertex_begin and vertex_end, or null.
Buffer_Vertex* WritingBuffer(int index) {
    Buffer_Vertex* b = GetBufferVertex(index);
    return b != nullptr && !b->m_Frozen && b->m_pCurrentFormat != nullptr ? b : nullptr;
}

template <int W> void UncheckedWrite(int index, const double* values) {
    if (Buffer_Vertex* b = WritingBuffer(index)) {
        constexpr auto encode = kWriters[W].encode;
        const ElementBytes e = encode(values);
        b->AppendElement(e.bytes, e.size);
    }
}

template <int W, typename... Values> void WriteValues(int index, Values... values) {
    const double v[4] = {values...};
    UncheckedWrite<W>(index, v);
}

} // namespace

// The checked writers' prologue: the record to write to, or null after the
// script error (the result is 0 either way).
Buffer_Vertex* Init_Vertex_Write(RValue& result, int argc, RValue* args, int expected) {
    SetReal(result, 0);
    if (argc != expected) {
        OvErrorC("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    Buffer_Vertex* b = GetBufferVertex(OvGetInt32(args, 0));
    if (b == nullptr || b->m_Frozen) {
        OvErrorC("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (b->m_WritingFormat == -1 || b->m_pCurrentFormat == nullptr) {
        OvErrorC("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    if (b->m_WrittenMask == 0 && !b->Reserve((uint64_t)b->m_WritePos + (uint64_t)b->m_Stride)) {
        OvErrorC("VERTEX BUILDER: Vertex buffer could not grow");
        return nullptr;
    }
    return b;
}

namespace {

template <int W> void F_VertexChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const ElementWriter& w = kWriters[W];
    Buffer_Vertex* b = Init_Vertex_Write(result, argc, args, w.argc);
    if (b == nullptr) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = OvGetReal(args, i);
    uint8_t* at = w.usage != 0 ? b->FindNextUsage(w.usage, w.type, w.name) : b->FindNextType(w.type);
    if (at == nullptr) return;
    const ElementBytes e = w.encode(values);
    memcpy(at, e.bytes, (size_t)e.size);
}

template <int W> void F_VertexUnchecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc < 1) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = REAL_RValue_Ex(&args[i]);
    UncheckedWrite<W>((int)REAL_RValue_Ex(&args[0]), values);
}

// --- creation and deletion ---------------------------------------------------------------------------

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (argc != 0) {
        OvErrorC("vertex_create_buffer: Illegal argument count");
        return;
    }
    SetReal(result, AllocBufferVertex(32768));
}

void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, AllocBufferVertex(std::max<uint32_t>(OvGetUint32(args, 0), 256)));
}

void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 1) {
        OvErrorC("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!FreeBufferVertex(OvGetInt32(args, 0)))
        OvErrorC("vertex_delete_buffer: Invalid vertex buffer specified");
}

// --- begin and end (shared with the direct entry points) -----------------------------------------

void VertexBegin(int index, int format) {
    VertexFormat* f = GetVertexFormat(format);
    if (f == nullptr) {
        OvErrorC("Illegal vertex format specified");
        return;
    }
    Buffer_Vertex* b = GetBufferVertex(index);
    if (b == nullptr || b->m_Frozen) {
        OvErrorC("Illegal vertex buffer specified");
        return;
    }
    b->m_WrittenMask = 0;
    b->m_WritingFormat = f->id;
    b->m_WritePos = 0;
    b->m_VertexCount = 0;
    b->m_ElementIndex = 0;
    b->m_ElementCount = (uint32_t)f->numElements;
    b->m_pCurrentFormat = f;
    b->m_Stride = f->stride;
}

void VertexEnd(int index) {
    Buffer_Vertex* b = GetBufferVertex(index);
    if (b == nullptr || b->m_Frozen) {
        OvErrorC("Illegal vertex buffer specified.");
        return;
    }
    if (b->m_WrittenMask != 0) {
        OvErrorC("Must finish writing vertex before end.");
        return;
    }
    // A second vertex_end has nothing to end and keeps what the first one
    // completed.
    if (b->m_WritingFormat == -1) return;
    b->m_ContentFormat = b->m_WritingFormat;
    b->m_WritingFormat = -1;
    b->m_pCurrentFormat = nullptr;
}

void F_VertexBegin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    VertexBegin(OvGetInt32(args, 0), OvGetInt32(args, 1));
}

void F_VertexEnd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    VertexEnd(OvGetInt32(args, 0));
}

// --- submit and freeze -----------------------------------------------------------------------------

void F_VertexSubmitChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 3) {
        OvErrorC("vertex_submit: Illegal argument count");
        return;
    }
    Buffer_Vertex* b = GetBufferVertex(OvGetInt32(args, 0));
    if (b == nullptr) {
        OvErrorC("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    if (b->m_ContentFormat == -1) {
        OvErrorC("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int primitive = OvGetInt32(args, 1);
    if (primitive < 1 || primitive > (b->m_Frozen ? 5 : 6)) {
        OvErrorC("vertex_submit: Primitive type error.");
        return;
    }
    VertexBuffer_Submit(b, primitive, OvGetPtrOrInt(args, 2));
}

void F_VertexSubmitUnchecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc < 3) return;
    if (Buffer_Vertex* b = GetBufferVertex((int)REAL_RValue_Ex(&args[0])))
        VertexBuffer_Submit(b, (int)REAL_RValue_Ex(&args[1]), OvGetPtrOrInt(args, 2));
}

void F_VertexFreezeChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        OvErrorC("vertex_freeze: Illegal argument count");
        return;
    }
    Buffer_Vertex* b = GetBufferVertex(OvGetInt32(args, 0));
    if (b == nullptr || b->m_Frozen) {
        OvErrorC("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (b->m_WritingFormat != -1) {
        OvErrorC("vertex_freeze: must end the vertex builder first");
        return;
    }
    SetReal(result, _FreezeBuffer(b));
}

// Unchecked: a bad index or a frozen buffer does nothing (-1), so an existing
// GPU copy is never replaced.
void F_VertexFreezeUnchecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc < 1) return;
    Buffer_Vertex* b = GetBufferVertex((int)REAL_RValue_Ex(&args[0]));
    if (b != nullptr && !b->m_Frozen) SetReal(result, _FreezeBuffer(b));
}

// --- queries -----------------------------------------------------------------------------------------

void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 1) {
        OvErrorC("vertex_get_number: Illegal argument count");
        return;
    }
    const Buffer_Vertex* b = GetBufferVertex(OvGetInt32(args, 0));
    if (b == nullptr) {
        OvErrorC("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    SetReal(result, b->m_VertexCount);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const Buffer_Vertex* b = GetBufferVertex(OvGetInt32(args, 0));
    if (b == nullptr) {
        SetReal(result, -1);
        OvErrorC("Vertex Buffer index is out of range");
        return;
    }
    SetReal(result, b->m_Capacity);
}

// --- from byte buffers -------------------------------------------------------------------------------

// The checks both creations share; the byte buffer and format, or false
// after the error named with the builtin's prefix.
bool FromBufferArgs(const char* prefix, int argc, int expected, RValue* args, IBuffer** buffer,
                    VertexFormat** format) {
    if (argc != expected) {
        OvError("%s: Illegal argument count", prefix);
        return false;
    }
    *buffer = GetIBuffer(OvGetInt32(args, 0));
    if (*buffer == nullptr) {
        OvError("%s: specified buffer doesn't exists", prefix);
        return false;
    }
    *format = GetVertexFormat(OvGetInt32(args, 1));
    if (*format == nullptr || (*format)->stride <= 0) {
        OvError("%s: specified vertex format doesn't exist", prefix);
        return false;
    }
    return true;
}

// A new written buffer of the format holding size bytes of which the first
// `filled` came from copy; its index, or -1 after the error.
template <typename Fill>
int NewWrittenBuffer(const char* prefix, const VertexFormat* f, uint64_t size, int vertices, Fill fill) {
    const int index = size <= 0x7fffffff ? AllocBufferVertex((uint32_t)std::max<uint64_t>(size, 256)) : -1;
    if (index == -1) {
        OvError("%s: could not create vertex buffer", prefix);
        return -1;
    }
    Buffer_Vertex* b = GetBufferVertex(index);
    fill(b->m_pData, b->m_Capacity);
    b->m_WritePos = (uint32_t)size;
    b->m_VertexCount = vertices;
    b->m_ContentFormat = f->id;
    b->m_ElementCount = (uint32_t)f->numElements;
    return index;
}

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char kPrefix[] = "vertex_create_buffer_from_buffer";
    SetReal(result, -1);
    IBuffer* buffer;
    VertexFormat* f;
    if (!FromBufferArgs(kPrefix, argc, 2, args, &buffer, &f)) return;
    const int used = std::clamp(buffer->GetUsedSize(), 0, buffer->GetSize());
    SetReal(result,
            NewWrittenBuffer(kPrefix, f, (uint64_t)used, used / f->stride, [&](uint8_t* to, uint32_t) {
                if (used > 0 && buffer->GetData() != nullptr) memcpy(to, buffer->GetData(), (size_t)used);
            }));
}

void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char kPrefix[] = "vertex_create_buffer_from_buffer_ext";
    SetReal(result, -1);
    IBuffer* buffer;
    VertexFormat* f;
    if (!FromBufferArgs(kPrefix, argc, 4, args, &buffer, &f)) return;
    const int offset = OvGetInt32(args, 2);
    const int count = OvGetInt32(args, 3);
    if (count < 0) {
        OvError("%s: could not create vertex buffer", kPrefix);
        return;
    }
    const uint64_t size = (uint64_t)f->stride * (uint64_t)count;
    SetReal(result, NewWrittenBuffer(kPrefix, f, size, count, [&](uint8_t* to, uint32_t capacity) {
                if (buffer->GetData() == nullptr || size == 0) return;
                IBuffer::CopyMemoryToMemory(to, (int)capacity, buffer->GetData(), buffer->GetSize(), offset,
                                            (int)size, 0, false, buffer->m_Type == eBuffer_Format_Wrap);
            }));
}

// --- registration ------------------------------------------------------------------------------------

struct VertexRow {
    const char* name;
    OvBuiltinFn checked;
    OvBuiltinFn unchecked; // null: one variant
    int argc;
};

template <int W> constexpr VertexRow WriterRow() {
    return {kWriters[W].name, F_VertexChecked<W>, F_VertexUnchecked<W>, kWriters[W].argc};
}

constexpr VertexRow kVertexRows[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, nullptr, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, nullptr, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, nullptr, 1},
    {"vertex_begin", F_VertexBegin, nullptr, 2},
    {"vertex_end", F_VertexEnd, nullptr, 1},
    WriterRow<kPosition>(),
    WriterRow<kPosition3D>(),
    WriterRow<kColour>(),
    WriterRow<kArgb>(),
    WriterRow<kTexcoord>(),
    WriterRow<kNormal>(),
    WriterRow<kFloat1>(),
    WriterRow<kFloat2>(),
    WriterRow<kFloat3>(),
    WriterRow<kFloat4>(),
    WriterRow<kUbyte4>(),
    {"vertex_submit", F_VertexSubmitChecked, F_VertexSubmitUnchecked, 3},
    {"vertex_freeze", F_VertexFreezeChecked, F_VertexFreezeUnchecked, 1},
    {"vertex_get_number", F_VertexGetNumber, nullptr, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, nullptr, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, nullptr, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, nullptr, 4},
};

} // namespace

void InitBufferVertexFunctions() {
    for (const VertexRow& row : kVertexRows)
        Function_AddColour(row.name, row.checked, row.argc, true);
}

void Setup_VertexBufferFunctions(bool checked) {
    for (const VertexRow& row : kVertexRows) {
        if (row.unchecked == nullptr) continue;
        Function_ReplaceColour(row.name, checked ? row.checked : row.unchecked);
    }
}

// --- direct entry points ---------------------------------------------------------------------------

void OvFRL_vertex_begin(int index, int format) {
    VertexBegin(index, format);
}
void OvFRL_vertex_end(int index) {
    VertexEnd(index);
}
void OvFRL_vertex_position(int index, double x, double y) {
    WriteValues<kPosition>(index, x, y);
}
void OvFRL_vertex_position_3d(int index, double x, double y, double z) {
    WriteValues<kPosition3D>(index, x, y, z);
}
void OvFRL_vertex_colour(int index, double colour, double alpha) {
    WriteValues<kColour>(index, colour, alpha);
}
void OvFRL_vertex_argb(int index, double argb) {
    WriteValues<kArgb>(index, argb);
}
void OvFRL_vertex_texcoord(int index, double u, double v) {
    WriteValues<kTexcoord>(index, u, v);
}
void OvFRL_vertex_normal(int index, double x, double y, double z) {
    WriteValues<kNormal>(index, x, y, z);
}
void OvFRL_vertex_float1(int index, double a) {
    WriteValues<kFloat1>(index, a);
}
void OvFRL_vertex_float2(int index, double a, double b) {
    WriteValues<kFloat2>(index, a, b);
}
void OvFRL_vertex_float3(int index, double a, double b, double c) {
    WriteValues<kFloat3>(index, a, b, c);
}
void OvFRL_vertex_float4(int index, double a, double b, double c, double d) {
    WriteValues<kFloat4>(index, a, b, c, d);
}
void OvFRL_vertex_ubyte4(int index, double a, double b, double c, double d) {
    WriteValues<kUbyte4>(index, a, b, c, d);
}
