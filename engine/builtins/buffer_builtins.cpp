// Buffer builtins and InitBufferFunctions.
#include "engine/builtins/buffer_builtins.h"

#include "engine/builtins/buffer.h"
#include "engine/builtins/buffer_async.h"
#include "engine/builtins/builtin_families.h"
#include "engine/graphics/surfaces.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"

namespace {

using Args = BuiltinArgs<5>;

// The buffer of argument n, or null after "Illegal Buffer Index %d".
IBuffer* BufferArg(const Args& a, int n) {
    const int index = OvGetInt32(a.get(), n);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) OvError("Illegal Buffer Index %d", index);
    return buffer;
}

// The buffer a value names without raising anything: a number, string,
// int32, int64, bool or ref reading as an index with a buffer in its slot.
IBuffer* ExistingBuffer(const RValue& v) {
    int64_t index;
    switch (v.kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
    case VALUE_BOOL:
        index = OvTruncToInt64(v.val);
        break;
    case VALUE_INT32:
    case VALUE_REF:
        index = v.v32;
        break;
    case VALUE_INT64:
        index = v.v64;
        break;
    case VALUE_STRING: {
        long long parsed = 0;
        if (v.pRefString == nullptr || !tryParseInt64(v.pRefString->get(), parsed)) return nullptr;
        index = parsed;
        break;
    }
    default:
        return nullptr;
    }
    return index >= 0 && index <= INT32_MAX ? GetIBuffer(static_cast<int>(index)) : nullptr;
}

} // namespace

void F_BUFFER_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1.0);
    const int size = OvGetInt32(a.get(), 0);
    const int kind = OvGetInt32(a.get(), 1);
    const int alignment = OvGetInt32(a.get(), 2);
    if (size < 0) {
        OvError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        OvError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    SetReal(result, CreateBuffer(size, static_cast<eBuffer_Format>(kind), alignment));
}

void F_BUFFER_Delete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    const int index = OvGetInt32(a.get(), 0);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return;
    if (buffer->m_RefCount > 0) {
        OvError("Cannot delete buffer, it's in use by %d others", buffer->m_RefCount);
        return;
    }
    FreeIBuffer(index);
}

void F_BUFFER_Write(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1.0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int type = OvGetInt32(a.get(), 1);
    SetReal(result, buffer->Write(static_cast<eBuffer_Type>(type), &a[2]));
}

void F_BUFFER_Read(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetReal(result, 0.0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int type = OvGetInt32(a.get(), 1);
    if (buffer->Read(static_cast<eBuffer_Type>(type), &result) == 0) return;
    const bool outside = (result.kind & MASK_KIND_RVALUE) == VALUE_REAL && result.val == -3.0;
    SetReal(result, 0.0);
    if (outside) OvError("Attempting to read from outside the buffer, returning 0");
}

void F_BUFFER_Poke(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int offset = OvGetInt32(a.get(), 1);
    const int type = OvGetInt32(a.get(), 2);
    buffer->Poke(offset, static_cast<eBuffer_Type>(type), &a[3]);
}

void F_BUFFER_Peek(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int offset = OvGetInt32(a.get(), 1);
    const int type = OvGetInt32(a.get(), 2);
    SetUndefined(result);
    buffer->Peek(offset, static_cast<eBuffer_Type>(type), &result);
}

void F_BUFFER_Seek(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1.0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int origin = OvGetInt32(a.get(), 1);
    const int offset = OvGetInt32(a.get(), 2);
    SetReal(result, buffer->Seek(origin, offset));
}

void F_BUFFER_Copy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    SetReal(result, 0.0);
    const int source = OvGetInt32(a.get(), 0);
    const int sourceOffset = OvGetInt32(a.get(), 1);
    const int size = OvGetInt32(a.get(), 2);
    const int destination = OvGetInt32(a.get(), 3);
    const int destinationOffset = OvGetInt32(a.get(), 4);
    IBuffer* from = GetIBuffer(source);
    if (from == nullptr) {
        OvError("Illegal Source Buffer Index %d", source);
        return;
    }
    IBuffer* to = GetIBuffer(destination);
    if (to == nullptr) {
        OvError("Illegal Destination Buffer Index %d", destination);
        return;
    }
    if (source == destination) {
        OvError("Source and Destination buffers can't be the same");
        return;
    }
    from->Copy(sourceOffset, size, to, destinationOffset);
}

void F_BUFFER_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, argc > 0 && ExistingBuffer(args[0]) != nullptr);
}

void F_BUFFER_Get_Type(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = argc > 0 ? ExistingBuffer(args[0]) : nullptr;
    SetReal(result, buffer != nullptr ? buffer->m_Type : -1);
}

void F_BUFFER_Get_Alignment(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IBuffer* buffer = argc > 0 ? ExistingBuffer(args[0]) : nullptr;
    SetReal(result, buffer != nullptr ? buffer->m_Alignment : -1);
}

void F_BUFFER_Fill(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int offset = OvGetInt32(a.get(), 1);
    const int type = OvGetInt32(a.get(), 2);
    const int size = OvGetInt32(a.get(), 4);
    buffer->Fill(offset, size, static_cast<eBuffer_Type>(type), &a[3], -1, true);
}

void F_BUFFER_Get_Size(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1.0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) SetReal(result, buffer->m_Size);
}

void F_BUFFER_Tell(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1.0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) SetReal(result, buffer->m_BufferIndex);
}

void F_BUFFER_Resize(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    buffer->Resize(OvGetInt32(a.get(), 1));
}

void F_BUFFER_Sizeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, IBuffer::SizeOf(OvGetInt32(a.get(), 0)));
}

void F_BUFFER_Get_Address(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    FREE_RValue(&result);
    InitPtr(result, buffer->m_pData);
}

// The buffer and surface of a surface transfer, or null after the error.
static IBuffer* SurfaceTransferBuffer(const Args& a, int* surface) {
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return nullptr;
    *surface = OvGetInt32(a.get(), 1);
    if (!GR_Surface_Exists(*surface)) {
        OvError("surface does not exist %d", *surface);
        return nullptr;
    }
    return buffer;
}

void F_BUFFER_Get_Surface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    int surface = -1;
    IBuffer* buffer = SurfaceTransferBuffer(a, &surface);
    if (buffer == nullptr) return;
    buffer->Seek(eBuffer_Seek_Start, OvGetInt32(a.get(), 2));
    buffer->GetSurface(surface);
}

void F_BUFFER_Set_Surface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    int surface = -1;
    IBuffer* buffer = SurfaceTransferBuffer(a, &surface);
    if (buffer == nullptr) return;
    buffer->SetSurface(surface, OvGetInt32(a.get(), 2));
}

void F_BUFFER_Set_Used_Size(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int size = OvGetInt32(a.get(), 1);
    if (size < 0) {
        OvError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The used size only rises, and never past the size.
    if (size > buffer->m_UsedSize) buffer->m_UsedSize = size < buffer->m_Size ? size : buffer->m_Size;
}

const BufferBuiltinRow g_BufferBuiltinRows[] = {
    {"buffer_create", F_BUFFER_Create, 3},
    {"buffer_delete", F_BUFFER_Delete, 1},
    {"buffer_write", F_BUFFER_Write, 3},
    {"buffer_read", F_BUFFER_Read, 2},
    {"buffer_poke", F_BUFFER_Poke, 4},
    {"buffer_peek", F_BUFFER_Peek, 3},
    {"buffer_seek", F_BUFFER_Seek, 3},
    {"buffer_save", F_BUFFER_Save, 2},
    {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
    {"buffer_load", F_BUFFER_Load, 1},
    {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
    {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
    {"buffer_save_async", F_BUFFER_Save_Async, 4},
    {"buffer_load_async", F_BUFFER_Load_Async, 4},
    {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
    {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
    {"buffer_copy", F_BUFFER_Copy, 5},
    {"buffer_exists", F_BUFFER_Exists, 1},
    {"buffer_get_type", F_BUFFER_Get_Type, 1},
    {"buffer_get_alignment", F_BUFFER_Get_Alignment, 1},
    {"buffer_fill", F_BUFFER_Fill, 5},
    {"buffer_get_size", F_BUFFER_Get_Size, 1},
    {"buffer_tell", F_BUFFER_Tell, 1},
    {"buffer_resize", F_BUFFER_Resize, 2},
    {"buffer_md5", F_BUFFER_MD5, 3},
    {"buffer_sha1", F_BUFFER_SHA1, 3},
    {"buffer_crc32", F_BUFFER_CRC32, 3},
    {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
    {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
    {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
    {"buffer_sizeof", F_BUFFER_Sizeof, 1},
    {"buffer_get_address", F_BUFFER_Get_Address, 1},
    {"buffer_get_surface", F_BUFFER_Get_Surface, 3},
    {"buffer_set_surface", F_BUFFER_Set_Surface, 3},
    {"buffer_set_used_size", F_BUFFER_Set_Used_Size, 2},
    {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5},
    {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5},
    {"buffer_compress", F_BUFFER_Compress, 3},
    {"buffer_decompress", F_BUFFER_Decompress, 1},
};
const int g_BufferBuiltinRowCount =
    static_cast<int>(sizeof g_BufferBuiltinRows / sizeof g_BufferBuiltinRows[0]);
static_assert(sizeof g_BufferBuiltinRows / sizeof g_BufferBuiltinRows[0] == 41,
              "the buffer family has 41 rows");

void InitBufferFunctions() {
    Buffer_CreateMutexes();
    for (const BufferBuiltinRow& row : g_BufferBuiltinRows)
        Function_Add(row.name, row.function, row.argc, false);
}
