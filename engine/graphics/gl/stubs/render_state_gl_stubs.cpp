// Stand-ins for the GL side of the render-state cache (render_state_gl.h)
// until it exists: the calls are accepted and reported (stub_log.h).
#include "engine/graphics/gl/render_state_gl.h"

#include "engine/support/stub_log.h"

void Graphics::SetRenderState(eRenderState, unsigned) {
    StubCall("Graphics::SetRenderState");
}

OV_STUB_VOID(GR_D3D_Settings_Init)
