// Stand-in for the render-target orientation (render_targets.h): no render
// target stack yet, so drawing always goes to the window.
#include "engine/graphics/gl/render_targets.h"

int g_RenderTargetActive = 1;
