// The rollback session's built-in variables; the session registers its rows
// here once it exists, there are none without it.
#include "engine/rollback/rollback_variables.h"

void Rollback::InitMultiplayerVariables() {}
