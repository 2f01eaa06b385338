// The rollback subsystem's installer and reset.
#include "engine/rollback/rollback_lifecycle.h"

void Rollback_InstallServices() {}

void Rollback_Reset() {}
