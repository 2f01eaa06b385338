// Direct entry points of the vertex builtins for compiled game code: the
// unchecked writers' behaviour with the builtins' arguments after the index;
// begin and end check and report exactly as vertex_begin and vertex_end.
// Also the checked writers' prologue. Main thread.
#pragma once

struct RValue;
struct Buffer_Vertex;

// Result 0; the record when the argument count is the writer's, the buffer
// exists unfrozen and is being written (first element of a vertex: the block
// grown to hold it); else null after the script error.
Buffer_Vertex* Init_Vertex_Write(RValue& result, int argc, RValue* args, int expected);

void OvFRL_vertex_begin(int index, int format);
void OvFRL_vertex_end(int index);
void OvFRL_vertex_position(int index, double x, double y);
void OvFRL_vertex_position_3d(int index, double x, double y, double z);
void OvFRL_vertex_colour(int index, double colour, double alpha);
void OvFRL_vertex_argb(int index, double argb);
void OvFRL_vertex_texcoord(int index, double u, double v);
void OvFRL_vertex_normal(int index, double x, double y, double z);
void OvFRL_vertex_float1(int index, double a);
void OvFRL_vertex_float2(int index, double a, double b);
void OvFRL_vertex_float3(int index, double a, double b, double c);
void OvFRL_vertex_float4(int index, double a, double b, double c, double d);
void OvFRL_vertex_ubyte4(int index, double a, double b, double c, double d);
