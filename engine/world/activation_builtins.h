// Activation and deactivation of instances: the cached arrays of active and
// of exactly deactivated instances (deactivated, neither marked nor
// provisionally destroyed) that the "all" and region builtins walk, and the
// activation by target. Main thread only.
#pragma once

#include "engine/runner/rooms/instance_change_lists.h"

class CInstance;

// Made on first use with room for 32, doubled when full, never shrunk.
extern CInstanceChangeList g_ActiveList;
extern CInstanceChangeList g_DeactiveList;

// The active instances outside the skip set: the room's active list, then,
// while activation changes are pending this step, its inactive list (those
// activated but not yet moved). Rebuilt when g_ActiveListDirty is set or a
// test is given; the test is called on each instance before it is appended.
CInstanceChangeList* GetActiveList(void (*test)(CInstance*));
// The exactly deactivated instances: while activation changes are pending,
// those of the active list (deactivated but not yet moved), then those of the
// inactive list. Rebuilt on g_DeactiveListDirty or a test, as above.
CInstanceChangeList* GetDeactiveList(void (*test)(CInstance*));

// The tests of a region pass (the region and the inside flag are set by the
// region builtins). Touching the region's edge counts as inside.
void InstanceRegionDeactivate(CInstance* instance);
// Uses the instance's box when its sprite or mask exists, else its position.
void InstanceRegionActivate(CInstance* instance);

// Activates by target: -3 every exactly deactivated instance; -1 or -2 self
// or other unless marked or provisionally destroyed; an id the instance when
// exactly deactivated; any other value the exactly deactivated instances of
// that object and its descendants.
void OvFRL_instance_activate_object(CInstance* self, CInstance* other, int target);
