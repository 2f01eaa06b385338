// Stand-in bodies until the state cache exists: nothing is requested.
#include "engine/graphics/gl/render_state_manager.h"

RenderStateManager g_States;

RenderStateManager::RenderStateManager() {}
void RenderStateManager::Reset() {}
void RenderStateManager::SetRenderState(eRenderState, unsigned) {}
void RenderStateManager::SetSamplerState(int, eSamplerState, unsigned) {}
unsigned RenderStateManager::GetRenderState(eRenderState) const { return 0; }
unsigned RenderStateManager::GetSamplerState(int, eSamplerState) const { return 0; }
unsigned RenderStateManager::GetCurrentSamplerState(int, eSamplerState) const { return 0; }
void RenderStateManager::SaveStates() {}
void RenderStateManager::RestoreStates() {}
unsigned RenderStateManager::PeekPrevState(eRenderState) const { return 0; }
unsigned RenderStateManager::PeekPrevSamplerState(int, eSamplerState) const { return 0; }
void RenderStateManager::Flush() {}
void RenderStateManager::Force() {}
