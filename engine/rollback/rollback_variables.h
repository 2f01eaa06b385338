// The rollback session's built-in variables.
#pragma once

namespace Rollback {
// Registers the rollback session's read-only built-in variables. Called by
// the global built-in registration.
void InitMultiplayerVariables();
} // namespace Rollback
