// The graphics profiler and debug overlay: frame timing blocks that any stage
// of a frame may open and close, and the overlay drawn at the frame's end.
// Main thread only. Until the overlay exists (stubs/graphics_perf_stubs.cpp)
// every operation does nothing.
#pragma once

#include <cstdint>

class GraphicsPerf {
public:
    static void Init();
    static void Quit();
    static void BeginFrame();
    static void EndFrame();
    // Opens a timing block (colour AABBGGRR, name); Pop closes the last one.
    static void Push(uint32_t colour, const char* name);
    static void Pop();
    static void BeginDebugDraw();
    static void EndDebugDraw();
};
