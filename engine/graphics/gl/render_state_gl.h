// The GL side of the render-state cache as the device and the matrices call
// it: one state applied at once, and the default settings sent whole.
// Main thread only.
#pragma once

#include "engine/graphics/gl/render_state_manager.h"

namespace Graphics {
// Applies one render state to GL now (the cache's Flush uses it).
void SetRenderState(eRenderState state, unsigned value);
} // namespace Graphics

// Requests the default settings and sends the whole cache to GL.
void GR_D3D_Settings_Init();
