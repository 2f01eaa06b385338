// The wiring of the whole engine: every subsystem's services installer run in
// build order, every subsystem's reset run in the reverse order, and the list
// of every services entry. The host calls Engine_InstallServices before each
// start of the engine; tests call Engine_ResetForTests to begin from a clean
// engine. Main thread only.
//
// Build order (scripts/check-layers): support, script, runner data side,
// graphics, render, world, audio, sequence, builtins, net, rollback, runner
// driving side, host. A later installer may overwrite an entry that an
// earlier one filled: the owner highest in the order wins.
#pragma once

#include "engine/support/services.h"

// Fills the entries of the lower services tables that the host provides (the
// message window, the game module's link record, the input poll, the
// input state's clear and the deletion of every virtual key at room end).
void Host_InstallServices();
// Back to the start values (tests): no main window, the input state and the
// request records cleared, HTTP transfers abandoned, the host's settings from "options.ini" dropped.
void Host_Reset();

// Every installer, in build order.
void Engine_InstallServices();
// Every entry of every services table, in build order.
ServiceEntryList Engine_ListServices();
// Every subsystem's reset in reverse build order, then Engine_InstallServices:
// the engine as the host has it right before its start-up, with the services
// the program installs (the memory manager's size classes stay as they are:
// blocks of either kind are released alike).
void Engine_ResetForTests();
