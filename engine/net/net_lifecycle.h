// The network subsystem (sockets, the remote debugger, the profiler) as the
// program starts and ends it: its services installer and reset, and the
// start-up and shutdown steps the runner calls. Main thread.
#pragma once

class CInstance;

// Fills the entries of the lower services tables that the network subsystem
// provides (none yet: the debugger link and the profiler wait for their
// owners).
void Net_InstallServices();
// Back to the start values (tests).
void Net_Reset();

// The remote debugger's link (second start-up pass).
void Debug_InitRemoteInterface();
// The debugger's evaluation instance (a dynamic root of every collection
// step), or null when it has none.
CInstance* Debug_DummyInstance();
// The profiler's dump of its results (EndOfGame) and its release (Quit).
void ProfileDump();
void Profiler_Clean();
// Shutdown of the networking builtins.
void QuitNetworkingFunctions();
