// Vertex buffers and the vertex builtins.
#include "engine/render/builtin_families.h"

void InitBufferVertexFunctions() {}
void Setup_VertexBufferFunctions(bool) {}
