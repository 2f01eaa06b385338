// The render subsystem as the program starts and ends it: its services
// installer and reset, and the module finaliser that Quit calls and that has
// no other home yet. Main thread.
#pragma once

// Fills the entries of the lower services tables that render provides: the
// skeleton sprites the graphics core's sprite loader builds and deletes, the
// skeleton draw instance and animation frame counts for sprite drawing and
// collisions (the skeleton's own drawing and animation list wait for their
// owner, as do the tile sets' animation facts).
void Render_InstallServices();
// It also gives graphics the deletion of frozen vertex buffers' GPU copies.
// Back to the start values (tests): no backgrounds, no skeleton draw
// instance, no shaders, no script vertex buffers.
void Render_Reset();

// Shutdown of the fonts.
void FINALIZE_Font_Main();
