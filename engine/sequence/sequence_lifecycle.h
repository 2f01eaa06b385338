// The sequence subsystem as the program starts and ends it: its services
// installer and reset, and the module finaliser that Quit calls and that has
// no other home yet. Main thread.
#pragma once

// Fills the entries of the lower services tables that sequences provide:
// the sequence a sprite record carries (sequence instances, playback and
// message events wait for the sequence player).
void Sequence_InstallServices();
// Back to the start values (tests): no timelines.
void Sequence_Reset();

// Shutdown of the sequences.
void FINALIZE_Sequence_Main();
