// The graphics device's frame calls as the frame loop uses them. The device
// is the least one (accepts frames, presents nothing) until the back end
// exists. Main thread only.
#pragma once

#include <cstdint>

void GR_D3D_Start_Frame();
// Ends the frame; present: show it on the window.
void GR_D3D_Finish_Frame(bool present);
// A display reset (after full-screen changes).
void GR_D3D_Reset();
// Shuts the device down.
void GR_D3D_End();
// Frames started, finished and presented since start (tests).
extern int64_t g_GR_FramesStarted;
extern int64_t g_GR_FramesFinished;
extern int64_t g_GR_FramesPresented;
