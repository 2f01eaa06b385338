// The rollback builtins' registration routine; InitFRLFunctions calls it last.
// Registers nothing until the rollback builtins are built. Main thread.
#pragma once

namespace Rollback {
void InitMultiplayerFunctions();
} // namespace Rollback
