// The world subsystem as the program starts and ends it: its services
// installer and reset, and the module initialisers and finalisers that the
// runner's Init, second start-up pass and Quit call and that have no other
// home yet. Main thread.
#pragma once

// Puts the world's own services table (world_services.h) back to its
// defaults and fills the entries of the lower services tables that the world
// provides (path drawing; the instance commands and physics wait for their
// owners; the runner's installer wires the particle systems).
void World_InstallServices();
// Back to the start values (tests): no paths, no motion grids, the
// potential-field defaults, no gamepad mappings, the double-click setting
// off, no particle systems or types. (Pending dialogs leave with the host's
// request records.)
void World_Reset();

// Module start-up and shutdown of the particle systems and the paths, the
// built-in particle textures (second start-up pass), and the shutdown of the
// motion-planning grids.
void INITIALIZE_Particle_Main();
void INITIALIZE_Path();
void Part_CreateTextures();
void FINALIZE_Motion_Grid();
void FINALIZE_Particle_Main();
