// The graphics subsystem as the program starts and ends it: its services
// installer and reset, and the module initialisers and finalisers that the
// runner's Init and Quit call and that have no other home yet. Main thread.
#pragma once

// Puts the graphics services table (graphics_services.h) back to its
// defaults; fills no entry of the lower tables yet (sprite playback facts
// wait for their owner). The program calls it at
// start-up after the runner data side's.
void Graphics_InstallServices();
// Back to the start values (tests): no sprites, no texture slots, no
// application-surface size, no programs, the device closed, the drawable and
// display sizes and the matrices, viewport and lights as at start; the
// drawing state, the world transforms, the views, the cameras and the window
// values at their start.
void Graphics_Reset();

// Module start-up (Init) and shutdown (Quit) of the drawing state, the
// window state, the sprite class, the display and the text drawing (the
// vertex formats' shutdown is in gl/vertex_formats.h).
void INITIALIZE_Graphics_Draw();
void INITIALIZE_Graphics_Window();
void FINALIZE_Sprite_Class();
void FINALIZE_Graphics_Display();
void FINALIZE_Graphics_Text();
