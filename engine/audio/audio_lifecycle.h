// The audio subsystem's services installer and reset. Main thread.
#pragma once

// Fills the entries of the lower services tables that audio provides (none
// yet: the sub-tick and stopping every sound wait for the sound
// implementation).
void Audio_InstallServices();
// Back to the start values (tests): no main bus, audio effects off.
void Audio_Reset();
