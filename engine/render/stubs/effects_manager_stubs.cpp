// Stand-in for the layer-effects manager until effects exist: it reports the
// call (stub_log.h) and finds no effect, so layers make no effect calls.
#include "engine/render/effects_manager.h"

#include "engine/support/stub_log.h"

EffectsManager g_EffectsManager;

OvObjectBase* EffectsManager::GetEffectFromRValue(RValue*) {
    StubCall("EffectsManager::GetEffectFromRValue");
    return nullptr;
}
