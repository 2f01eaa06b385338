// Buffer builtins: the script face of the byte buffer (buffer.h) and its
// table; InitBufferFunctions registers the family's 41 rows in their fixed
// order and creates the buffer mutex and the table lock.
//
// Buffer indices, kinds, types, offsets, sizes, origins and alignments are
// read with OvGetInt32, texts with OvGetString; the value of buffer_write,
// buffer_poke and buffer_fill is handed on and converted by the buffer. A bad
// index (outside the table or an empty slot) raises "Illegal Buffer Index %d"
// except in buffer_delete, buffer_exists, buffer_get_type and
// buffer_get_alignment. Main thread only.
//
// The rows for files, digests, Base64 and compression (buffer_save ...
// buffer_decompress) are in buffer_files.cpp; the vertex-buffer transfers
// have least forms in stubs/ until their owner builds them; the asynchronous
// rows are in buffer_async.h.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define BUFFER_BUILTIN(name)                                                                                 \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

BUFFER_BUILTIN(F_BUFFER_Create);
BUFFER_BUILTIN(F_BUFFER_Delete);
BUFFER_BUILTIN(F_BUFFER_Write);
BUFFER_BUILTIN(F_BUFFER_Read);
BUFFER_BUILTIN(F_BUFFER_Poke);
BUFFER_BUILTIN(F_BUFFER_Peek);
BUFFER_BUILTIN(F_BUFFER_Seek);
BUFFER_BUILTIN(F_BUFFER_Copy);
BUFFER_BUILTIN(F_BUFFER_Exists);
BUFFER_BUILTIN(F_BUFFER_Get_Type);
BUFFER_BUILTIN(F_BUFFER_Get_Alignment);
BUFFER_BUILTIN(F_BUFFER_Fill);
BUFFER_BUILTIN(F_BUFFER_Get_Size);
BUFFER_BUILTIN(F_BUFFER_Tell);
BUFFER_BUILTIN(F_BUFFER_Resize);
BUFFER_BUILTIN(F_BUFFER_Sizeof);
BUFFER_BUILTIN(F_BUFFER_Get_Address);
BUFFER_BUILTIN(F_BUFFER_Get_Surface);
BUFFER_BUILTIN(F_BUFFER_Set_Surface);
BUFFER_BUILTIN(F_BUFFER_Set_Used_Size);

// Files, digests, Base64 and compression (buffer_files.cpp). buffer_save
// gives 0 whatever the write did; buffer_load and buffer_base64_decode give a
// new grow buffer or -1; buffer_compress and buffer_decompress a new buffer
// of the source's kind and alignment or -1, and raise "Error in
// buffer_compress(): Illegal Buffer Index" (or decompress) for a bad index.
BUFFER_BUILTIN(F_BUFFER_Save);
BUFFER_BUILTIN(F_BUFFER_Save_Ext);
BUFFER_BUILTIN(F_BUFFER_Load);
BUFFER_BUILTIN(F_BUFFER_Load_Ext);
BUFFER_BUILTIN(F_BUFFER_Load_Partial);
BUFFER_BUILTIN(F_BUFFER_MD5);
BUFFER_BUILTIN(F_BUFFER_SHA1);
BUFFER_BUILTIN(F_BUFFER_CRC32);
BUFFER_BUILTIN(F_BUFFER_Base64_Encode);
BUFFER_BUILTIN(F_BUFFER_Base64_Decode);
BUFFER_BUILTIN(F_BUFFER_Base64_Decode_Ext);
BUFFER_BUILTIN(F_BUFFER_Compress);
BUFFER_BUILTIN(F_BUFFER_Decompress);

// Vertex-buffer transfers (buffer_vertex.cpp): copy a written, unfrozen
// script vertex buffer's vertices (render/vertex_buffer.h).
BUFFER_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer);
BUFFER_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer_Ext);
BUFFER_BUILTIN(F_BUFFER_Copy_From_Vertex_Buffer);

// The rows in registration order (name, function, argument count).
struct BufferBuiltinRow {
    const char* name;
    void (*function)(RValue&, CInstance*, CInstance*, int, RValue*);
    int argc;
};
extern const BufferBuiltinRow g_BufferBuiltinRows[];
extern const int g_BufferBuiltinRowCount;
