// Surfaces as the device reaches them. Main thread only.
#pragma once

// Frees every surface (device reset and the end of graphics).
void GR_Surface_FreeAll();
