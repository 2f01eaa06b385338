// Registration routine of the rollback builtins.
#include "engine/rollback/builtin_families.h"

namespace Rollback {
// Registers nothing until the rollback builtins are built.
void InitMultiplayerFunctions() {}
} // namespace Rollback
