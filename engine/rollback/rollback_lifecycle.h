// The rollback subsystem's services installer and reset. Main thread.
#pragma once

// Fills the entries of the lower services tables that rollback provides (none
// yet).
void Rollback_InstallServices();
// Back to the start values (tests).
void Rollback_Reset();
