// Stand-ins until the shader manager and the built-in variations exist:
// no programs, so nothing is drawn.
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/shader_manager.h"

bool g_ShaderDirtyM = false;
void Shader_Commit() { g_ShaderDirtyM = false; }
GLSLShader* Shader_Get(int) { return nullptr; }
GLSLShader* StartShaderBlock(int) { return nullptr; }
void EndShaderBlock() {}
