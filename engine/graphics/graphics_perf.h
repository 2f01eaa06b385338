// The graphics profiler and debug overlay: frame timing blocks that any stage
// of a frame may open and close, and the overlay drawn at the frame's end.
// Main thread only. Until the overlay exists (stubs/graphics_perf_stubs.cpp)
// every operation does nothing, and text has no width.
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
    // Outlined overlay text: the formatted text in the outline colour around
    // (x, y), then in the text colour at (x, y); returns its width + 2 (0 for
    // a null format).
    static int oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...);
    // Width of the first n characters in the overlay font.
    static int strwidth(const char* text, int n);

    // Line height of the overlay font.
    static float ms_heightFont;
};
