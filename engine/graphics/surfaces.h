// Surfaces as the device and the clears reach them. Main thread only.
#pragma once

// Frees every surface (device reset and the end of graphics).
void GR_Surface_FreeAll();
// The surface bound on render-target slot 0, -1 for the back buffer.
int OvFRL_surface_get_target();
// A surface's width and height; -1 for an id that holds none.
int GR_Surface_Get_Width(int id);
int GR_Surface_Get_Height(int id);
