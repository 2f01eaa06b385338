// The layer-effects manager as the room drawing reaches it: the effect object
// a layer's effect value holds. Effects themselves are not built yet; the
// stand-in (stubs/effects_manager_stubs.cpp) finds none. Main thread.
#pragma once

class OvObjectBase;
struct RValue;

class EffectsManager {
public:
    // The effect's parameter object that value holds, or null.
    OvObjectBase* GetEffectFromRValue(RValue* value);
};

// The one manager.
extern EffectsManager g_EffectsManager;
