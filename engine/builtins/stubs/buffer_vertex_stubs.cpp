// Stand-ins for the vertex-buffer transfers of the buffer family until script
// vertex buffers exist: with none, every index names a missing vertex buffer,
// so each builtin answers -1 (the creating ones) with its missing-buffer
// message and reports the call (stub_log.h).
#include "engine/builtins/buffer_builtins.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/stub_log.h"

void F_BUFFER_Create_From_Vertex_Buffer(RValue& result, CInstance*, CInstance*, int, RValue*) {
    StubCall("F_BUFFER_Create_From_Vertex_Buffer");
    SetReal(result, -1.0);
    OvError("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
}

void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue& result, CInstance*, CInstance*, int, RValue*) {
    StubCall("F_BUFFER_Create_From_Vertex_Buffer_Ext");
    SetReal(result, -1.0);
    OvError("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.");
}

void F_BUFFER_Copy_From_Vertex_Buffer(RValue&, CInstance*, CInstance*, int, RValue*) {
    StubCall("F_BUFFER_Copy_From_Vertex_Buffer");
    OvError("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
}
