// Direct fast paths of the shader builtins that compiled game code calls in
// place of a builtin call (same behaviour as shader_set, shader_reset,
// shader_set_uniform_f and shader_set_uniform_i). The uniform setters take
// the argument count and an array of value pointers, the handle first.
// Main thread.
#pragma once

struct RValue;

void OvFRL_shader_set(int shader);
void OvFRL_shader_reset();
void OvFRL_shader_set_uniform_f(int argc, RValue** args);
void OvFRL_shader_set_uniform_i(int argc, RValue** args);
