// The instance builtins' shared pieces: the skip set, instance references,
// the destroy routines and the direct entry points that compiled game code
// calls with plain machine values. Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/instance/instance.h"

struct RValue;
class OvRValue;

// Marked for removal, deactivated or destroyed provisionally: such an
// instance counts as absent for every instance builtin.
inline bool InstanceSkipped(const CInstance* instance) {
    return (instance->m_Instflags & INSTFLAG_NO_EVENTS) != 0;
}

// The value of the built-in variable id for that id: kind ref, the id in the
// low word and 0x7FF80000 in the high word.
void SetInstanceRef(RValue& result, int32_t id);

// Destroys one instance: the destroy event (when runEvent) and the clean-up
// event, then marked for removal. A second destroy does nothing. While a
// rollback session runs, a rollback-managed instance is only marked
// provisionally destroyed (unless forced) and no event runs yet. A managed
// object while the managed-object guard is up raises an error.
void DoDestroy(CInstance* instance, bool runEvent, bool forced);
// DoDestroy on every instance the target yields (-1 self, -2 other, -3 all,
// an object index with its descendants, an instance id).
void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runEvent, bool forced);

// Direct entry points for compiled game code.
void OvFRL_instance_destroy(CInstance* self, CInstance* other, int argc, OvRValue** args);
bool OvFRL_instance_exists(CInstance* self, CInstance* other, int target);
int OvFRL_instance_number(CInstance* self, CInstance* other, int target);
// The new instance's id, -1 without a room.
int OvFRL_instance_create(float x, float y, int object);
void OvFRL_instance_change(CInstance* self, int object, bool performEvents);
bool OvFRL_instance_waiting_for_activation(int object);
