// The render and sampler state cache: drawing code requests values, the
// batcher's flush applies only the pending ones. Main thread only.
#pragma once

#include <cstdint>

using eRenderState = int;  // 0..35
using eSamplerState = int; // 0..9 per stage 0..7

class RenderStateManager {
  public:
    RenderStateManager();
    void Reset();
    void SetRenderState(eRenderState state, unsigned value);
    void SetSamplerState(int stage, eSamplerState state, unsigned value);
    unsigned GetRenderState(eRenderState state) const;
    unsigned GetSamplerState(int stage, eSamplerState state) const;
    unsigned GetCurrentSamplerState(int stage, eSamplerState state) const;
    void SaveStates();
    void RestoreStates();
    unsigned PeekPrevState(eRenderState state) const;
    unsigned PeekPrevSamplerState(int stage, eSamplerState state) const;
    // Applies the pending states; Force marks every state pending first.
    void Flush();
    void Force();
    // Some requested value differs from the applied one.
    bool AnyDirty() const { return m_anyDirty; }

  private:
    bool m_anyDirty = false;
};

extern RenderStateManager g_States;
