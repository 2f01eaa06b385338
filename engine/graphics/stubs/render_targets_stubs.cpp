// Stand-in for the render targets (render_targets.h) until they exist: the
// window is always the target.
#include "engine/graphics/gl/render_targets.h"

int g_CurrentFrameBuffer = 0;
int g_CurrFBOWidth = 0;
int g_CurrFBOHeight = 0;
int g_RenderTargetActive = 1;
