// The least graphics device: counts frames, presents nothing.
#include "engine/graphics/frame.h"

int64_t g_GR_FramesStarted = 0;
int64_t g_GR_FramesFinished = 0;
int64_t g_GR_FramesPresented = 0;

void GR_D3D_Start_Frame() {
    ++g_GR_FramesStarted;
}

void GR_D3D_Finish_Frame(bool present) {
    ++g_GR_FramesFinished;
    if (present) ++g_GR_FramesPresented;
}

void GR_D3D_Reset() {}
void GR_D3D_End() {}
