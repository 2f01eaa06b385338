// The builtin-family registration routines of this folder (rendering builtins).
// InitFRLFunctions calls them in its fixed order; each appends its family's
// rows to the function table (Function_Add). A family not built yet
// registers nothing. Main thread, once at start-up.
#pragma once

void InitGraphicFunctions();
void Init3DFunctions();
void InitBufferVertexFunctions();
void InitShaderFunctions();
void InitMetroFunctions();

// Binds the vertex writers, submit and freeze to their checked or fast variant.
void Setup_VertexBufferFunctions(bool checked);
