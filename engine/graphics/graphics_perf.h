// The graphics profiler as the device brackets frames and stages with it.
// Main thread only.
#pragma once

class GraphicsPerf {
public:
    static void Init();
    static void BeginFrame();
    static void EndFrame();
    // Opens a named, coloured stage of the frame; Pop closes the innermost.
    static void Push(unsigned colour, const char* name);
    static void Pop();
};
