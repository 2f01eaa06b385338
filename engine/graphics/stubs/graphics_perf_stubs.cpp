// Stand-ins for the graphics profiler (graphics_perf.h) until it exists:
// nothing is measured or drawn. Push and Pop run inside every clear, so only
// the frame calls are reported (stub_log.h).
#include "engine/graphics/graphics_perf.h"

#include "engine/support/stub_log.h"

void GraphicsPerf::Init() {
    StubCall("GraphicsPerf::Init");
}
void GraphicsPerf::Quit() {}
void GraphicsPerf::BeginFrame() {
    StubCall("GraphicsPerf::BeginFrame");
}
void GraphicsPerf::EndFrame() {
    StubCall("GraphicsPerf::EndFrame");
}
void GraphicsPerf::Push(uint32_t, const char*) {}
void GraphicsPerf::Pop() {}
void GraphicsPerf::BeginDebugDraw() {}
void GraphicsPerf::EndDebugDraw() {}

float GraphicsPerf::ms_heightFont = 14.0f;

int GraphicsPerf::oprintf(float, float, uint32_t, uint32_t, const char* format, ...) {
    StubCall("GraphicsPerf::oprintf", format);
    return 0;
}

int GraphicsPerf::strwidth(const char*, int) {
    return 0;
}
