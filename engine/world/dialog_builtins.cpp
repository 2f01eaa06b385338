// Dialog, high-score and file-dialog builtins.
#include "engine/world/world_builtins.h"

void RegisterDialogBuiltins() {}
