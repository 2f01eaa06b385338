// Stand-ins for the graphics profiler (graphics_perf.h): no timing blocks and
// no overlay; every operation does nothing.
#include "engine/graphics/graphics_perf.h"

void GraphicsPerf::Init() {}
void GraphicsPerf::Quit() {}
void GraphicsPerf::BeginFrame() {}
void GraphicsPerf::EndFrame() {}
void GraphicsPerf::Push(uint32_t, const char*) {}
void GraphicsPerf::Pop() {}
void GraphicsPerf::BeginDebugDraw() {}
void GraphicsPerf::EndDebugDraw() {}
