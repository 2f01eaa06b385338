// The builtin-family registration routines of this folder (network builtins).
// InitFRLFunctions calls them in its fixed order; each appends its family's
// rows to the function table (Function_Add). A family not built yet
// registers nothing. Main thread, once at start-up.
#pragma once

void InitNetworkingFunctions();
